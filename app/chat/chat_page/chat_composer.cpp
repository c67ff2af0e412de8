#include "app/chat/chat_page/chat_composer.h"

#include "app/core/async/signal_wait.h"
#include "app/core/db/chat_favorites_store.h"
#include "app/ui/app_folders.h"
#include "app/chat/chat_composer_files.h"
#include "app/chat/chat_media_files.h"
#include "app/chat/chat_page/chat_dialog.h"
#include "app/chat/chat_page/chat_session_ops.h"
#include "app/chat/chat_page/composer_widgets.h"
#include "app/chat/emoji_panel.h"
#include "app/core/l10n/app_strings.h"
#include "app/im/session/session_controller.h"
#include "app/im/lists/at_mention.h"
#include "app/ui/app_button.h"
#include "app/ui/app_icon_button.h"
#include "app/ui/app_label.h"
#include "app/ui/app_popup.h"
#include "app/ui/app_snack_bar.h"
#include "app/im/session/message_service.h"
#include "app/im/session/roster_service.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QMimeData>
#include <QPainter>
#include <QVBoxLayout>

#include <memory>

namespace {

// The system's open dialog, without a nested event loop: the page may go away
// while it is open.
QCoro::Task<QList<PickedFile>> systemPicker(QPointer<QWidget> parent, bool images)
{
    QPointer<QFileDialog> dialog = new QFileDialog(parent ? parent->window() : nullptr, QString(),
                                                   images ? AppFolders::pictures() : AppFolders::documents());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(images ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    if (images)
        dialog->setNameFilter(AppFolders::imageFilter());
    auto chosen = std::make_shared<QStringList>();
    QObject::connect(dialog.data(), &QDialog::finished, dialog.data(), [dialog, chosen](int code) {
        if (code == QDialog::Accepted && dialog)
            *chosen = dialog->selectedFiles();
    });
    dialog->open();
    auto finished = qv::signalOrGone(dialog.data(), &QDialog::finished);
    co_await finished;
    QList<PickedFile> files;
    for (const QString &path : std::as_const(*chosen))
        files.append({QFileInfo(path).fileName(), path, std::nullopt});
    co_return files;
}

} // namespace

ChatComposer::ChatComposer(SessionController &session, QWidget *parent)
    : QWidget(parent), m_session(&session), m_panelHost(parent)
{
    setObjectName(QStringLiteral("chat-composer"));
    tempFolder = QDir::tempPath();
    pickFiles = [this](bool images) { return systemPicker(this, images); };
    editImage = [](QByteArray bytes) { return ComposerFiles::encodeJpeg(std::move(bytes)); };

    m_draftTimer.setSingleShot(true);
    connect(&m_draftTimer, &QTimer::timeout, this, [this] { flushDraft(); });

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_bar = new QWidget(this);
    auto *barLayout = new QVBoxLayout(m_bar);
    barLayout->setContentsMargins(12, 9, 12, 12);
    m_frame = new ComposerFrame(m_bar);
    barLayout->addWidget(m_frame);
    auto *frameLayout = new QVBoxLayout(m_frame);
    frameLayout->setContentsMargins(1, 1, 1, 1);
    frameLayout->setSpacing(0);
    m_field = new ComposerTextEdit(m_frame);
    m_field->installEventFilter(this);
    m_field->onKey = [this](QKeyEvent *event) { return onComposerKey(event); };
    m_field->onPaste = [this](const QMimeData *mime) { handlePaste(mime); };
    connect(m_field, &QPlainTextEdit::textChanged, this, [this] { onInputChanged(); });
    frameLayout->addWidget(m_field);

    auto *tools = new QHBoxLayout;
    tools->setContentsMargins(4, 0, 8, 4);
    tools->setSpacing(0);
    const auto addTool = [&](const QString &name, const QString &icon, const QString &key) {
        auto *button = composerIconButton(icon, key, 22, m_frame);
        button->setObjectName(name);
        tools->addWidget(button);
        return button;
    };
    connect(addTool(QStringLiteral("composer-voice"), QStringLiteral("mic_none"), QStringLiteral("chat.voice")),
            &QAbstractButton::clicked, this, [this] { m_voice->start(); });
    m_emojiButton = addTool(QStringLiteral("composer-emoji"), QStringLiteral("mood"), QStringLiteral("chat.emoji"));
    connect(m_emojiButton, &QAbstractButton::clicked, this, [this] { toggleEmoji(); });
    connect(addTool(QStringLiteral("composer-image"), QStringLiteral("image"), QStringLiteral("chat.image")),
            &QAbstractButton::clicked, this, [this] { pickAndSend(true); });
    connect(addTool(QStringLiteral("composer-file"), QStringLiteral("folder_open"), QStringLiteral("chat.file")),
            &QAbstractButton::clicked, this, [this] { pickAndSend(false); });
    connect(addTool(QStringLiteral("composer-favorite"), QStringLiteral("star_border"),
                    QStringLiteral("chat.favorite")),
            &QAbstractButton::clicked, this, [this] { pickAndSendFavorite(); });
    auto *voiceCall = addTool(QStringLiteral("composer-voice-call"), QStringLiteral("call"),
                              QStringLiteral("chat.voiceCall"));
    auto *videoCall = addTool(QStringLiteral("composer-video-call"), QStringLiteral("videocam"),
                              QStringLiteral("chat.videoCall"));
    connect(voiceCall, &QAbstractButton::clicked, this, [this] {
        if (onCall)
            onCall(false);
    });
    connect(videoCall, &QAbstractButton::clicked, this, [this] {
        if (onCall)
            onCall(true);
    });
    tools->addStretch(1);
    auto *hint = AppLabel::key(QStringLiteral("chat.composerNewlineHint"), TextLook{11, 400, &AppTheme::textSecondary},
                               m_frame);
    tools->addWidget(hint);
    tools->addSpacing(8);
    auto *sendButton = new AppButton(AppButton::Kind::Filled,
                                     [] { return AppStrings::s(QStringLiteral("common.send")); }, m_frame);
    sendButton->setObjectName(QStringLiteral("composer-send"));
    sendButton->setTextSize(13);
    sendButton->setTextWeight(600);
    sendButton->setMinimumExtent({64, 32});
    sendButton->setHorizontalPadding(16);
    connect(sendButton, &QAbstractButton::clicked, this, [this] { send(); });
    tools->addWidget(sendButton);
    frameLayout->addLayout(tools);
    column->addWidget(m_bar);

    m_voiceBar = new VoiceRecordBar(this);
    m_voiceBar->hide();
    m_voice = new ComposerVoice(*m_voiceBar, [this] { return now(); }, this);
    connect(m_voice, &ComposerVoice::started, this, [this] {
        closeEmoji();
        if (m_mentionOpen)
            closeAtPanel();
        m_bar->hide();
    });
    connect(m_voice, &ComposerVoice::ended, m_bar, &QWidget::show);
    connect(m_voice, &ComposerVoice::failed, this, &ChatComposer::say);
    connect(m_voice, &ComposerVoice::limitReached, this, [this] { stopVoiceRecordAndSend(); });
    connect(m_voiceBar->cancelButton(), &QAbstractButton::clicked, this, [this] { m_voice->cancel(); });
    connect(m_voiceBar->sendButton(), &QAbstractButton::clicked, this, [this] { stopVoiceRecordAndSend(); });
    column->addWidget(m_voiceBar);
    ThemeLook::follow(this, [this] { update(); });
}

ChatComposer::~ChatComposer()
{
    m_draftTimer.stop();
}

QWidget *ChatComposer::toolButton(const QString &name) const
{
    return findChild<QWidget *>(name);
}

QString ChatComposer::text() const
{
    return m_field->toPlainText();
}

QString ChatComposer::myUid() const
{
    return m_session && m_session->user() ? m_session->user()->userUid : QString();
}

qint64 ChatComposer::now() const
{
    if (nowMs)
        return nowMs();
    if (m_session && m_session->environment().nowMs)
        return m_session->environment().nowMs();
    return QDateTime::currentMSecsSinceEpoch();
}

void ChatComposer::say(const QString &text)
{
    if (!text.isEmpty())
        AppSnackBar::show(this, text);
}

void ChatComposer::sayLastErrorOr(const QString &key)
{
    if (m_session && m_session->lastError() && !m_session->lastError()->isEmpty())
        say(*m_session->lastError());
    else if (!key.isEmpty())
        say(AppStrings::s(key));
}

// --- conversation and draft ----------------------------------------------------------

void ChatComposer::setConversation(const Conversation &conversation)
{
    const bool switching = m_hasConversation
                           && (conversation.dataId != m_conversation.dataId
                               || conversation.alarmType != m_conversation.alarmType);
    if (switching) {
        flushDraft();
        m_atBlocks.clear();
        closeEmoji();
        closeAtPanel();
    }
    m_conversation = conversation;
    m_hasConversation = true;
    showCallButtons();
}

void ChatComposer::setCallsAvailable(bool available)
{
    m_callsAvailable = available;
    showCallButtons();
}

void ChatComposer::showCallButtons()
{
    const bool shown = m_callsAvailable && m_hasConversation && m_conversation.alarmType != AlarmType::Group;
    if (QWidget *b = toolButton(QStringLiteral("composer-voice-call")))
        b->setVisible(shown);
    if (QWidget *b = toolButton(QStringLiteral("composer-video-call")))
        b->setVisible(shown);
}

void ChatComposer::restoreDraft()
{
    if (!m_session || !m_hasConversation)
        return;
    m_restoringDraft = true;
    m_field->setPlainText(
        m_session->draftFor(m_conversation.alarmType, m_conversation.dataId).value_or(QString()));
    m_field->moveCursor(QTextCursor::End);
    m_restoringDraft = false;
}

void ChatComposer::flushDraft()
{
    m_draftTimer.stop();
    if (!m_session || !m_hasConversation)
        return;
    m_session->saveDraft(m_conversation.alarmType, m_conversation.dataId, text());
}

void ChatComposer::dispose()
{
    if (m_voice->recording())
        m_voice->cancel();
    flushDraft();
}

void ChatComposer::onInputChanged()
{
    if (m_restoringDraft)
        return;
    m_draftTimer.start(draftDelayMs);
    if (isGroup())
        syncAtPanel();
}

// --- mentions ------------------------------------------------------------------------

QList<AtMemberRow> ChatComposer::filteredMembers() const
{
    return ComposerMentions::filter(m_mentionMembers, m_mentionQuery, AppStrings::s(QStringLiteral("at.all")));
}

void ChatComposer::syncAtPanel()
{
    const auto mention = AtMentionQuery::from(text(), m_field->caret());
    if (!mention) {
        if (m_mentionOpen)
            closeAtPanel();
        return;
    }
    if (m_mentionOpen) {
        if (mention->query != m_mentionQuery) {
            m_mentionQuery = mention->query;
            m_mentionHighlight = 0;
            refreshPanels();
        }
        return;
    }
    openAtPanel(mention->query);
}

void ChatComposer::openAtPanel(const QString &query)
{
    m_mentionOpen = true;
    m_emojiOpen = false;
    m_mentionQuery = query;
    m_mentionHighlight = 0;
    m_mentionMembers.reset();
    const int generation = ++m_mentionGeneration;
    refreshPanels();
    loadMembers(generation);
}

QCoro::Task<void> ChatComposer::loadMembers(int generation)
{
    QPointer<ChatComposer> guard(this);
    if (!m_session)
        co_return;
    const QString gid = m_conversation.dataId;
    auto load = m_session->roster().loadGroupMembers(gid);
    const QList<GroupMemberInfo> members = co_await load;
    if (!guard || !m_mentionOpen || generation != m_mentionGeneration || gid != m_conversation.dataId)
        co_return;
    const QString me = myUid();
    QList<GroupMemberInfo> others;
    for (const GroupMemberInfo &member : members)
        if (member.userUid != me)
            others.append(member);
    m_mentionMembers = others;
    refreshPanels();
}

void ChatComposer::closeAtPanel()
{
    m_mentionOpen = false;
    m_mentionQuery.clear();
    m_mentionHighlight = 0;
    refreshPanels();
}

void ChatComposer::insertAtMember(const AtMemberRow &member)
{
    const QString inserted = QLatin1Char('@') + member.name + QLatin1Char(' ');
    const auto mention = AtMentionQuery::from(text(), m_field->caret());
    m_restoringDraft = true; // one change below, saved as typing afterwards
    if (mention)
        m_field->replaceBeforeCaret(mention->atIndex, inserted);
    else
        m_field->insertPlainText(inserted);
    m_restoringDraft = false;
    m_atBlocks.append({member.uid, inserted});
    closeAtPanel();
    m_draftTimer.start(draftDelayMs);
    m_field->setFocus();
}

bool ChatComposer::onAtKey(QKeyEvent *event)
{
    if (!m_mentionOpen)
        return false;
    const QList<AtMemberRow> rows = filteredMembers();
    const auto result = ComposerMentions::onKey(event->key(), int(rows.size()), m_mentionHighlight);
    if (result.close)
        closeAtPanel();
    if (result.highlight) {
        m_mentionHighlight = *result.highlight;
        refreshPanels();
    }
    if (result.insertRow)
        insertAtMember(rows[*result.insertRow]);
    return result.handled;
}

bool ChatComposer::onComposerKey(QKeyEvent *event)
{
    if (onAtKey(event))
        return true;
    if (m_emojiOpen && event->key() == Qt::Key_Escape) {
        closeEmoji();
        return true;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (event->modifiers() & Qt::ShiftModifier) {
            m_field->textCursor().insertText(QStringLiteral("\n"));
            m_field->ensureCursorVisible();
            return true;
        }
        send();
        return true;
    }
    return false;
}

// --- emoji ---------------------------------------------------------------------------

void ChatComposer::toggleEmoji()
{
    if (m_emojiOpen) {
        closeEmoji();
        m_field->setFocus();
        return;
    }
    m_emojiOpen = true;
    if (m_mentionOpen) {
        m_mentionOpen = false;
        m_mentionQuery.clear();
        m_mentionHighlight = 0;
    }
    refreshPanels();
}

void ChatComposer::closeEmoji()
{
    if (!m_emojiOpen)
        return;
    m_emojiOpen = false;
    refreshPanels();
}

void ChatComposer::insertEmoji(const QString &code)
{
    m_field->textCursor().insertText(code);
    m_field->setFocus();
}

void ChatComposer::pointerPressed(QPoint globalPosition)
{
    if (!m_emojiOpen)
        return;
    const auto inside = [&globalPosition](QWidget *w) {
        return w && w->isVisible() && QRect(w->mapToGlobal(QPoint(0, 0)), w->size()).contains(globalPosition);
    };
    if (inside(m_emojiSurface) || inside(m_emojiButton))
        return;
    closeEmoji();
}

// --- panels --------------------------------------------------------------------------

void ChatComposer::setPanelHost(QWidget *host)
{
    m_panelHost = host;
    delete m_mentionSurface;
    delete m_emojiSurface;
    m_mentionSurface = nullptr;
    m_mentionPanel = nullptr;
    m_emojiSurface = nullptr;
    m_emojiPanel = nullptr;
    refreshPanels();
}

void ChatComposer::refreshPanels()
{
    if (m_emojiButton)
        m_emojiButton->setActive(m_emojiOpen);
    QWidget *host = m_panelHost ? m_panelHost.data() : parentWidget();
    if (host && m_mentionOpen && !m_mentionSurface) {
        m_mentionPanel = new AtMemberPanel;
        m_mentionPanel->onPick = [this](int index) {
            const QList<AtMemberRow> rows = filteredMembers();
            if (index >= 0 && index < rows.size())
                insertAtMember(rows[index]);
        };
        m_mentionPanel->onHover = [this](int index) {
            if (index != m_mentionHighlight) {
                m_mentionHighlight = index;
                refreshPanels();
            }
        };
        m_mentionSurface = new AppPopupSurface(m_mentionPanel, AtMemberPanel::kWidth, AtMemberPanel::kMaxHeight, host);
    }
    if (host && m_emojiOpen && !m_emojiSurface) {
        m_emojiPanel = new EmojiPanel;
        m_emojiPanel->setOnPicked([this](const QString &code) { insertEmoji(code); });
        m_emojiSurface = new AppPopupSurface(m_emojiPanel, EmojiPanel::kPopupWidth, 0, host);
        m_emojiSurface->setObjectName(QStringLiteral("composer-emoji-surface"));
    }
    if (m_mentionPanel && m_mentionOpen) {
        const QString token = m_session && m_session->user() ? m_session->user()->token : QString();
        m_mentionPanel->show(filteredMembers(), m_mentionQuery, m_mentionHighlight, !m_mentionMembers.has_value(),
                             token);
    }
    if (m_mentionSurface)
        m_mentionSurface->setVisible(m_mentionOpen);
    if (m_emojiSurface)
        m_emojiSurface->setVisible(m_emojiOpen);
    placePanels();
    emit panelsChanged();
}

void ChatComposer::placePanels()
{
    QWidget *host = m_panelHost ? m_panelHost.data() : parentWidget();
    if (!host)
        return;
    const QPoint top = mapTo(host, QPoint(0, 0));
    const auto place = [&](AppPopupSurface *surface) {
        if (!surface || !surface->isVisible())
            return;
        surface->adjustSize();
        const QMargins shadow = surface->contentsMargins();
        const QSize size = surface->sizeHint();
        const int x = top.x() + 12 - shadow.left();
        const int y = top.y() - 8 - size.height() + shadow.bottom();
        surface->setGeometry(x, std::max(0, y), size.width(), size.height());
        surface->raise();
    };
    place(m_mentionSurface);
    place(m_emojiSurface);
}

bool ChatComposer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field) {
        if (event->type() == QEvent::FocusIn)
            m_frame->setFocused(true);
        else if (event->type() == QEvent::FocusOut)
            m_frame->setFocused(false);
    }
    return QWidget::eventFilter(watched, event);
}

void ChatComposer::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), ThemeLook::color(AppTheme::chatHeaderBg()));
    p.fillRect(QRect(0, 0, width(), 1), ThemeLook::color(AppTheme::listSep()));
}

// --- sending text --------------------------------------------------------------------

QCoro::Task<void> ChatComposer::send()
{
    QPointer<ChatComposer> guard(this);
    if (!m_session)
        co_return;
    const QString body = text();
    const Conversation conversation = m_conversation;
    const QStringList atUids = isGroup() ? ComposerMentions::collectAtUids(m_atBlocks, body) : QStringList();
    auto sending = m_session->messages().sendText(body, atUids);
    const std::optional<ChatMessage> message = co_await sending;
    if (!guard)
        co_return;
    if (!message) {
        sayLastErrorOr(QString());
        co_return;
    }
    if (conversation.dataId != m_conversation.dataId || conversation.alarmType != m_conversation.alarmType)
        co_return; // another conversation is shown by now: its text stays
    m_atBlocks.clear();
    m_draftTimer.stop();
    m_session->saveDraft(conversation.alarmType, conversation.dataId, QString());
    m_restoringDraft = true;
    m_field->clear();
    m_restoringDraft = false;
    if (m_mentionOpen)
        closeAtPanel();
    closeEmoji(); // the message is gone: the panel goes with it
    emit messageAppended(*message);
    m_field->setFocus();
}

// --- paste ---------------------------------------------------------------------------

void ChatComposer::handlePaste(const QMimeData *mime)
{
    if (!mime)
        return;
    if (auto payload = ClipboardImagePaste::read(mime)) {
        pasteImage(*payload);
        return;
    }
    const QString pasted = mime->text();
    if (pasted.isEmpty())
        return;
    m_field->textCursor().insertText(pasted);
    m_field->ensureCursorVisible();
}

QCoro::Task<void> ChatComposer::pasteImage(ClipboardImagePayload payload)
{
    QPointer<ChatComposer> guard(this);
    std::optional<QByteArray> bytes = payload.bytes;
    if (!bytes && payload.path) {
        auto read = ComposerFiles::read(*payload.path);
        bytes = co_await read;
        if (!guard)
            co_return;
        if (!bytes) {
            say(AppStrings::f(QStringLiteral("chat.pasteImageFailed"), {{QStringLiteral("error"), *payload.path}}));
            co_return;
        }
    }
    if (!bytes)
        co_return;
    auto step = editAndSendImage(*bytes);
    co_await step;
}

QCoro::Task<void> ChatComposer::editAndSendImage(QByteArray bytes)
{
    QPointer<ChatComposer> guard(this);
    auto edit = editImage(bytes);
    const std::optional<QByteArray> jpeg = co_await edit;
    if (!guard || !jpeg)
        co_return;
    auto write = ComposerFiles::stage(*jpeg, tempFolder, ComposerFiles::pastedImageName(now()));
    const std::optional<QString> path = co_await write;
    if (!guard)
        co_return;
    if (!path) {
        sayLastErrorOr(QStringLiteral("chat.sendFailed"));
        co_return;
    }
    auto step = sendPickedBytes(*jpeg, *path, QStringLiteral("paste.jpg"), true);
    co_await step;
}

// --- picking -------------------------------------------------------------------------

QCoro::Task<void> ChatComposer::pickAndSend(bool image)
{
    QPointer<ChatComposer> guard(this);
    if (!pickFiles)
        co_return;
    auto pick = pickFiles(image);
    const QList<PickedFile> files = co_await pick;
    if (!guard || files.isEmpty())
        co_return;
    if (image && files.size() > 1) {
        auto step = sendPickedImages(files);
        co_await step;
        co_return;
    }
    const PickedFile file = files.first();
    std::optional<QByteArray> bytes = file.bytes;
    if (!bytes) {
        auto read = ComposerFiles::read(file.path);
        bytes = co_await read;
        if (!guard)
            co_return;
    }
    if (!bytes) {
        sayLastErrorOr(QStringLiteral("chat.sendFailed"));
        co_return;
    }
    if (image && isChatImageFileName(file.name)) {
        auto step = editAndSendImage(*bytes);
        co_await step;
        co_return;
    }
    auto write = ComposerFiles::stage(*bytes, tempFolder, ComposerFiles::fileName(now(), file.name));
    const std::optional<QString> path = co_await write;
    if (!guard)
        co_return;
    if (!path) {
        sayLastErrorOr(QStringLiteral("chat.sendFailed"));
        co_return;
    }
    auto step = sendPickedBytes(*bytes, *path, file.name, false);
    co_await step;
}

QCoro::Task<void> ChatComposer::sendPickedBytes(QByteArray bytes, QString path, QString name, bool isImage)
{
    QPointer<ChatComposer> guard(this);
    if (!m_session)
        co_return;
    auto created = std::make_shared<bool>(false);
    auto onCreated = [guard, created](const ChatMessage &message) {
        *created = true;
        if (guard)
            emit guard->outgoingUpserted(message);
    };
    auto sending = m_session->messages().sendImageOrFile(bytes, name, path, isImage, onCreated);
    const std::optional<ChatMessage> message = co_await sending;
    if (!guard)
        co_return;
    if (message)
        emit outgoingUpserted(*message);
    if (!*created)
        sayLastErrorOr(QStringLiteral("chat.sendFailed"));
}

QCoro::Task<void> ChatComposer::sendPickedImages(QList<PickedFile> files)
{
    QPointer<ChatComposer> guard(this);
    if (files.size() > kMaxPickedImages) {
        files = files.mid(0, kMaxPickedImages);
        say(AppStrings::f(QStringLiteral("chat.imageKeptFirst"),
                          {{QStringLiteral("n"), QString::number(kMaxPickedImages)}}));
    }
    bool merge = false;
    if (files.size() >= 3) {
        auto *body = new QWidget;
        auto *column = new QVBoxLayout(body);
        column->setContentsMargins(24, 0, 24, 8);
        auto *box = new QCheckBox(AppStrings::s(QStringLiteral("chat.imageMerge")), body);
        box->setObjectName(QStringLiteral("image-merge-check"));
        box->setFont(ThemeLook::font(14));
        box->setChecked(true);
        column->addWidget(box);
        QPointer<ChatDialog> dialog =
            ChatDialog::open(this, AppStrings::s(QStringLiteral("chat.imageMergeTitle")), body, 360);
        dialog->setObjectName(QStringLiteral("image-merge-dialog"));
        dialog->addAction(QStringLiteral("image-merge-cancel"),
                          [] { return AppStrings::s(QStringLiteral("common.cancel")); }, -1);
        dialog->addAction(QStringLiteral("image-merge-send"),
                          [] { return AppStrings::s(QStringLiteral("common.send")); }, 1);
        QPointer<QCheckBox> check(box);
        auto checked = std::make_shared<bool>(true);
        connect(box, &QCheckBox::toggled, dialog, [checked](bool on) { *checked = on; });
        const std::optional<int> answer = co_await ChatDialog::result(dialog);
        if (!guard || !answer || *answer != 1)
            co_return;
        merge = *checked;
    }
    if (merge) {
        QStringList paths;
        const qint64 stamp = now();
        for (int i = 0; i < files.size(); ++i) {
            std::optional<QByteArray> bytes = files[i].bytes;
            if (!bytes) {
                auto read = ComposerFiles::read(files[i].path);
                bytes = co_await read;
                if (!guard)
                    co_return;
            }
            if (!bytes)
                continue;
            auto write = ComposerFiles::stage(*bytes, tempFolder, ComposerFiles::albumImageName(stamp, i));
            const std::optional<QString> path = co_await write;
            if (!guard)
                co_return;
            if (path)
                paths.append(*path);
        }
        if (!m_session)
            co_return;
        auto created = std::make_shared<bool>(false);
        auto onCreated = [guard, created](const ChatMessage &message) {
            *created = true;
            if (guard)
                emit guard->outgoingUpserted(message);
        };
        auto sending = m_session->messages().sendImageAlbum(paths, onCreated);
        const std::optional<ChatMessage> album = co_await sending;
        if (!guard)
            co_return;
        if (album)
            emit outgoingUpserted(*album);
        else if (!*created)
            sayLastErrorOr(QStringLiteral("chat.sendFailed"));
        co_return;
    }
    for (const PickedFile &file : files) {
        std::optional<QByteArray> bytes = file.bytes;
        if (!bytes) {
            auto read = ComposerFiles::read(file.path);
            bytes = co_await read;
            if (!guard)
                co_return;
        }
        if (!bytes)
            continue;
        QString path = file.path;
        if (path.isEmpty()) {
            const QString name = ComposerFiles::imageName(now(), file.name);
            auto write = ComposerFiles::stage(*bytes, tempFolder, name);
            const std::optional<QString> staged = co_await write;
            if (!guard)
                co_return;
            path = staged.value_or(QDir(tempFolder).filePath(name));
        }
        auto step = sendPickedBytes(*bytes, path, safeBaseName(file.name, QFileInfo(path).fileName()), true);
        co_await step;
        if (!guard)
            co_return;
    }
}

// --- favorites -----------------------------------------------------------------------

QCoro::Task<void> ChatComposer::pickAndSendFavorite()
{
    QPointer<ChatComposer> guard(this);
    if (!m_session)
        co_return;
    ChatFavoritesStore *store = m_session->environment().favorites;
    const QList<ChatFavoriteItem> items = store ? store->items() : QList<ChatFavoriteItem>();
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(8, 0, 8, 0);
    QListWidget *list = nullptr;
    if (items.isEmpty()) {
        auto *empty = AppLabel::key(QStringLiteral("chat.noFavorites"), TextLook{13, 400, &AppTheme::textSecondary},
                                    body);
        empty->setAlignment(Qt::AlignCenter);
        column->addWidget(empty, 1);
    } else {
        list = new QListWidget(body);
        list->setObjectName(QStringLiteral("favorite-list"));
        list->setFrameShape(QFrame::NoFrame);
        list->setSpacing(0);
        const std::optional<QString> me = myUid();
        for (const ChatFavoriteItem &item : items) {
            const QString preview = ChatMessage::previewFor(ChatFavoritesStore::toForwardMessage(item), me);
            const QString where = item.conversationName.isEmpty() ? item.conversationId : item.conversationName;
            auto *row = new QListWidgetItem(preview.left(120) + QLatin1Char('\n') + where, list);
            row->setFont(ThemeLook::font(13));
        }
        column->addWidget(list, 1);
    }
    QPointer<ChatDialog> dialog =
        ChatDialog::open(this, AppStrings::s(QStringLiteral("favorites.title")), body, 420, 480);
    dialog->setObjectName(QStringLiteral("favorite-dialog"));
    dialog->addAction(QStringLiteral("favorite-cancel"), [] { return AppStrings::s(QStringLiteral("common.cancel")); },
                      -1);
    if (list)
        connect(list, &QListWidget::itemClicked, dialog, [dialog, list](QListWidgetItem *item) {
            if (dialog)
                dialog->finish(list->row(item));
        });
    const std::optional<int> picked = co_await ChatDialog::result(dialog);
    if (!guard || !picked || *picked < 0 || *picked >= items.size() || !m_session)
        co_return;
    const ChatFavoriteItem item = items[*picked];
    if (!ChatFavoritesStore::isForwardable(item)) {
        say(AppStrings::s(QStringLiteral("chat.favoriteUnsupportedForward")));
        co_return;
    }
    const ChatMessage message = ChatFavoritesStore::toForwardMessage(item);
    const Conversation target = m_conversation;
    auto forwarding = m_session->messages().forwardMessage(message, target);
    const std::optional<ChatMessage> sent = co_await forwarding;
    if (!guard)
        co_return;
    if (sent)
        emit messageAppended(*sent);
    else
        sayLastErrorOr(QStringLiteral("chat.sendFailed"));
}

// --- voice ---------------------------------------------------------------------------

QCoro::Task<void> ChatComposer::stopVoiceRecordAndSend()
{
    QPointer<ChatComposer> guard(this);
    auto stopping = m_voice->stop();
    const std::optional<VoiceRecordResult> recorded = co_await stopping;
    if (!guard || !recorded || !m_session)
        co_return;
    auto sending = m_session->messages().sendVoice(recorded->fileName, recorded->path);
    const std::optional<ChatMessage> message = co_await sending;
    if (!guard)
        co_return;
    if (message)
        emit messageAppended(*message);
    else
        sayLastErrorOr(QStringLiteral("chat.voiceSendFailed"));
}
