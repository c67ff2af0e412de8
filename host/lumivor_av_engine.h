#pragma once

#include "lav_audio_pipeline.h"
#include "lumivor_av_video.h"
#include "serial_queue.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class Engine;
class WindowContext;
struct MethodCall;
class MethodResult;
namespace lav {
class P2pEngine;
}

// The media engine's method channel "com.kw/lumivor_av" on one secondary window:
// turns the call window's fifteen methods into operations of the process-wide
// engine core, runs them in order on one work queue and answers on the UI thread;
// keeps a pending "accept" until the peer's address is known; and forwards the
// core's events, the remote picture size and the microphone level to the window.
//
// The core is one process-wide state: only one call's media run at a time, and the
// bridge that last handled "login" receives the core's events.
//
// UI thread: the channel handler, replies, calls towards the application.
// Work queue: core operations, audio start/stop, the pending accept.
class LumivorAvEngine : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *kChannel = "com.kw/lumivor_av";

    struct Interface
    {
        std::string name;
        bool loopback = false;
        std::string ipv4; // dotted text
    };

    struct Options
    {
        lav::P2pEngine *core = nullptr; // null: the process-wide engine
        std::function<std::unique_ptr<lav::AudioBackend>()> audioBackend; // null: PulseAudio
        lav::LumivorAvVideo::Factories video;                              // empty: V4L2 camera, openh264
        std::function<std::vector<Interface>()> interfaces;                // null: the system's list
        std::function<std::string(const std::string &)> resolve;           // null: IPv4 host look-up
        int acceptFirstPollMs = 120;
        int acceptPollMs = 100;
        int acceptMaxAttempts = 80;
        int coreTimeoutSeconds = 10;
    };

    // Places the channel on a secondary window's engine; the window owns the bridge.
    static void registerWithWindow(WindowContext &window);

    // `engine` may be null (no window: "startVideo" answers "no_engine").
    LumivorAvEngine(Engine *engine, Options options, QObject *parent = nullptr);
    ~LumivorAvEngine() override;

    // The bridge that last handled "login", or null.
    static LumivorAvEngine *current();

    // Configuration rules, pure for tests.
    // The server address the core gets: dotted IPv4 as it is, else the name's first
    // IPv4 address; the fallback when that is empty, not dotted IPv4 or in 198.18.0.0/15.
    static std::string resolveServer(const std::string &host, const std::function<std::string(const std::string &)> &resolve,
                                     const std::string &fallback);
    // The local address the core advertises: the first usable IPv4 of "en0", else of any
    // interface; "127.0.0.1" when none (loopback, 169.254.*, 198.18.* and 198.19.* are not usable).
    static std::string localIpString(const std::vector<Interface> &interfaces);
    static std::vector<Interface> systemInterfaces();
    static std::string lookUpIpv4(const std::string &host);

    lav::P2pEngine &core() const { return *m_core; }

private:
    void handleCall(const MethodCall &call, std::function<void(MethodResult)> reply);
    // Work queue.
    void configureHost(const std::string &host, uint16_t port, const std::string &fallback);
    void beginAccept(int64_t toAccount, int type, std::function<void(MethodResult)> reply);
    void pollPendingAccept(int64_t toAccount, int type, int attempt, uint64_t generation);
    void finishPendingAccept(int code, uint64_t generation);
    void cancelPendingAcceptOnWorkQueue();
    void shutdownOnWorkQueue();
    // Runs `work` on the work queue and answers with its value on the UI thread.
    void runAsync(std::function<MethodResult()> work, std::function<void(MethodResult)> reply);
    // Runs `task` on the UI thread, from any thread. The task waits in m_uiTasks
    // (under a lock of ours) and one queued call per task takes the oldest.
    void postToUi(std::function<void()> task);
    void runOneUiTask();
    void sendToApplication(const QString &method, const QVariantMap &arguments);
    static void eventTrampoline(int eventId, int64_t account);

    std::mutex m_uiTasksMutex; // first: outlives every thread that posts
    std::deque<std::function<void()>> m_uiTasks;
    QPointer<Engine> m_engine;
    Options m_options;
    lav::P2pEngine *m_core;
    std::unique_ptr<lav::SerialQueue> m_workQueue;
    std::unique_ptr<lav::LavAudioPipeline> m_audio;
    std::unique_ptr<lav::LumivorAvVideo> m_video;
    bool m_coreInited = false;      // work queue
    int64_t m_myAccount = 0;        // UI thread
    int m_chatType = 0;             // UI thread
    bool m_acceptPending = false;   // work queue
    uint64_t m_acceptGeneration = 0;
    std::function<void(MethodResult)> m_pendingAcceptResult;
};
