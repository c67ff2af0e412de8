/*
 * Turns pasted, picked, favorite and recorded content into messages sent through the session. A
 * single picture is edited, staged as a file in tempFolder and handed to sendPickedBytes; several
 * pictures go there one by one, or together through sendAlbum. Messages are reported by signal,
 * outgoingUpserted for pictures and files and messageAppended for favorites and voice, while
 * failures appear as snack bars above the owner. The methods are coroutines, so they check a guard
 * after a wait before touching members again, and staged copies that no message needs are
 * discarded on the way out.
 */
#include "app/chat/chat_page/composer_attachments.h"

#include "app/chat/chat_composer_files.h"
#include "app/chat/chat_media_files.h"
#include "app/chat/chat_page/chat_dialog.h"
#include "app/chat/chat_page/chat_page_style.h"
#include "app/core/db/chat_favorites_store.h"
#include "app/core/l10n/app_strings.h"
#include "app/im/session/message_service.h"
#include "app/im/session/session_services.h"
#include "app/im/session/sign_in_state.h"
#include "app/ui/app_file_dialog.h"
#include "app/ui/app_folders.h"
#include "app/ui/app_label.h"
#include "app/ui/app_snack_bar.h"
#include "app/ui/theme_look.h"
#include "platform/user_folders.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QListWidget>
#include <QVBoxLayout>

#include <memory>

namespace {

// The system's open dialog, without a nested event loop: the page may go away
// while it is open.
QCoro::Task<QList<PickedFile>> systemPicker(QPointer<QWidget> parent, bool images)
{
    AppFileDialog::Request request;
    request.mode = images ? AppFileDialog::Mode::OpenFiles : AppFileDialog::Mode::OpenFile;
    request.folder = images ? AppFolders::pictures() : AppFolders::documents();
    if (images)
        request.filters = {AppFolders::imageFilter()};
    QCoro::Task<QStringList> choosing = AppFileDialog::choose(parent ? parent->window() : nullptr, request);
    const QStringList chosen = co_await choosing;
    QList<PickedFile> files;
    // The bytes stay unset, so the senders read each file from its path only when its turn comes.
    for (const QString &path : chosen)
        files.append({QFileInfo(path).fileName(), path, std::nullopt});
    co_return files;
}

// Copies staged for a send that no message names (the page went away before
// the send, or the message keeps copies of its own).
void discardUnsent(const std::optional<QString> &path)
{
    if (path)
        ComposerFiles::discard(*path);
}
// Takes the list by reference and leaves it unchanged, so a caller must return or stop using the
// paths after this.
void discardUnsent(const QStringList &paths)
{
    for (const QString &path : paths)
        ComposerFiles::discard(path);
}

} // namespace

// The session's own last error wins over the fallback text, as it is more specific. A null session
// or an empty error leads to the fallback, and an empty key then shows nothing at all.
void showSessionError(QWidget *where, SessionServices *session, const QString &fallbackKey)
{
    if (session && session->signIn().lastError() && !session->signIn().lastError()->isEmpty())
        AppSnackBar::above(where, *session->signIn().lastError());
    else if (!fallbackKey.isEmpty())
        AppSnackBar::above(where, AppStrings::s(fallbackKey));
}

// The owner is also the QObject parent, so this object is destroyed along with it. That is what
// lets m_owner be a plain reference: once a guard shows this object alive, the owner can be used
// as well.
ComposerAttachments::ComposerAttachments(SessionServices &session, QWidget &owner, std::function<qint64()> clock,
                                         std::function<Conversation()> target)
    : QObject(&owner), m_session(&session), m_owner(owner), m_clock(std::move(clock)), m_target(std::move(target))
{
    tempFolder = qv::sentFilesFolder();
    QPointer<QWidget> parent(&owner);
    // The picker captures a QPointer to the owner and not `this`, so the dialog coroutine depends
    // on neither of them staying alive.
    pickFiles = [parent](bool images) { return systemPicker(parent, images); };
    // By default no editor is shown: the bytes go straight to the JPEG encoder, and its result
    // stands in for an edited picture.
    editImage = [](QByteArray bytes) { return ComposerFiles::encodeJpeg(std::move(bytes)); };
}

void ComposerAttachments::say(const QString &text)
{
    if (!text.isEmpty())
        AppSnackBar::above(&m_owner, text);
}

void ComposerAttachments::sayLastErrorOr(const QString &key)
{
    showSessionError(&m_owner, m_session, key);
}

// --- paste ---------------------------------------------------------------------------

QCoro::Task<void> ComposerAttachments::pasteImage(ClipboardImagePayload payload)
{
    // Bytes already in the payload are used first, and the path is read only without them. A
    // failed read is reported with the path in the text, while a payload with neither ends
    // silently.
    QPointer<ComposerAttachments> guard(this);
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

// Shared by pasting and by picking one picture. An empty result from editImage ends the send
// without a message, so cancelling an edit is not reported as a failure. The edited bytes are
// staged first because sendPickedBytes needs a file path beside them.
QCoro::Task<void> ComposerAttachments::editAndSendImage(QByteArray bytes)
{
    QPointer<ComposerAttachments> guard(this);
    auto edit = editImage(bytes);
    const std::optional<QByteArray> jpeg = co_await edit;
    if (!guard || !jpeg)
        co_return;
    auto write = ComposerFiles::stage(*jpeg, tempFolder, ComposerFiles::pastedImageName(m_clock()));
    const std::optional<QString> path = co_await write;
    // The file may have been written although this object is gone by now. No message will name it,
    // so it is removed before leaving.
    if (!guard) {
        discardUnsent(path);
        co_return;
    }
    if (!path) {
        sayLastErrorOr(QStringLiteral("chat.sendFailed"));
        co_return;
    }
    // The last two arguments mark the bytes as a picture and the path as a staged copy, which
    // hands the cleanup of that file to sendPickedBytes. The name is "paste.jpg" for a picked
    // picture too.
    auto step = sendPickedBytes(*jpeg, *path, QStringLiteral("paste.jpg"), true, true);
    co_await step;
}

// --- picking -------------------------------------------------------------------------

QCoro::Task<void> ComposerAttachments::pickAndSend(bool image)
{
    // Splits by what was chosen: two or more pictures go to sendPickedImages, one picture to the
    // editor, and a file is staged and sent as it is. Closing the picker with nothing chosen ends
    // quietly.
    QPointer<ComposerAttachments> guard(this);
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
    // Both tests are needed: a file chosen through the picture picker whose name is not an image
    // name falls through and is sent as an ordinary file.
    if (image && isChatImageFileName(file.name)) {
        auto step = editAndSendImage(*bytes);
        co_await step;
        co_return;
    }
    auto write = ComposerFiles::stage(*bytes, tempFolder, ComposerFiles::fileName(m_clock(), file.name));
    const std::optional<QString> path = co_await write;
    if (!guard) {
        discardUnsent(path);
        co_return;
    }
    if (!path) {
        sayLastErrorOr(QStringLiteral("chat.sendFailed"));
        co_return;
    }
    auto step = sendPickedBytes(*bytes, *path, file.name, false, true);
    co_await step;
}

// Builds the callback that reports a new message as soon as it is made, before the send is over.
// The flag is shared with the waiting coroutine and is set even when this object is gone, so that
// the coroutine can still tell whether a message took over the staged file.
std::function<void(const ChatMessage &)> ComposerAttachments::announceCreated(std::shared_ptr<bool> created)
{
    return [guard = QPointer<ComposerAttachments>(this), created](const ChatMessage &message) {
        *created = true;
        if (guard)
            emit guard->outgoingUpserted(message);
    };
}

// Sends one picture or file and settles what becomes of its path. `staged` says whether the path
// is a copy made here: only then may it be discarded, since otherwise it is the user's own file.
QCoro::Task<void> ComposerAttachments::sendPickedBytes(QByteArray bytes, QString path, QString name, bool isImage,
                                                        bool staged)
{
    QPointer<ComposerAttachments> guard(this);
    // A local pointer, because m_session cannot be read after the wait if this object has been
    // destroyed.
    QPointer<SessionServices> session = m_session;
    if (!session) {
        if (staged)
            ComposerFiles::discard(path);
        co_return;
    }
    auto created = std::make_shared<bool>(false);
    std::function<void(const ChatMessage &)> onCreated = announceCreated(created);
    if (isImage && staged)
        // A picture message keeps a copy of its own in the profile, and is sent
        // and retried from that: the staged one is needed no more. Without that
        // copy the message names the staged file, which then stays.
        onCreated = [onCreated, path](const ChatMessage &message) {
            // This `onCreated` is the plain announcer, copied into the capture before the variable
            // is overwritten, so the call does not recurse. A message with no localPath, or with
            // one equal to `path`, leaves the staged file in place.
            onCreated(message);
            if (message.localPath && *message.localPath != path)
                ComposerFiles::discard(path);
        };
    auto sending = session->messages().sendImageOrFile(bytes, name, path, isImage, onCreated);
    const std::optional<ChatMessage> message = co_await sending;
    // Refused before its message was made (too large, not a picture, nowhere
    // to send): no message names the staged copy, so it goes. A session that
    // went away meanwhile may have stored its message first: the copy stays.
    if (staged && !*created && session)
        ComposerFiles::discard(path);
    if (!guard)
        co_return;
    // The same message can be reported twice, once by the callback when it is made and again here
    // with the outcome of the send, so receivers must expect a repeat.
    if (message)
        emit outgoingUpserted(*message);
    // Once a message was made it has already been announced, so the snack bar is kept for sends
    // that never got that far.
    if (!*created)
        sayLastErrorOr(QStringLiteral("chat.sendFailed"));
}

// Has three outcomes: no value when the user backs out, true to merge into one album, false to
// send the pictures separately.
QCoro::Task<std::optional<bool>> ComposerAttachments::askMerge()
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(ChatStyle::Page::kDialogMargins);
    auto *box = new QCheckBox(AppStrings::s(QStringLiteral("chat.imageMerge")), body);
    box->setObjectName(QStringLiteral("image-merge-check"));
    box->setFont(ChatStyle::Page::kMergeCheck.font());
    box->setChecked(true);
    column->addWidget(box);
    QPointer<ChatDialog> dialog =
        ChatDialog::open(&m_owner, AppStrings::s(QStringLiteral("chat.imageMergeTitle")), body,
                         ChatStyle::Page::kMergeDialogWidth);
    dialog->setObjectName(QStringLiteral("image-merge-dialog"));
    dialog->addAction(QStringLiteral("image-merge-cancel"), [] { return AppStrings::s(QStringLiteral("common.cancel")); },
                      -1);
    dialog->addAction(QStringLiteral("image-merge-send"), [] { return AppStrings::s(QStringLiteral("common.send")); },
                      1);
    // The state is kept outside the checkbox, because the dialog and its widgets may be gone when
    // the coroutine resumes. It starts as true to match setChecked above, which ran before the
    // connection and so is not heard by it.
    auto checked = std::make_shared<bool>(true);
    connect(box, &QCheckBox::toggled, dialog, [checked](bool on) { *checked = on; });
    const std::optional<int> answer = co_await ChatDialog::result(dialog);
    if (!answer || *answer != 1)
        co_return std::nullopt;
    co_return *checked;
}

// Two pictures are sent one after the other with no question. From three on askMerge decides: a
// checked box leads to sendAlbum, an unchecked one to the loop below, and Cancel sends nothing.
// Pictures beyond kMaxPickedImages are dropped before the question is asked.
QCoro::Task<void> ComposerAttachments::sendPickedImages(QList<PickedFile> files)
{
    QPointer<ComposerAttachments> guard(this);
    if (files.size() > kMaxPickedImages) {
        files = files.mid(0, kMaxPickedImages);
        say(AppStrings::f(QStringLiteral("chat.imageKeptFirst"),
                          {{QStringLiteral("n"), QString::number(kMaxPickedImages)}}));
    }
    bool merge = false;
    if (files.size() >= 3) {
        auto asking = askMerge();
        const std::optional<bool> answer = co_await asking;
        if (!guard || !answer)
            co_return;
        merge = *answer;
    }
    if (merge) {
        auto step = sendAlbum(files);
        co_await step;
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
        // An unreadable picture is skipped and the rest go on. A failed staging further down stops
        // the loop instead, though pictures sent before it stay sent.
        if (!bytes)
            continue;
        QString path = file.path;
        // Only a picture without a path needs a staged copy. One with a path is sent from the
        // user's own file, and passing `staging` as false keeps sendPickedBytes from discarding
        // it.
        const bool staging = path.isEmpty();
        if (staging) {
            auto write = ComposerFiles::stage(*bytes, tempFolder, ComposerFiles::imageName(m_clock(), file.name));
            const std::optional<QString> staged = co_await write;
            if (!guard) {
                discardUnsent(staged);
                co_return;
            }
            if (!staged) {
                sayLastErrorOr(QStringLiteral("chat.sendFailed"));
                co_return;
            }
            path = *staged;
        }
        // Each send is awaited before the next picture is read, which keeps the sends in the order
        // of picking.
        auto step = sendPickedBytes(*bytes, path, safeBaseName(file.name, QFileInfo(path).fileName()), true, staging);
        co_await step;
        if (!guard)
            co_return;
    }
}

// Stages every readable picture first and makes a single message from them all. A failure to stage
// any one gives up the whole album and removes the copies made so far.
QCoro::Task<void> ComposerAttachments::sendAlbum(QList<PickedFile> files)
{
    QPointer<ComposerAttachments> guard(this);
    // The album's message keeps copies of its own in the profile and never
    // names the staged pictures: they go once it is made, or when none was.
    QStringList paths;
    // One stamp serves the whole album and the index tells its pictures apart. The index is the
    // position in `files`, so with the second of three unreadable, the names are built from 0 and
    // 2.
    const qint64 stamp = m_clock();
    for (int i = 0; i < files.size(); ++i) {
        std::optional<QByteArray> bytes = files[i].bytes;
        if (!bytes) {
            auto read = ComposerFiles::read(files[i].path);
            bytes = co_await read;
            if (!guard) {
                discardUnsent(paths);
                co_return;
            }
        }
        if (!bytes)
            continue;
        auto write = ComposerFiles::stage(*bytes, tempFolder, ComposerFiles::albumImageName(stamp, i));
        const std::optional<QString> path = co_await write;
        // Recorded before the guard is checked, so that the copy just written is among those
        // discarded if this object is gone.
        if (path)
            paths.append(*path);
        if (!guard) {
            discardUnsent(paths);
            co_return;
        }
        if (!path) {
            discardUnsent(paths);
            sayLastErrorOr(QStringLiteral("chat.sendFailed"));
            co_return;
        }
    }
    if (!m_session) {
        discardUnsent(paths);
        co_return;
    }
    auto created = std::make_shared<bool>(false);
    const std::function<void(const ChatMessage &)> announce = announceCreated(created);
    // The callback holds its own copy of the paths, so it can clean up even after this object is
    // destroyed.
    auto sending = m_session->messages().sendImageAlbum(paths, [announce, paths](const ChatMessage &message) {
        announce(message);
        discardUnsent(paths);
    });
    const std::optional<ChatMessage> album = co_await sending;
    // The callback never ran, so the copies are still there. The flag keeps this from discarding
    // them a second time.
    if (!*created)
        discardUnsent(paths);
    if (!guard)
        co_return;
    if (album)
        emit outgoingUpserted(*album);
    else if (!*created)
        sayLastErrorOr(QStringLiteral("chat.sendFailed"));
}

// --- favorites -----------------------------------------------------------------------

QCoro::Task<void> ComposerAttachments::pickAndSendFavorite()
{
    // Shows the stored favorites in a dialog and forwards the one clicked. `items` is a copy taken
    // before the dialog opens, so the row number still fits it if the store changes meanwhile.
    QPointer<ComposerAttachments> guard(this);
    if (!m_session)
        co_return;
    ChatFavoritesStore *store = m_session->environment().favorites;
    const QList<ChatFavoriteItem> items = store ? store->items() : QList<ChatFavoriteItem>();
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(ChatStyle::Page::kFavoritesMargins);
    QListWidget *list = nullptr;
    if (items.isEmpty()) {
        auto *empty = AppLabel::key(QStringLiteral("chat.noFavorites"), ChatStyle::Page::kDialogHint, body);
        empty->setAlignment(Qt::AlignCenter);
        column->addWidget(empty, 1);
    } else {
        list = new QListWidget(body);
        list->setObjectName(QStringLiteral("favorite-list"));
        list->setFrameShape(QFrame::NoFrame);
        list->setSpacing(0);
        const std::optional<QString> me =
            m_session->user() ? m_session->user()->userUid : QString();
        // Rows are added in the order of `items` and none is skipped, because the clicked row
        // number is later used as an index into it.
        for (const ChatFavoriteItem &item : items) {
            const QString preview = ChatMessage::previewFor(ChatFavoritesStore::toForwardMessage(item), me);
            const QString where = item.conversationName.isEmpty() ? item.conversationId : item.conversationName;
            auto *row = new QListWidgetItem(preview.left(120) + QLatin1Char('\n') + where, list);
            row->setFont(ChatStyle::Page::kFavoriteRow.font());
        }
        column->addWidget(list, 1);
    }
    QPointer<ChatDialog> dialog =
        ChatDialog::open(&m_owner, AppStrings::s(QStringLiteral("favorites.title")), body,
                         ChatStyle::Page::kFavoritesDialog.width(), ChatStyle::Page::kFavoritesDialog.height());
    dialog->setObjectName(QStringLiteral("favorite-dialog"));
    dialog->addAction(QStringLiteral("favorite-cancel"), [] { return AppStrings::s(QStringLiteral("common.cancel")); },
                      -1);
    // With no favorites there is no list to click, and the dialog offers just its note and Cancel.
    if (list)
        connect(list, &QListWidget::itemClicked, dialog, [dialog, list](QListWidgetItem *item) {
            if (dialog)
                dialog->finish(list->row(item));
        });
    const std::optional<int> picked = co_await ChatDialog::result(dialog);
    // Cancel answers -1 and a click answers a row from 0 up, so the range check sorts out both.
    // The session is checked again because it may have ended while the dialog was open.
    if (!guard || !picked || *picked < 0 || *picked >= items.size() || !m_session)
        co_return;
    const ChatFavoriteItem item = items[*picked];
    if (!ChatFavoritesStore::isForwardable(item)) {
        say(AppStrings::s(QStringLiteral("chat.favoriteUnsupportedForward")));
        co_return;
    }
    const ChatMessage message = ChatFavoritesStore::toForwardMessage(item);
    // The target is asked for after the choice, so the favorite goes to the conversation m_target
    // names at that moment.
    const Conversation target = m_target();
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

QCoro::Task<void> ComposerAttachments::sendVoice(VoiceRecordResult recorded)
{
    // No creation callback is passed here, so the message is reported once, after the send has
    // finished. A send that returns no message shows the session's last error, or the voice text
    // if there is none.
    QPointer<ComposerAttachments> guard(this);
    if (!m_session)
        co_return;
    auto sending = m_session->messages().sendVoice(recorded.fileName, recorded.path);
    const std::optional<ChatMessage> message = co_await sending;
    if (!guard)
        co_return;
    if (message)
        emit messageAppended(*message);
    else
        sayLastErrorOr(QStringLiteral("chat.voiceSendFailed"));
}
