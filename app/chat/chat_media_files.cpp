/*
 * Finds a local file for a picture, video or file message and saves a copy of it where the user
 * chooses. A local file that still exists is used first; otherwise the file is fetched through the
 * image source or the media cache, with the token as a header. saveChatMediaAs() runs the whole
 * chain of resolving, asking for a path and copying on a worker thread. The page may go away
 * during any of these waits, so it is checked again before a snack bar is shown.
 */
#include "app/chat/chat_media_files.h"

#include "app/media/media_url_helper.h"
#include "app/ui/app_file_dialog.h"
#include "app/ui/app_folders.h"
#include "app/core/l10n/app_strings.h"
#include "app/core/models/file_meta.h"
#include "platform/sent_copies.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QPromise>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>

#include <coroutine>
#include <memory>

namespace {

// Waits for a QFuture without blocking the event loop; resumes from the event
// loop. Named where awaited (g++ 12 destroys a temporary awaiter twice).
template<class T>
struct FutureWait
{
    QFuture<T> future;
    // A finished future is read at once, without a trip through the event loop.
    bool await_ready() const { return future.isFinished(); }
    void await_suspend(std::coroutine_handle<> waiter)
    {
        // Has no parent and outlives this call; it deletes itself once the future has finished.
        auto *watcher = new QFutureWatcher<T>();
        QObject::connect(
            watcher, &QFutureWatcherBase::finished, watcher,
            [watcher, waiter]() {
                watcher->deleteLater();
                waiter.resume();
            },
            Qt::QueuedConnection);
        // Set only after the connection is made, so that the finished signal cannot be missed.
        watcher->setFuture(future);
    }
    // None when the future ended without a result (cancelled).
    std::optional<T> await_resume()
    {
        // result() may only be read when there is one.
        if (future.isCanceled() || future.resultCount() == 0)
            return std::nullopt;
        return future.result();
    }
};

// A copy of what this user sent counts only while it is still the user's own
// (qv::openLocalFile); any other local file as it stands.
bool existingFile(const std::optional<QString> &path)
{
    return path && qv::hasLocalFile(*path);
}

// Copies `from` over `to` whole or not at all; the error text, empty on success.
QString copyFile(const QString &from, const QString &to)
{
    QFile in;
    // An empty string means success here, so a failure without a text of its own gets one.
    if (!qv::openLocalFile(in, from))
        return in.errorString().isEmpty() ? QStringLiteral("cannot read ") + from : in.errorString();
    // QSaveFile writes to a temporary file and puts it in place of the target in commit(). Each
    // return before that leaves an existing target as it was.
    QSaveFile out(to);
    if (!out.open(QIODevice::WriteOnly))
        return out.errorString();
    QByteArray chunk;
    // Reads at most 1 MiB at a time, so a large video is never held in memory whole: 2.5 MiB takes
    // three reads, and a fourth, empty one ends the loop.
    while (!(chunk = in.read(1 << 20)).isEmpty()) {
        if (out.write(chunk) != chunk.size())
            return out.errorString();
    }
    // An empty chunk can mean the end or a read error; without this check a cut-off copy would be
    // committed as whole.
    if (in.error() != QFileDevice::NoError)
        return in.errorString();
    if (!out.commit())
        return out.errorString();
    return {};
}

QString normalizedPath(const QString &path)
{
    // Makes two spellings of a path comparable: "/a/b/../c.jpg" and "/a/c.jpg" come out the same.
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

} // namespace

// Goes by the last extension, in any letter case: "photo.JPG" is a picture, "photo" and "photo."
// are not.
bool isChatImageFileName(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (name.isEmpty() || dot < 0 || dot == name.size() - 1)
        return false;
    static const QStringList kImageExtensions{"gif", "jpg", "jpeg", "png"};
    return kImageExtensions.contains(name.mid(dot + 1).toLower());
}

// Only the part after the last dot counts: "a.tar.GZ" gives "gz", and "name." gives "".
QString fileExtensionOf(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || dot == name.size() - 1)
        return {};
    return name.mid(dot + 1).toLower();
}

QString safeBaseName(const QString &name, const QString &fallback)
{
    // Both separators count on every platform. With neither, cut is -1 and the whole name is kept;
    // "dir/" leaves nothing and gives the fallback.
    const qsizetype cut = qMax(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    QString base = name.mid(cut + 1);
    // Removed before the test below, so that a null character between two dots cannot hide a "..".
    base.remove(QChar(0));
    if (base.isEmpty() || base == QLatin1String(".") || base == QLatin1String(".."))
        return fallback;
    return base;
}

// The name comes partly from message content, so it is cut to its last path part before the dialog
// gets it.
QString suggestedSaveName(const ChatMessage &message)
{
    switch (message.msgType) {
    case MessageType::Image: {
        const QString local = message.localPath.value_or(QString());
        const QString localBase = safeBaseName(local, {});
        // A local name without a dot has no extension to offer, so the content is tried next.
        if (localBase.contains(QLatin1Char('.')))
            return localBase;
        // Content that opens with a brace is structured data, not a file name.
        if (!message.content.isEmpty() && !message.content.startsWith(QLatin1Char('{')))
            return safeBaseName(message.content, QStringLiteral("image.jpg"));
        return QStringLiteral("image.jpg");
    }
    case MessageType::File:
    case MessageType::ShortVideo: {
        const QString fallback =
            message.msgType == MessageType::ShortVideo ? QStringLiteral("video.mp4") : QStringLiteral("file");
        return safeBaseName(FileMeta::tryParse(message.content).fileName, fallback);
    }
    default:
        return QStringLiteral("file");
    }
}

QCoro::Task<MediaFileResult> MediaCacheImageSource::singleFile(QString url, MediaHeaders headers)
{
    auto task = m_cache.ensure(std::move(url), {}, QStringLiteral("images"), std::move(headers));
    MediaFileResult result = co_await task;
    co_return result;
}

QCoro::Task<QString> SaveMediaContext::systemSaveDialog(QWidget *parent, QString title, QString suggestedName)
{
    AppFileDialog::Request request;
    request.mode = AppFileDialog::Mode::Save;
    request.title = title;
    request.folder = AppFolders::downloads();
    request.suggestedName = suggestedName;
    QCoro::Task<QStringList> choosing = AppFileDialog::choose(parent, request);
    const QStringList chosen = co_await choosing;
    // A closed dialog gives an empty string, which saveChatMediaAs() takes as a cancelled save.
    co_return chosen.isEmpty() ? QString() : chosen.first();
}

// The token is sent as it stands, with no scheme before it; an empty one gives no header at all.
MediaHeaders ChatMediaFiles::authorizationHeaders(const QString &token)
{
    if (token.isEmpty())
        return {};
    return {{QByteArrayLiteral("Authorization"), token.toUtf8()}};
}

// A failed download is not handled here: its result goes back to the caller, who tests ok().
QCoro::Task<MediaFileResult> ChatMediaFiles::resolveChatImageFile(QString token, QString uid, ChatMessage message)
{
    if (existingFile(message.localPath))
        co_return MediaFileResult{*message.localPath, {}};
    auto task = m_images.singleFile(MediaUrlHelper::imageDownloadUrl(message.content, uid),
                                    authorizationHeaders(token));
    MediaFileResult result = co_await task;
    co_return result;
}

QCoro::Task<MediaFileResult> ChatMediaFiles::resolveChatMediaFile(QString token, QString uid, ChatMessage message)
{
    if (existingFile(message.localPath))
        co_return MediaFileResult{*message.localPath, {}};
    // A picture's content is itself what the download address is built from, while the other types
    // carry a FileMeta to parse.
    if (message.msgType == MessageType::Image) {
        auto task = resolveChatImageFile(std::move(token), std::move(uid), std::move(message));
        MediaFileResult result = co_await task;
        co_return result;
    }
    // A path inside the content was written by whoever sent it first (a
    // forwarded or favourited copy still carries theirs): never read as a
    // local file; the file comes from the server.
    const FileMeta meta = FileMeta::tryParse(message.content);
    // "Clip.MP4" is cached with the extension "mp4". For a short video the name is also part of
    // the download address; other files are asked for by their MD5 alone.
    const QString ext = fileExtensionOf(meta.fileName);
    const bool video = message.msgType == MessageType::ShortVideo;
    const QString url = video ? MediaUrlHelper::shortVideoDownloadUrl(meta.fileMd5, meta.fileName, uid)
                              : MediaUrlHelper::bigFileDownloadUrl(meta.fileMd5, uid);
    auto task = m_cache.ensure(url, ext, video ? QStringLiteral("videos") : QStringLiteral("files"),
                               authorizationHeaders(token));
    MediaFileResult result = co_await task;
    co_return result;
}

QCoro::Task<> ChatMediaFiles::saveChatMediaAs(QString token, QPointer<SaveMediaContext> context, QString uid,
                                              ChatMessage message)
{
    const int type = message.msgType;
    // Other message types have no file to save and end here without a message.
    if (type != MessageType::Image && type != MessageType::File && type != MessageType::ShortVideo)
        co_return;
    if (!context)
        co_return;
    // Holds the coroutine's own QPointer by reference, so it sees null when the page was deleted
    // during a wait.
    const auto failed = [&context]() {
        if (context && context->isPageShown()) {
            context->hideSnackBar();
            context->showSnackBar(AppStrings::s(QStringLiteral("chat.saveFailed")), kSnackBarMs);
        }
    };

    context->hideSnackBar();
    context->showSnackBar(AppStrings::s(QStringLiteral("chat.saving")), kSnackBarMs);
    // Must come before the next line, which moves the message away.
    const QString suggested = suggestedSaveName(message);
    auto resolve = resolveChatMediaFile(std::move(token), std::move(uid), std::move(message));
    const MediaFileResult source = co_await resolve;
    // The download can take long; if the user has left the page by now, no save dialog opens.
    if (!context || !context->isPageShown())
        co_return;
    context->hideSnackBar();
    if (!source.ok()) {
        failed();
        co_return;
    }

    auto ask = context->chooseSavePath(AppStrings::s(QStringLiteral("chat.saveAs")), suggested);
    const QString chosen = co_await ask;
    if (chosen.isEmpty())
        co_return;
    // Choosing the source file itself leaves nothing to copy and is reported as saved.
    if (normalizedPath(chosen) != normalizedPath(source.path)) {
        // The copy uses nothing of the page: if that goes away meanwhile, the file is still
        // written and only the snack bar is left out.
        FutureWait<QString> copy{QtConcurrent::run(copyFile, source.path, chosen)};
        const std::optional<QString> error = co_await copy;
        // No value means the copy ended without a result and counts as a failure, as does an error
        // text.
        if (!error || !error->isEmpty()) {
            failed();
            co_return;
        }
    }
    if (context && context->isPageShown())
        context->showSnackBar(AppStrings::s(QStringLiteral("chat.saved")), kSnackBarMs);
}
