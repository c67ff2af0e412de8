#pragma once

#include "platform/engine.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

// A finished recording as the host reports it.
struct VoiceRecordResult
{
    QString path;     // full path of the AMR file; empty when the host gave none
    QString fileName; // "<ms>_<md5>.amr"; empty when the host gave none
    int durationMs = 0;
};

// The application's side of the host's voice recorder ("com.kw/voice_recorder"),
// which only the main window's engine carries. Every operation reaches the
// main window of the process's window manager; without one, the call fails as
// a missing channel.
class VoiceRecorderChannel
{
public:
    static QString channelName() { return QStringLiteral("com.kw/voice_recorder"); }

    // What the host answered other than success (an error with its code and
    // message, not implemented, or no channel); none on success.
    using Failure = std::optional<MethodResult>;
    template<class T>
    struct Reply
    {
        T value{};
        Failure failure;
        bool ok() const { return !failure; }
    };

    static QCoro::Task<Failure> start();
    // Path and file name as text ("" when missing or not text), durationMs a
    // number truncated to an int (0 when missing).
    static QCoro::Task<Reply<VoiceRecordResult>> stop();
    // 0.0 when the host answers none.
    static QCoro::Task<Reply<double>> level();
    static QCoro::Task<Failure> cancel();
    // The WAV file's path; "" when the host answers none.
    static QCoro::Task<Reply<QString>> decodeAmrToWav(QString path);

    // How a failure reads in a log line: "<code>: <message>".
    static QString describe(const MethodResult &failure);

    // Reading of the host's answers (also used by tests).
    static VoiceRecordResult readRecordResult(const QVariant &value);
    static double readLevel(const QVariant &value);

    VoiceRecorderChannel() = delete;

private:
    static QCoro::Task<MethodResult> call(QString method, QVariant arguments = {});
};
