#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class VoiceRecorder;
class WindowContext;

// The host side of "com.kw/voice_recorder", on the main window's engine only:
//   "start"          -> null once recording runs; error "voice_start"
//   "stop"           -> {"path", "fileName", "durationMs"}; error "voice_stop"
//   "cancel"         -> null
//   "isRecording"    -> bool
//   "level"          -> double 0..1
//   "decodeAmrToWav" path text -> WAV path; error "voice_decode"
//   any other        -> not implemented
// Errors carry the recorder's message and no details.
class VoiceRecorderHandler : public QObject
{
    Q_OBJECT
public:
    VoiceRecorderHandler(WindowContext &mainWindow, VoiceRecorder &recorder, QObject *parent = nullptr);
    ~VoiceRecorderHandler() override;
    Q_DISABLE_COPY(VoiceRecorderHandler)

    static QString channelName() { return QStringLiteral("com.kw/voice_recorder"); }

private:
    QPointer<WindowContext> m_main;
    QPointer<VoiceRecorder> m_recorder;
};
