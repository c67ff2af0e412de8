/*
 * Checks a chosen video in steps of rising cost: the size on disk, then a probe by a separately
 * loaded module, then the length, and at last the writing of a poster picture. inspectNow() stops
 * at the first step that fails, so its result carries just one of a video, a rejected limit or an
 * error text. inspect() runs the same work on the thread pool and resumes its awaiter with the
 * result. The poster stays on disk until discardPoster() gets its path.
 */
#include "app/social/moments/moment_video_probe.h"

#include "app/core/modules/module_loader.h"
#include "app/social/moments/video_probe_module.h"
#include "platform/private_file.h"
#include "platform/user_folders.h"

#include <QBuffer>
#include <QDateTime>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QLibrary>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

#include <atomic>
#include <utility>

namespace {

// Encodes in memory; an empty array means the encoder failed, which inspectNow() treats like a
// missing frame.
QByteArray jpeg(const QImage &image, int quality)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    if (!writer.write(image))
        return {};
    return out;
}

// The video probe module, loaded once on first use; null when it cannot be.
QvProbeVideoEntry probeEntry(QString *error)
{
    // The initializer runs once even when several workers ask together; the others wait for it. A
    // failure is kept too: later calls return the same null and text without another try.
    static const std::pair<QvProbeVideoEntry, QString> loaded = [] {
        const qv::LoadedModule module = qv::loadModule(
            "QV_VIDEO_PROBE_MODULE", QStringLiteral(QV_VIDEO_PROBE_MODULE_NAME),
            QStringLiteral(QV_VIDEO_PROBE_MODULE_PATH), QV_VIDEO_PROBE_ABI_ENTRY,
            [](QFunctionPointer abi) { return reinterpret_cast<QvVideoProbeAbiEntry>(abi)() == kVideoProbeAbi; });
        if (!module.entry)
            return std::pair<QvProbeVideoEntry, QString>(nullptr, module.error);
        // The QLibrary temporary does not unload the module when it goes, so the resolved pointer
        // stays valid. The text beside it is read only when the pointer is null.
        auto entry = reinterpret_cast<QvProbeVideoEntry>(QLibrary(module.path).resolve(QV_VIDEO_PROBE_ENTRY));
        return std::pair<QvProbeVideoEntry, QString>(entry, module.path + QStringLiteral(": no probe entry"));
    }();
    if (!loaded.first)
        *error = loaded.second;
    return loaded.first;
}

} // namespace

namespace MomentVideoProbe {

namespace {
// Keeps the names of posters written within one millisecond apart.
std::atomic<int> posterSequence{0};
// Every poster's name starts so: the probe removes no other file.
constexpr char kPosterPrefix[] = "moment_video_poster_";
} // namespace

QByteArray solidPoster()
{
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(QColor(24, 24, 24));
    return jpeg(image, 70);
}

MomentVideoInspection inspectNow(const QString &path)
{
    MomentVideoInspection out;
    const QFileInfo info(path);
    // A path that does not exist counts as size 0 and so is reported as Empty, not as an error.
    const qint64 size = info.exists() ? info.size() : 0;
    if (size <= 0) {
        out.rejected = MomentVideoRejected::Empty;
        return out;
    }
    // The limit itself passes: 52,428,800 bytes go on, 52,428,801 are Big.
    if (size > kMaxBytes) {
        out.rejected = MomentVideoRejected::Big;
        return out;
    }
    QString loadError;
    const QvProbeVideoEntry probe = probeEntry(&loadError);
    if (!probe) {
        out.error = QStringLiteral("cannot probe videos: %1").arg(loadError);
        return out;
    }
    ProbedVideo probed;
    probe(QFile::encodeName(path), kMaxDurationMs, &probed);
    switch (probed.status) {
    case ProbedVideo::Status::CannotOpen:
        out.error = QStringLiteral("cannot open %1").arg(path);
        return out;
    case ProbedVideo::Status::CannotRead:
        out.error = QStringLiteral("cannot read %1").arg(path);
        return out;
    case ProbedVideo::Status::NoVideo:
        out.error = QStringLiteral("no video in %1").arg(path);
        return out;
    case ProbedVideo::Status::Ok:
        break;
    }
    const qint64 durationMs = probed.durationMs;
    const qint64 width = probed.width;
    const qint64 height = probed.height;
    // 60,000 ms still pass, 60,001 are Long. Tested before the poster is written, so a rejected
    // video leaves no picture behind.
    if (durationMs > kMaxDurationMs) {
        out.rejected = MomentVideoRejected::Long;
        return out;
    }

    const QImage &frame = probed.firstFrame;
    QByteArray poster = frame.isNull() ? QByteArray() : jpeg(frame, 85);
    if (poster.isEmpty())
        poster = solidPoster();
    // Beside the copies of the files this user sends: a publish that failed
    // uploads the poster again from there.
    QString writeError;
    // Milliseconds times 1000 leave three digits for the sequence: at millisecond 5 with sequence
    // 1007 the number is 5000 + 7 = 5007.
    const QString posterName = QStringLiteral("%1%2.jpg")
                                   .arg(QLatin1String(kPosterPrefix))
                                   .arg(QDateTime::currentMSecsSinceEpoch() * 1000 + posterSequence.fetch_add(1) % 1000);
    const QString posterPath = qv::writeNewPrivateFile(qv::sentFilesFolder(), posterName, poster, &writeError);
    if (posterPath.isEmpty()) {
        out.error = QStringLiteral("cannot write the poster: %1").arg(writeError);
        return out;
    }
    // A negative value from the probe is stored as 0, so -1 becomes 0.
    out.video = MomentLocalVideo{path, posterPath, std::max<qint64>(0, durationMs), std::max<qint64>(0, width),
                                 std::max<qint64>(0, height)};
    return out;
}

// Tests the name's start and end against what inspectNow() writes; an empty path fails the test
// and nothing happens.
void discardPoster(const QString &posterPath)
{
    const QFileInfo poster(posterPath);
    if (!poster.fileName().startsWith(QLatin1String(kPosterPrefix)) || !poster.fileName().endsWith(QLatin1String(".jpg")))
        return;
    QThreadPool::globalInstance()->start([posterPath] { QFile::remove(posterPath); });
}

QCoro::Task<MomentVideoInspection> inspect(QString path)
{
    // Named before the wait: g++ 12 mishandles a temporary inside co_await
    // (the coroutine was resumed twice and the result freed twice).
    QFuture<MomentVideoInspection> work = QtConcurrent::run([path] { return inspectNow(path); });
    const MomentVideoInspection result = co_await work;
    co_return result;
}

} // namespace MomentVideoProbe
