#pragma once

// The call window's client of the native media engine over the method channel
// "com.kw/lumivor_av" of its window's engine. Channel failures become integer
// results: a missing handler or no answer within timeoutMs gives -1, true 0 and
// false -1, so 0 means success for every call-control step. Only the host's
// error answers ("mic_denied", "audio_start", ...) and every failure of
// startVideo come back as an error.
//
// One per call window (the main window has no engine channel: every call gives
// -1 there). What the host reports back (events, the remote picture size, the
// microphone level) arrives as signals once ensureHandler() has run; host calls
// made before that are lost.
//
// UI thread only.

#include "app/call/call_clock.h"

#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <qcoro/qcorotask.h>

#include <optional>

class Engine;
struct MethodCall;
class MethodResult;

// One report of the engine: an event id of the engine's table (23 logged in,
// 7/8 accepted, 10/11 rejected, 4/5 cancelled, 15/18 ended, ...) and the account.
struct LavEvent
{
    int eventId = 0;
    std::optional<qint64> fromAccount;
};

struct LavError
{
    QString code;
    QString message;
};

// The answer of an integer operation: the code, or the host's error.
struct LavReply
{
    int code = -1;
    std::optional<LavError> error;
    bool isZero() const { return !error && code == 0; }
};

struct LavVideoReply
{
    qint64 remoteTextureId = -1;
    qint64 localTextureId = -1;
    std::optional<LavError> error;
};

class LumivorAv : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *kChannel = "com.kw/lumivor_av";
    static constexpr int kPort = 10000;
    // Call types of the engine.
    static constexpr int kVoice = 1;
    static constexpr int kVideo = 2;

    // `engine` may be null (no engine: every call finds no handler).
    LumivorAv(Engine *engine, CallClock &clock, QObject *parent = nullptr);
    ~LumivorAv() override;

    // The media server's port that configure() sends (the engine's port unless a
    // deployment names another).
    int port = kPort;
    int timeoutMs = 8000;

    QCoro::Task<LavReply> configure(QString host);
    QCoro::Task<LavReply> login(QString account);
    QCoro::Task<LavReply> request(QString toAccount, int type);
    QCoro::Task<LavReply> accept(QString toAccount, int type);
    QCoro::Task<LavReply> reject(QString toAccount, int type);
    QCoro::Task<LavReply> cancel(QString toAccount, int type);
    QCoro::Task<LavReply> close(QString toAccount, int type);
    QCoro::Task<LavReply> startAudio();
    QCoro::Task<LavReply> stopAudio();
    QCoro::Task<LavReply> setMuted(bool muted);
    QCoro::Task<LavReply> setCameraOff(bool off);
    QCoro::Task<LavReply> stopVideo();
    QCoro::Task<LavReply> shutdown();
    QCoro::Task<LavVideoReply> startVideo();

    // Installs the handler of the host's calls (once).
    void ensureHandler();

    // The answer mapping of integer operations (an integer as it is, true 0,
    // false -1, anything else 0).
    static int mapValue(const QVariant &value);

signals:
    void event(const LavEvent &event);
    void videoSize(int width, int height);
    void audioLevel(double level);

private:
    // The answer of `method`, or none when none came within timeoutMs.
    QCoro::Task<std::optional<MethodResult>> invoke(QString method, QVariant arguments);
    QCoro::Task<LavReply> intCall(QString method, QVariant arguments = {});
    void onHostCall(const MethodCall &call);

    QPointer<Engine> m_engine;
    CallClock &m_clock;
    bool m_handlerInstalled = false;
};

Q_DECLARE_METATYPE(LavEvent)
