// Image, file and picture-album messages: stored first, then uploaded with
// their progress, then sent; a failure leaves the stored message marked failed
// for retryOutgoingSend. Pictures the user picked are never written over: the
// JPEG that is sent goes to a new file in the outgoing-pictures folder.
#include "app/im/session/message_service.h"

#include "app/im/session/conversation_service.h"
#include "app/im/session/session_services.h"
#include "app/im/session/sign_in_state.h"
#include "app/im/session/session_environment.h"

#include "app/core/l10n/app_strings.h"
#include "app/media/chat_image_encode.h"
#include "app/core/db/chat_database.h"
#include "app/core/models/file_meta.h"
#include "app/core/models/image_album.h"
#include "app/im/im_codes.h"
#include "platform/log.h"
#include "platform/sent_copies.h"

#include <QCoroTimer>
#include <QCryptographicHash>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// Takes pictures, files and albums through storing, uploading and sending. storeAndUpload() writes
// the row and picks the uploader for the type; retryOutgoingSend() enters the same uploaders with
// a row that already exists. Each uploader ends in sendUploaded(), which hands the packet to the
// link and clears the progress. Progress and failed marks are kept in memory by fingerprint, and
// the failed and unacknowledged marks also go to the chat database. The unacknowledged mark has to
// be there before the row and the upload, so that a run that ends early leaves a message that can
// be recognised as failed.
const QString kSessionUploadsTag = QStringLiteral("IM ");
// 25 * 1024 * 1024 bytes, a size that is itself still allowed. It limits files; pictures are not
// measured against it.
constexpr qint64 kMaxFileBytes = 26'214'400;
ErrorText imageUploadFailed()
{
    return {QStringLiteral("session.imageUploadFailed")};
}
ErrorText fileUploadFailed()
{
    return {QStringLiteral("session.fileUploadFailed")};
}
// Stands both for a picture file that can no longer be read and for an album whose description and
// path list do not fit together.
ErrorText albumLost()
{
    return {QStringLiteral("session.albumLost")};
}

// 32 lower-case hex digits that name a file by its content: the same bytes give the same name.
QString md5Hex(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

// The timer lives in the coroutine's frame and so survives the suspension. Zero or less returns
// without suspending, which lets a caller switch a pause off.
QCoro::Task<void> sleepMs(int ms)
{
    if (ms <= 0)
        co_return;
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(ms);
    co_await qCoro(timer).waitForTimeout();
}

} // namespace

// Drops steps of less than 2 % so that a fast upload does not flood the listeners. From 40, a
// report of 41 is ignored and 42 gets through. 100 is exempt: 99 to 100 is shown although it is a
// single step.
void MessageService::setUploadProgress(const QString &fingerprint, int progress)
{
    const int p = std::clamp(progress, 0, 100);
    const auto it = m_uploadProgress.constFind(fingerprint);
    if (it != m_uploadProgress.cend() && (*it == p || (p < 100 && std::abs(*it - p) < 2)))
        return;
    m_uploadProgress.insert(fingerprint, p);
    m_commons.notify(ServiceCommons::Uploads);
}

RestClient::Progress MessageService::startUploadProgress(const QString &fingerprint)
{
    // A retry is under way until the acknowledgement, as the first upload
    // was; marked before the failed mark goes.
    storeSendUnacknowledged(fingerprint, true);
    // The database is written only if the message really was marked failed, which a first upload
    // is not.
    if (m_uploadFailed.remove(fingerprint))
        storeSendFailed(fingerprint, false);
    // On a first upload storeAndUpload() has already set 0, and this call changes nothing. On a
    // retry it replaces the value the failed attempt left.
    setUploadProgress(fingerprint, 0);
    QPointer<MessageService> guard(this);
    // Holds a QPointer because the transfer may report after the service is gone. The share is
    // rounded down, so 1 of 3 bytes gives 33 and 100 appears only once everything is sent. An
    // unknown total counts as 0.
    return [guard, fingerprint](qint64 sent, qint64 total) {
        if (guard)
            guard->setUploadProgress(fingerprint,
                                     total <= 0 ? 0 : int(std::floor(double(sent) / double(total) * 100)));
    };
}

// Where there is a progress entry, the failed mark is left alone. That matters when the server
// refuses the packet while sendUploaded() still holds the overlay: the progress goes, the failure
// stays visible. Without a progress entry the failed mark itself is cleared, in memory and in the
// database.
void MessageService::clearUploadState(const QString &fingerprint)
{
    bool removed = m_uploadProgress.remove(fingerprint) > 0;
    if (!removed) {
        removed = m_uploadFailed.remove(fingerprint);
        if (removed)
            storeSendFailed(fingerprint, false);
    }
    if (removed)
        m_commons.notify(ServiceCommons::Uploads);
}

// Also serves text and voice messages that the server refused or the link gave up. The progress
// entry is not removed, so the presence of progress alone does not mean that an upload is running;
// reloadFailedSends() allows for this. Set, database and error are all changed before the one
// notification.
void MessageService::markUploadFailed(const QString &fingerprint, const ErrorText &error,
                                      const QString &conversationKey)
{
    m_uploadFailed.insert(fingerprint);
    storeSendFailed(fingerprint, true);
    m_signIn.setLastError(error, conversationKey);
    m_commons.notify();
}

void MessageService::storeSendFailed(const QString &fingerprint, bool failed)
{
    // The chat database's writes finish before they return.
    if (ChatDatabase *db = env().database)
        db->setSendFailed(fingerprint, failed);
}

// Without a database there is no mark, and a later run knows nothing of the send.
void MessageService::storeSendUnacknowledged(const QString &fingerprint, bool unacknowledged)
{
    if (ChatDatabase *db = env().database)
        db->setSendUnacknowledged(fingerprint, unacknowledged);
}

// Settles what an earlier run or session left open, then loads the failed marks. It sends no
// notification of its own.
QCoro::Task<void> MessageService::reloadFailedSends()
{
    QPointer<MessageService> guard(this);
    ChatDatabase *db = env().database;
    if (!db)
        co_return;
    // What this run still sends keeps its mark: its acknowledgement, its
    // resend after a reconnect or the end of its upload settles it.
    QSet<QString> inFlight;
    for (auto it = m_awaitingAck.cbegin(); it != m_awaitingAck.cend(); ++it)
        inFlight.insert(it.key());
    // A failed upload keeps its progress entry, so entries with a failed mark are left out: they
    // are no longer under way.
    for (auto it = m_uploadProgress.cbegin(); it != m_uploadProgress.cend(); ++it)
        if (!m_uploadFailed.contains(it.key()))
            inFlight.insert(it.key());
    // Has to run before failedSends(), so that messages turned into failed ones here are among
    // those read back. If it fails, the marks already stored are still loaded.
    const DbStatus failed = co_await db->failUnacknowledgedSends(inFlight);
    if (!guard)
        co_return;
    if (!failed)
        qv::log::line(qv::log::im(), kSessionUploadsTag, QStringLiteral("unacknowledged sends not marked failed: ") + failed.error());
    const DbResult<QSet<QString>> stored = co_await db->failedSends();
    if (!guard)
        co_return;
    // Replaces the whole set, so that no marks of a previous user's database remain. A failed read
    // leaves it empty.
    m_uploadFailed = stored ? stored.value() : QSet<QString>();
}

// Counts from the start of the upload, not from its end. With a start at 1000, a minimum of 360
// and the clock at 1200, it waits 160 ms; at 1500 the time is already over and it returns at once.
QCoro::Task<void> MessageService::holdUploadOverlay(qint64 startMs)
{
    const qint64 left = startMs + uploadOverlayMinMs - m_commons.nowMs();
    if (left > 0)
        co_await sleepMs(int(left));
}

QCoro::Task<std::optional<ChatMessage>> MessageService::sendImageOrFile(QByteArray bytes, QString fileName,
                                                                           QString localPath, bool isImage,
                                                                           CreatedCallback onCreated)
{
    if (!canSendHere())
        co_return std::nullopt;
    if (isImage) {
        // Pictures are encoded anew as JPEG, so both the name and the MD5 come from the encoded
        // bytes and not from the file the user picked. Bytes that cannot be decoded end here,
        // before anything is stored.
        const std::optional<QByteArray> jpeg = ChatImageEncode::toJpeg(bytes);
        if (!jpeg) {
            refuse({QStringLiteral("session.imageUnreadable")});
            co_return std::nullopt;
        }
        // The sent picture is kept as a file of our own; the picked file stays as it was.
        const std::optional<QString> copy = ChatImageEncode::writeOutgoing(*jpeg, outgoingImageFolder);
        // If the copy could not be written, the message points to the picked file instead.
        ChatMessage message = newOutgoing(MessageType::Image, md5Hex(*jpeg) + QStringLiteral(".jpg"),
                                          copy.value_or(localPath));
        co_return co_await storeAndUpload(std::move(message), *jpeg, std::move(onCreated));
    }
    // Checked before the row is written: an empty or oversized file leaves an error but no
    // message.
    if (bytes.isEmpty() || bytes.size() > kMaxFileBytes) {
        refuse({QStringLiteral("session.fileSizeInvalid")});
        co_return std::nullopt;
    }
    FileMeta meta;
    meta.fileName = fileName;
    meta.fileMd5 = md5Hex(bytes);
    meta.fileLength = bytes.size();
    // The content is the file's description as JSON. uploadAndSendFile() parses it again, so a
    // retry knows name and MD5 without the original call.
    ChatMessage message = newOutgoing(MessageType::File, meta.toJson(), localPath);
    co_return co_await storeAndUpload(std::move(message), bytes, std::move(onCreated));
}

// The row comes first, so the message is visible during the upload and a failure has something to
// mark. The result is the message once the link took it; the server's acknowledgement is handled
// later by the packet handlers.
QCoro::Task<std::optional<ChatMessage>> MessageService::storeAndUpload(ChatMessage message, QByteArray data,
                                                                          CreatedCallback onCreated)
{
    QPointer<MessageService> guard(this);
    const bool group = message.chatType == ChatType::Group;
    // Unacknowledged from before its row exists: a run that ends during the
    // upload or before the server took the message leaves it failed.
    storeSendUnacknowledged(message.fingerprint, true);
    if (env().database) {
        const auto stored = co_await env().database->insertMessage(message);
        if (!guard)
            co_return std::nullopt;
        // A failed insert is only logged, and the upload goes on.
        if (!stored)
            qv::log::line(qv::log::im(), kSessionUploadsTag, QStringLiteral("outgoing message not stored: ") + stored.error());
    }
    const QString preview = ChatMessage::previewFor(message, m_signIn.user()->userUid);
    const QString noTitle;
    co_await m_conversations.touchConversation(false, group, message.toId, preview, message.time, noTitle);
    if (!guard)
        co_return std::nullopt;
    // Set before onCreated runs, so the caller already finds progress for the message it is given.
    setUploadProgress(message.fingerprint, 0);
    if (onCreated)
        onCreated(message);
    co_await sleepMs(createdPauseMs);
    if (!guard || !m_signIn.user())
        co_return std::nullopt;
    // Whatever is neither an image nor a file is taken for an album, so only these three types may
    // be passed in.
    bool sent = false;
    if (message.msgType == MessageType::Image)
        sent = co_await uploadAndSendImage(data, message);
    else if (message.msgType == MessageType::File)
        sent = co_await uploadAndSendFile(data, message);
    else
        sent = co_await uploadAndSendAlbum(message);
    // On failure the uploader has already set the mark and the error, so nothing is added here.
    if (!guard || !sent)
        co_return std::nullopt;
    m_signIn.setLastError(std::nullopt);
    m_conversations.noteMessagesChanged(ServiceCommons::Uploads | ServiceCommons::Link);
    co_return message;
}

// Used by the first attempt and by a retry, which is why it takes everything from the message and
// the bytes.
QCoro::Task<bool> MessageService::uploadAndSendImage(QByteArray jpeg, ChatMessage message)
{
    QPointer<MessageService> guard(this);
    const QString fp = message.fingerprint;
    const qint64 start = m_commons.nowMs();
    const RestClient::Progress progress = startUploadProgress(fp);
    const QString name = message.content;
    const QString uid = message.fromUid;
    // The user id is the message's sender, not whoever is signed in by now. The result is the name
    // the server gives the picture, and that name goes out as the content instead of the local
    // one.
    const std::optional<QString> uploaded = co_await m_commons.restClient().uploadImage(jpeg, name, progress, uid);
    if (!guard)
        co_return false;
    if (!uploaded) {
        markUploadFailed(fp, imageUploadFailed(), conversationKeyOf(message));
        co_return false;
    }
    QCoro::Task<bool> sending = sendUploaded(message, *uploaded, MessageType::Image, start);
    const bool sent = co_await sending;
    co_return sent;
}

QCoro::Task<bool> MessageService::uploadAndSendFile(QByteArray data, ChatMessage message)
{
    QPointer<MessageService> guard(this);
    const QString fp = message.fingerprint;
    const FileMeta meta = FileMeta::tryParse(message.content);
    // Name and MD5 normally come from the stored description; the fallbacks cover one that lacks
    // them.
    const QString md5 = meta.fileMd5.isEmpty() ? md5Hex(data) : meta.fileMd5;
    const QString name = meta.fileName.isEmpty() ? QStringLiteral("file") : meta.fileName;
    const qint64 start = m_commons.nowMs();
    const RestClient::Progress progress = startUploadProgress(fp);
    const QString uid = message.fromUid;
    const bool uploaded = co_await m_commons.restClient().uploadBigFile(data, md5, name, progress, uid);
    if (!guard)
        co_return false;
    if (!uploaded) {
        markUploadFailed(fp, fileUploadFailed(), conversationKeyOf(message));
        co_return false;
    }
    // Built anew so that the values filled in above reach the receiver as well. A description
    // without a length, sent with 1200 bytes of data, goes out with 1200.
    FileMeta sentMeta;
    sentMeta.fileName = name;
    sentMeta.fileMd5 = md5;
    sentMeta.fileLength = meta.fileLength > 0 ? meta.fileLength : data.size();
    const QString content = sentMeta.toJson();
    QCoro::Task<bool> sending = sendUploaded(message, content, MessageType::File, start);
    const bool sent = co_await sending;
    co_return sent;
}

QCoro::Task<std::optional<ChatMessage>> MessageService::sendImageAlbum(QStringList paths, CreatedCallback onCreated)
{
    if (!canSendHere())
        co_return std::nullopt;
    QList<ImageAlbumItem> items;
    QStringList kept;
    // Pictures that cannot be read, decoded, encoded or copied are skipped and do not count
    // towards the maximum, so later ones can take their place.
    for (const QString &path : paths) {
        if (items.size() >= ImageAlbum::MaxItems)
            break;
        const std::optional<QByteArray> bytes = qv::readLocalFile(path);
        if (!bytes)
            continue;
        const std::optional<QImage> image = ChatImageEncode::decode(*bytes);
        if (!image)
            continue;
        const QByteArray jpeg = ChatImageEncode::encode(*image);
        if (jpeg.isEmpty())
            continue;
        // A copy of our own is sent and kept; the picked file stays as it was.
        const std::optional<QString> copy = ChatImageEncode::writeOutgoing(jpeg, outgoingImageFolder);
        // Unlike for a single picture, the copy is required: the upload and any retry read the
        // album from these files.
        if (!copy)
            continue;
        ImageAlbumItem item;
        item.name = md5Hex(jpeg) + QStringLiteral(".jpg");
        // Both lists grow together, so item i belongs to path i. uploadAndSendAlbum() relies on
        // that and rejects lists of different length.
        items.append(item);
        kept.append(*copy);
    }
    // Counts the usable pictures, not the picked ones: of three with two unreadable one is left,
    // and the album is refused.
    if (items.size() < 2) {
        refuse({QStringLiteral("session.albumTooFew")});
        co_return std::nullopt;
    }
    // An album has several files, so its localPath holds a JSON array of paths in the order of the
    // items.
    Json list = Json::array();
    for (const QString &p : kept)
        list.push_back(qv::json::utf8(p));
    ChatMessage message = newOutgoing(MessageType::ImageAlbum, ImageAlbum::encode(items), qv::json::dumpText(list));
    const QByteArray noData; // the album's pictures are read from their files
    co_return co_await storeAndUpload(std::move(message), noData, std::move(onCreated));
}

// Uploads the pictures one after the other and sends one packet once all are there. A retry begins
// again with the first picture, since no record is kept of those already uploaded.
QCoro::Task<bool> MessageService::uploadAndSendAlbum(ChatMessage message)
{
    QPointer<MessageService> guard(this);
    const QString fp = message.fingerprint;
    const std::optional<ImageAlbum> album = ImageAlbum::tryParse(message.content);
    QStringList paths;
    // A missing or unreadable list leaves `paths` empty, and the count test below then reports the
    // album as lost.
    if (message.localPath)
        if (const auto decoded = qv::json::parse(*message.localPath); decoded && decoded->is_array())
            for (const Json &p : *decoded)
                paths.append(qv::json::toText(p));
    if (!album || paths.size() != album->items.size()) {
        markUploadFailed(fp, albumLost(), conversationKeyOf(message));
        co_return false;
    }
    const qint64 start = m_commons.nowMs();
    // Takes the place of startUploadProgress(), whose callback covers a single transfer; here the
    // progress spans all pictures.
    storeSendUnacknowledged(fp, true);
    if (m_uploadFailed.remove(fp))
        storeSendFailed(fp, false);
    const int n = int(album->items.size());
    const QString uid = message.fromUid;
    for (int i = 0; i < n; ++i) {
        const std::optional<QByteArray> bytes = qv::readLocalFile(paths[i]);
        if (!bytes) {
            markUploadFailed(fp, albumLost(), conversationKeyOf(message));
            co_return false;
        }
        RestClient::Progress progress = [guard, fp, i, n](qint64 sent, qint64 total) {
            if (!guard)
                return;
            // Each picture counts for an equal share whatever its size. With four pictures and the
            // second half sent, (1 + 0.5) / 4 * 100 = 37.5, which rounds to 38. The cap of 99
            // leaves 100 to sendUploaded(), as the packet itself is still to go.
            const double part = total <= 0 ? 0.0 : double(sent) / double(total);
            guard->setUploadProgress(fp, std::clamp(int(std::lround((i + part) / n * 100)), 0, 99));
        };
        const QString name = album->items[i].name;
        // The result is only tested for success; the album goes out with the names already in its
        // description.
        const std::optional<QString> uploaded = co_await m_commons.restClient().uploadImage(*bytes, name, progress, uid);
        if (!guard)
            co_return false;
        if (!uploaded) {
            markUploadFailed(fp, imageUploadFailed(), conversationKeyOf(message));
            co_return false;
        }
    }
    const QString content = message.content;
    QCoro::Task<bool> sending = sendUploaded(message, content, MessageType::ImageAlbum, start);
    const bool sent = co_await sending;
    co_return sent;
}

QCoro::Task<bool> MessageService::sendUploaded(ChatMessage message, QString content, int msgType, qint64 startMs)
{
    QPointer<MessageService> guard(this);
    const QString fp = message.fingerprint;
    setUploadProgress(fp, 100);
    // storedFirst is true because the row exists: if the link refuses, the mark stays until
    // markUploadFailed() below replaces it.
    const int code = sendMarked(content, fp, message.chatType == ChatType::Group, msgType, message.toId,
                                std::nullopt, true);
    if (code != ImCode::Accepted) {
        markUploadFailed(fp, imSendFailError(code), conversationKeyOf(message));
        co_return false;
    }
    // The packet is already out, so holding the overlay delays only the display, not the delivery.
    co_await holdUploadOverlay(startMs);
    if (!guard)
        co_return false;
    clearUploadState(fp);
    // An upload's failure line (a retry's own earlier one, say) goes now.
    if (m_signIn.lastError()) {
        m_signIn.setLastError(std::nullopt);
        m_commons.notify(ServiceCommons::SignIn);
    }
    co_return true;
}

// Repeats the upload under the message's own fingerprint, so the existing row is used and no
// second one is inserted. Types other than image, file and album return false without setting an
// error.
QCoro::Task<bool> MessageService::retryOutgoingSend(ChatMessage message)
{
    if (!m_signIn.user() || !message.isOutgoing)
        co_return false;
    // Handled before the file is read below, because an album's localPath is a list and not a
    // path.
    if (message.msgType == MessageType::ImageAlbum)
        co_return co_await uploadAndSendAlbum(std::move(message));
    if (message.msgType != MessageType::Image && message.msgType != MessageType::File)
        co_return false;
    const std::optional<QByteArray> bytes = qv::readLocalFile(message.localPath.value_or(QString()));
    if (!bytes) {
        // Marked failed again, so the message stays in that state with the new reason as the
        // session's error.
        markUploadFailed(message.fingerprint, {QStringLiteral("session.fileLost")}, conversationKeyOf(message));
        co_return false;
    }
    if (message.msgType == MessageType::File)
        co_return co_await uploadAndSendFile(*bytes, std::move(message));
    co_return co_await uploadAndSendImage(*bytes, std::move(message));
}
