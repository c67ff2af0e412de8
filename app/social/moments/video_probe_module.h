#pragma once

// What the video probe module reports of a video file. The module (built in
// video_probe/ around FFmpeg's libraries) is loaded on first use, so that
// FFmpeg and everything it links are not loaded when the program starts.

#include <QByteArray>
#include <QImage>
#include <QtGlobal>

struct ProbedVideo
{
    enum class Status { Ok, CannotOpen, CannotRead, NoVideo };
    Status status = Status::CannotOpen;
    qint64 durationMs = 0; // 0 when the length cannot be read
    qint64 width = 0;      // as displayed: sample aspect and rotation applied
    qint64 height = 0;
    QImage firstFrame;     // null when no frame decodes, or the video is longer than asked
};

// The module's version of this struct and entry; a module that answers
// another number is not used.
inline constexpr int kVideoProbeAbi = 1;
#define QV_VIDEO_PROBE_ABI_ENTRY "qvVideoProbeAbi"
#define QV_VIDEO_PROBE_ENTRY "qvProbeVideo"
using QvVideoProbeAbiEntry = int (*)();
// Reads `file` (a local path in the file system's encoding); decodes the
// first frame only when the video is at most `maxDurationMs` long.
using QvProbeVideoEntry = void (*)(const QByteArray &file, qint64 maxDurationMs, ProbedVideo *out);
