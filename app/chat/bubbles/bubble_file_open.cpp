#include "app/chat/bubbles/bubble_file_open.h"

#include "app/chat/bubbles/bubble_metrics.h"
#include "app/chat/bubbles/bubble_services.h"
#include "app/media/media_cache.h"
#include "app/media/media_url_helper.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QUrl>
#include <QWidget>

namespace BubbleFileOpen {

namespace {

// Types whose default handlers only show content.
const QSet<QString> &directTypes()
{
    static const QSet<QString> types = {
        // documents
        QStringLiteral("pdf"), QStringLiteral("txt"), QStringLiteral("md"), QStringLiteral("rtf"),
        QStringLiteral("csv"), QStringLiteral("epub"), QStringLiteral("doc"), QStringLiteral("docx"),
        QStringLiteral("xls"), QStringLiteral("xlsx"), QStringLiteral("ppt"), QStringLiteral("pptx"),
        QStringLiteral("odt"), QStringLiteral("ods"), QStringLiteral("odp"),
        // pictures (no SVG: it can carry script)
        QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("gif"),
        QStringLiteral("bmp"), QStringLiteral("webp"), QStringLiteral("heic"), QStringLiteral("tif"),
        QStringLiteral("tiff"),
        // audio
        QStringLiteral("mp3"), QStringLiteral("wav"), QStringLiteral("ogg"), QStringLiteral("flac"),
        QStringLiteral("m4a"), QStringLiteral("aac"), QStringLiteral("amr"), QStringLiteral("opus"),
        // video
        QStringLiteral("mp4"), QStringLiteral("mov"), QStringLiteral("mkv"), QStringLiteral("webm"),
        QStringLiteral("avi"), QStringLiteral("m4v"),
    };
    return types;
}

bool isWebAddress(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty()
        && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

} // namespace

Action actionFor(const QString &fileName)
{
    // The extension as it will be stored: letters and digits of the last part only.
    const QString ext = MediaCache::safeExtension(BubbleMetrics::extensionOf(fileName));
    if (ext.isEmpty() || ext != BubbleMetrics::extensionOf(fileName))
        return Action::ShowInFolder;
    return directTypes().contains(ext) ? Action::OpenDirectly : Action::ShowInFolder;
}

QCoro::Task<void> open(QPointer<QWidget> context, FileMeta meta, QString myUid)
{
    if (meta.fileMd5.isEmpty())
        co_return;
    const QString url = MediaUrlHelper::bigFileDownloadUrl(meta.fileMd5, myUid);
    const QString ext = MediaCache::safeExtension(BubbleMetrics::extensionOf(meta.fileName));
    const QString kind = QStringLiteral("files");
    auto download = BubbleServices::current().mediaCache().ensure(url, ext, kind);
    const MediaFileResult result = co_await download;
    if (!context)
        co_return;
    const BubbleServices &services = BubbleServices::current();
    if (!result.ok()) {
        qWarning().noquote() << "file download failed:" << result.error;
        const QUrl address(url);
        if (isWebAddress(address))
            services.openWithDesktop(address);
        co_return;
    }
    // Owner read/write only, whatever the file had.
    QFile::setPermissions(result.path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (actionFor(meta.fileName) == Action::OpenDirectly) {
        if (services.openWithDesktop(QUrl::fromLocalFile(result.path)))
            co_return;
    }
    services.openWithDesktop(QUrl::fromLocalFile(QFileInfo(result.path).absolutePath()));
}

} // namespace BubbleFileOpen
