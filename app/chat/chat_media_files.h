#pragma once

// A message's picture, file or video as a local file, and "Save as" for it.

#include "app/media/media_cache.h"
#include "app/core/models/chat_message.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

class QWidget;

// True for a non-empty name with a "." that is not its last character and an
// extension (any case) of gif, jpg, jpeg or png.
bool isChatImageFileName(const QString &name);

// The text after the last "." in lower case; "" when there is no "." or the
// name ends with it.
QString fileExtensionOf(const QString &name);

// The last component of a name that came with a message ("/" and "\" both
// separate); `fallback` when that is "", "." or "..".
QString safeBaseName(const QString &name, const QString &fallback);

// The name "Save as" proposes for a picture (type 1), file (5) or short video (6).
QString suggestedSaveName(const ChatMessage &message);

// Where full-size chat pictures come from: the application's image cache.
class ChatImageSource
{
public:
    virtual ~ChatImageSource() = default;
    // The picture at `url` as one local file, downloaded with `headers` when
    // it is not cached yet.
    virtual QCoro::Task<MediaFileResult> singleFile(QString url, MediaHeaders headers) = 0;
};

// A ChatImageSource over a MediaCache (kind "images").
class MediaCacheImageSource : public ChatImageSource
{
public:
    explicit MediaCacheImageSource(MediaCache &cache) : m_cache(cache) {}
    QCoro::Task<MediaFileResult> singleFile(QString url, MediaHeaders headers) override;

private:
    MediaCache &m_cache;
};

// What "Save as" needs of the page that asks: whether it is still shown, its
// snack bar, and the system save dialog (tests answer it without a dialog).
class SaveMediaContext : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    virtual bool isPageShown() const = 0;
    virtual void hideSnackBar() = 0;
    virtual void showSnackBar(const QString &text, int durationMs) = 0;
    // The chosen path; empty when the dialog was cancelled.
    virtual QCoro::Task<QString> chooseSavePath(QString title, QString suggestedName) = 0;

    // The system save dialog over `parent`, without blocking the event loop.
    static QCoro::Task<QString> systemSaveDialog(QWidget *parent, QString title, QString suggestedName);
};

// Resolves a message's media to local files through the media cache and the
// image source (both borrowed; they outlive this object). Main thread.
class ChatMediaFiles
{
public:
    static constexpr int kSnackBarMs = 4000;

    ChatMediaFiles(MediaCache &cache, ChatImageSource &images) : m_cache(cache), m_images(images) {}

    // The message's local file when it exists (a copy of what this user sent
    // only while it is still the user's own, qv::openLocalFile), else the
    // full-size picture from the image source (with "Authorization: <token>"
    // when the token is not empty). Read the file through qv::openLocalFile.
    QCoro::Task<MediaFileResult> resolveChatImageFile(QString token, QString uid, ChatMessage message);

    // The local file (as resolveChatImageFile takes it), the picture (type 1),
    // else a download through the media cache: short videos into "videos",
    // anything else as a big file into "files". A path inside the message's
    // content is never read.
    QCoro::Task<MediaFileResult> resolveChatMediaFile(QString token, QString uid, ChatMessage message);

    // "Save as" for pictures, files and short videos; other types return at once.
    QCoro::Task<> saveChatMediaAs(QString token, QPointer<SaveMediaContext> context, QString uid,
                                  ChatMessage message);

    static MediaHeaders authorizationHeaders(const QString &token);

private:
    MediaCache &m_cache;
    ChatImageSource &m_images;
};
