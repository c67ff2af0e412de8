#pragma once

// The local check of a video chosen for a post, before anything is uploaded:
// its size (at most 50 MiB, not empty), its length (at most 60 s; a video
// whose length cannot be read passes with 0), its display size, and a poster
// JPEG of its first frame (a 16 x 16 dark grey picture when no frame can be
// decoded), written to "moment_video_poster_<µs>.jpg" in the temporary
// folder. The video is probed with FFmpeg's libraries, never played.

#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

struct MomentLocalVideo
{
    QString path;
    QString posterPath;
    qint64 durationMs = 0;
    qint64 width = 0;
    qint64 height = 0;
};

enum class MomentVideoRejected { Empty, Big, Long };

struct MomentVideoInspection
{
    std::optional<MomentLocalVideo> video;
    std::optional<MomentVideoRejected> rejected; // the limits
    QString error;                               // anything else (unreadable, not a video)

    bool ok() const { return video.has_value(); }
};

namespace MomentVideoProbe {

constexpr qint64 kMaxBytes = 50LL * 1024 * 1024;
constexpr qint64 kMaxDurationMs = 60'000;

// Blocking: runs FFmpeg on the calling thread (use inspect() from the UI).
MomentVideoInspection inspectNow(const QString &path);
// inspectNow() on a worker thread.
QCoro::Task<MomentVideoInspection> inspect(QString path);
// The poster used when no frame can be captured: 16 x 16 of (24, 24, 24), JPEG 70.
QByteArray solidPoster();
// Removes, off the calling thread, a poster the probe wrote once its video is
// dropped or its post is done with; any other file is left alone.
void discardPoster(const QString &posterPath);

} // namespace MomentVideoProbe
