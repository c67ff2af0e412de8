/*
 * Builds the chat input area and moves its text between the field, the stored draft and the
 * session's message service. Typing restarts a timer that saves the draft; switching conversation
 * or disposing saves it at once, and a successful send empties it. Changes made by the code itself
 * are wrapped in m_restoringDraft so that they do not count as typing. Keys go to the panels first
 * and then to the Enter handling, while recording swaps the bar for the voice bar through signals.
 * The sending coroutines guard against the composer being destroyed while they wait.
 */
#include "app/chat/chat_page/chat_composer.h"

#include "app/chat/chat_page/chat_page_style.h"
#include "app/chat/chat_page/composer_widgets.h"
#include "app/core/l10n/app_strings.h"
#include "app/im/session/conversation_service.h"
#include "app/im/session/message_service.h"
#include "app/im/session/session_services.h"
#include "app/media/emoji_text.h"
#include "app/ui/app_button.h"
#include "app/ui/app_icon_button.h"
#include "app/ui/app_label.h"
#include "app/ui/app_overlay.h"
#include "app/ui/app_snack_bar.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QVBoxLayout>

ChatComposer::ChatComposer(SessionServices &session, QWidget *parent)
    : QWidget(parent), m_session(&session)
{
    setObjectName(QStringLiteral("chat-composer"));
    // The clock and the conversation are passed as callbacks, so the attachments see the values
    // current at the time of use rather than those at construction.
    m_attachments = new ComposerAttachments(session, *this, [this] { return now(); },
                                            [this] { return m_conversation; });
    connect(m_attachments, &ComposerAttachments::messageAppended, this, &ChatComposer::messageAppended);
    connect(m_attachments, &ComposerAttachments::outgoingUpserted, this, &ChatComposer::outgoingUpserted);

    m_draftTimer.setSingleShot(true);
    connect(&m_draftTimer, &QTimer::timeout, this, [this] { flushDraft(); });

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The order matters: buildVoiceBar connects a signal straight to m_bar, which buildBar
    // creates.
    column->addWidget(buildBar());
    column->addWidget(buildVoiceBar());
    ThemeLook::follow(this, [this] { update(); });
}

// The field in its frame over the tools.
QWidget *ChatComposer::buildBar()
{
    m_bar = new QWidget(this);
    auto *barLayout = new QVBoxLayout(m_bar);
    barLayout->setContentsMargins(ChatStyle::Page::kComposerMargins);
    m_frame = new ComposerFrame(m_bar);
    barLayout->addWidget(m_frame);
    auto *frameLayout = new QVBoxLayout(m_frame);
    frameLayout->setContentsMargins(1, 1, 1, 1);
    frameLayout->setSpacing(0);
    // The field has to exist before buildTools runs, because the panels created there take a
    // reference to it.
    m_field = new ComposerTextEdit(m_frame);
    m_field->installEventFilter(this);
    m_field->onKey = [this](QKeyEvent *event) { return onComposerKey(event); };
    m_field->onPaste = [this](const QMimeData *mime) { handlePaste(mime); };
    connect(m_field, &QPlainTextEdit::textChanged, this, [this] { onInputChanged(); });
    frameLayout->addWidget(m_field);
    frameLayout->addLayout(buildTools());
    return m_bar;
}

// Voice, emoji, picture, file, favorite and the calls; the newline hint and
// Send at the end.
QHBoxLayout *ChatComposer::buildTools()
{
    auto *tools = new QHBoxLayout;
    tools->setContentsMargins(ChatStyle::Page::kToolsMargins);
    tools->setSpacing(0);
    const auto addTool = [&](const QString &name, const QString &icon, const QString &key) {
        auto *button = composerIconButton(icon, key, ChatStyle::Page::kToolIcon, m_frame);
        button->setObjectName(name);
        tools->addWidget(button);
        return button;
    };
    // m_voice is still unset here, as buildVoiceBar creates it later; the lambda reads the member
    // at the click, when construction is over.
    connect(addTool(QStringLiteral("composer-voice"), QStringLiteral("mic_none"), QStringLiteral("chat.voice")),
            &QAbstractButton::clicked, this, [this] { m_voice->start(); });
    auto *emojiButton = addTool(QStringLiteral("composer-emoji"), QStringLiteral("mood"), QStringLiteral("chat.emoji"));
    m_panels = new ComposerPanels(*m_session, *m_field, *this, emojiButton);
    connect(m_panels, &ComposerPanels::memberPicked, this, &ChatComposer::insertAtMember);
    connect(m_panels, &ComposerPanels::changed, this, &ChatComposer::panelsChanged);
    connect(emojiButton, &QAbstractButton::clicked, m_panels, &ComposerPanels::toggleEmoji);
    connect(addTool(QStringLiteral("composer-image"), QStringLiteral("image"), QStringLiteral("chat.image")),
            &QAbstractButton::clicked, this, [this] { m_attachments->pickAndSend(true); });
    connect(addTool(QStringLiteral("composer-file"), QStringLiteral("folder_open"), QStringLiteral("chat.file")),
            &QAbstractButton::clicked, this, [this] { m_attachments->pickAndSend(false); });
    connect(addTool(QStringLiteral("composer-favorite"), QStringLiteral("star_border"),
                    QStringLiteral("chat.favorite")),
            &QAbstractButton::clicked, this, [this] { m_attachments->pickAndSendFavorite(); });
    auto *voiceCall = addTool(QStringLiteral("composer-voice-call"), QStringLiteral("call"),
                              QStringLiteral("chat.voiceCall"));
    auto *videoCall = addTool(QStringLiteral("composer-video-call"), QStringLiteral("videocam"),
                              QStringLiteral("chat.videoCall"));
    // onCall is looked up at each click, so it can be set after construction; while it is unset
    // the button does nothing.
    connect(voiceCall, &QAbstractButton::clicked, this, [this] {
        if (onCall)
            onCall(false);
    });
    connect(videoCall, &QAbstractButton::clicked, this, [this] {
        if (onCall)
            onCall(true);
    });
    tools->addStretch(1);
    auto *hint = AppLabel::key(QStringLiteral("chat.composerNewlineHint"), ChatStyle::Page::kNewlineHint, m_frame);
    tools->addWidget(hint);
    tools->addSpacing(ChatStyle::Page::kHintGap);
    auto *sendButton = new AppButton(AppButton::Kind::Filled,
                                     [] { return AppStrings::s(QStringLiteral("common.send")); }, m_frame);
    sendButton->setObjectName(QStringLiteral("composer-send"));
    sendButton->setTextSize(ChatStyle::Page::kSendLabel.size);
    sendButton->setTextWeight(ChatStyle::Page::kSendLabel.weight);
    sendButton->setMinimumExtent(ChatStyle::Page::kSendMinimum);
    sendButton->setHorizontalPadding(ChatStyle::Page::kSendPadding);
    connect(sendButton, &QAbstractButton::clicked, this, [this] { send(); });
    tools->addWidget(sendButton);
    return tools;
}

// The bar that stands in for the composer while a voice message records.
QWidget *ChatComposer::buildVoiceBar()
{
    m_voiceBar = new VoiceRecordBar(this);
    m_voiceBar->hide();
    m_voice = new ComposerVoice(*m_voiceBar, [this] { return now(); }, this);
    // Both panels belong to the bar that is about to be hidden, so they are closed first. The
    // ended signal brings the bar back.
    connect(m_voice, &ComposerVoice::started, this, [this] {
        m_panels->closeEmoji();
        if (m_panels->mentionOpen())
            m_panels->closeMentions();
        m_bar->hide();
    });
    connect(m_voice, &ComposerVoice::ended, m_bar, &QWidget::show);
    // An empty text means there is nothing to tell the user, so no snack bar appears.
    connect(m_voice, &ComposerVoice::failed, this, [this](const QString &text) {
        if (!text.isEmpty())
            AppSnackBar::above(this, text);
    });
    // Reaching the length limit acts like pressing Send on the voice bar: the recording is sent,
    // not dropped.
    connect(m_voice, &ComposerVoice::limitReached, this, [this] { stopVoiceRecordAndSend(); });
    connect(m_voiceBar->cancelButton(), &QAbstractButton::clicked, this, [this] { m_voice->cancel(); });
    connect(m_voiceBar->sendButton(), &QAbstractButton::clicked, this, [this] { stopVoiceRecordAndSend(); });
    return m_voiceBar;
}

ChatComposer::~ChatComposer()
{
    // Destruction saves nothing; a draft still waiting for the timer is kept only if dispose or
    // flushDraft ran before.
    m_draftTimer.stop();
}

QWidget *ChatComposer::toolButton(const QString &name) const
{
    // Tools are found by the object name given in buildTools; an unknown name gives null, which
    // callers have to check.
    return findChild<QWidget *>(name);
}

QString ChatComposer::text() const
{
    // The field shows emoji; the message and the draft carry their codes.
    return EmojiText::toCodes(m_field->toPlainText());
}

qint64 ChatComposer::now() const
{
    // The composer's own clock wins, then the session environment's, then the system time.
    if (nowMs)
        return nowMs();
    if (m_session && m_session->environment().nowMs)
        return m_session->environment().nowMs();
    return QDateTime::currentMSecsSinceEpoch();
}

void ChatComposer::sayLastErrorOr(const QString &key)
{
    showSessionError(this, m_session, key);
}

// --- conversation and draft ----------------------------------------------------------

void ChatComposer::setConversation(const Conversation &conversation)
{
    // A conversation is identified by dataId and alarmType together: going from a friend with id
    // "7" to a group with id "7" is a switch. The first conversation is not one, as there is no
    // earlier draft to save.
    const bool switching = m_hasConversation
                           && (conversation.dataId != m_conversation.dataId
                               || conversation.alarmType != m_conversation.alarmType);
    if (switching) {
        // This must come before m_conversation is replaced, since flushDraft stores the text under
        // the current conversation; later it would file the old text under the new one.
        flushDraft();
        m_panels->reset();
    }
    // The copy is replaced even when the identity is unchanged, so other changed details of the
    // conversation are taken over without touching the draft or the panels.
    m_conversation = conversation;
    m_hasConversation = true;
    m_panels->setGroup(isGroup() ? conversation.dataId : QString());
    showCallButtons();
}

void ChatComposer::setCallsAvailable(bool available)
{
    m_callsAvailable = available;
    showCallButtons();
}

void ChatComposer::showCallButtons()
{
    // Three conditions have to hold: calls are available, a conversation is set, and it is not a
    // group. It is worked out afresh whenever one of them may have changed.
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
    // setPlainText emits textChanged; with the flag up onInputChanged returns early, so loading a
    // draft neither schedules a save nor opens the member panel. A conversation without a draft
    // empties the field.
    m_restoringDraft = true;
    m_field->setPlainText(EmojiText::replace(
        m_session->conversations().draftFor(m_conversation.alarmType, m_conversation.dataId).value_or(QString())));
    m_field->moveCursor(QTextCursor::End);
    m_restoringDraft = false;
}

void ChatComposer::takeFocus()
{
    if (!m_field->isVisible() || !m_field->isEnabled())
        return;
    // Focus is left alone if it sits in another text input, or if any ancestor of the focused
    // widget is an overlay. Focus on a plain button of the page is taken over.
    if (QWidget *focused = window()->focusWidget(); focused && focused != m_field) {
        const bool typing = qobject_cast<QLineEdit *>(focused) || qobject_cast<QTextEdit *>(focused)
                            || qobject_cast<QPlainTextEdit *>(focused);
        bool overlaid = false;
        for (QWidget *w = focused; w && !overlaid; w = w->parentWidget())
            overlaid = qobject_cast<AppOverlay *>(w) != nullptr;
        if (typing || overlaid)
            return;
    }
    m_field->setFocus(Qt::OtherFocusReason);
}

void ChatComposer::flushDraft()
{
    // Stopping the timer first keeps a pending save from repeating this one. An empty field is
    // saved too, which replaces an older draft with empty text.
    m_draftTimer.stop();
    if (!m_session || !m_hasConversation)
        return;
    m_session->conversations().saveDraft(m_conversation.alarmType, m_conversation.dataId, text());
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
    // Each change restarts the wait, so a save follows a pause: with the default 400 ms, changes
    // at 0 and 300 ms lead to one save at 700 ms.
    m_draftTimer.start(draftDelayMs);
    if (isGroup())
        m_panels->syncMentions();
}

// --- mentions ------------------------------------------------------------------------

void ChatComposer::insertAtMember(const AtMemberRow &member)
{
    m_restoringDraft = true; // one change below, saved as typing afterwards
    m_panels->insertMention(member);
    m_restoringDraft = false;
    // The insertion was muted, so onInputChanged did not start the timer; it is started by hand to
    // get the mention into the draft.
    m_draftTimer.start(draftDelayMs);
    m_field->setFocus();
}

bool ChatComposer::onComposerKey(QKeyEvent *event)
{
    // The panels see the key before Enter is handled, so a key they take never sends the message.
    if (m_panels->onKey(event))
        return true;
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (event->modifiers() & Qt::ShiftModifier) {
            // Shift+Enter breaks the line at the caret, replacing any selection; true tells the
            // field that the key is dealt with.
            m_field->textCursor().insertText(QStringLiteral("\n"));
            m_field->ensureCursorVisible();
            return true;
        }
        send();
        return true;
    }
    return false;
}

bool ChatComposer::eventFilter(QObject *watched, QEvent *event)
{
    // The filter just watches focus to update the frame; events are passed on, so the field still
    // handles them.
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
    // Callers such as the Send button drop the returned task, yet the coroutine runs on. The
    // composer may be deleted before the reply arrives, hence the check right after the wait.
    QPointer<ChatComposer> guard(this);
    if (!m_session)
        co_return;
    const QString body = text();
    // Taken before the wait, because m_conversation can change meanwhile; the comparison below
    // needs the conversation the text was sent from.
    const Conversation conversation = m_conversation;
    const QStringList atUids =
        isGroup() ? ComposerMentions::collectAtUids(m_panels->atBlocks(), body) : QStringList();
    auto sending = m_session->messages().sendText(body, atUids);
    const std::optional<ChatMessage> message = co_await sending;
    if (!guard)
        co_return;
    // On failure the field, the mentions and the draft stay as they are, so the user can try
    // again.
    if (!message) {
        sayLastErrorOr(QString());
        co_return;
    }
    if (conversation.dataId != m_conversation.dataId || conversation.alarmType != m_conversation.alarmType)
        co_return; // another conversation is shown by now: its text stays
    m_panels->clearMentions();
    // With the timer stopped and the clearing below muted, the empty draft written here is not
    // followed by another scheduled save.
    m_draftTimer.stop();
    m_session->conversations().saveDraft(conversation.alarmType, conversation.dataId, QString());
    m_restoringDraft = true;
    m_field->clear();
    m_restoringDraft = false;
    if (m_panels->mentionOpen())
        m_panels->closeMentions();
    m_panels->closeEmoji(); // the message is gone: the panel goes with it
    emit messageAppended(*message);
    m_field->setFocus();
}

// --- paste ---------------------------------------------------------------------------

void ChatComposer::handlePaste(const QMimeData *mime)
{
    if (!mime)
        return;
    // A picture takes precedence: when the clipboard holds both a picture and text, the text is
    // ignored.
    if (auto payload = ClipboardImagePaste::read(mime)) {
        m_attachments->pasteImage(*payload);
        return;
    }
    const QString pasted = mime->text();
    if (pasted.isEmpty())
        return;
    // Emoji codes in the pasted text become emoji for display, and text() turns them back. The
    // insertion is not muted, so it counts as typing and schedules a draft save.
    m_field->textCursor().insertText(EmojiText::replace(pasted));
    m_field->ensureCursorVisible();
}

// --- voice ---------------------------------------------------------------------------

QCoro::Task<void> ChatComposer::stopVoiceRecordAndSend()
{
    QPointer<ChatComposer> guard(this);
    auto stopping = m_voice->stop();
    const std::optional<VoiceRecordResult> recorded = co_await stopping;
    // No result from stop means there is nothing to send, and the coroutine ends without a message
    // of its own.
    if (!guard || !recorded)
        co_return;
    auto sending = m_attachments->sendVoice(*recorded);
    co_await sending;
}
