#pragma once

#include "lav_clock.h"
#include "lav_packet.h"
#include "lav_queues.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace lav {

// Engine event ids (the account argument is the peer unless noted).
namespace event {
constexpr int IncomingVideo = 1;
constexpr int IncomingVoice = 2;
constexpr int IncomingFile = 3;
constexpr int CancelledVideo = 4;
constexpr int CancelledVoice = 5;
constexpr int CancelledFile = 6;
constexpr int AcceptedVideo = 7;
constexpr int AcceptedVoice = 8;
constexpr int AcceptedFile = 9;
constexpr int RejectedVideo = 10;
constexpr int RejectedVoice = 11;
constexpr int RejectedFile = 12;
constexpr int PeerPausedVideo = 13;
constexpr int PeerResumedVideo = 14;
constexpr int VideoCallEnded = 15;
constexpr int PeerPausedVoice = 16;
constexpr int PeerResumedVoice = 17;
constexpr int VoiceCallEnded = 18;
constexpr int DirectPath = 20;
constexpr int TextReceived = 22;
constexpr int LoggedIn = 23;           // own account
constexpr int VideoRelayConnected = 24; // account 0
constexpr int SwitchedToVoice = 29;
constexpr int SwitchedToVideo = 30;
constexpr int VideoRelayTimeout = -6;  // account 0
} // namespace event

// Bits of `chatType`.
namespace chat {
constexpr uint8_t Base = 1;
constexpr uint8_t Voice = 2;
constexpr uint8_t Video = 4;
constexpr uint8_t File = 8;
} // namespace chat

// Called on the thread that raises the event, after the engine's lock is released.
// `data` is valid only during the call (text events).
using EventHandler = std::function<void(int eventId, int64_t account, const uint8_t *data, size_t length)>;

struct EngineOptions
{
    std::string bindIp;            // local address of all sockets; "" binds any address
    uint16_t firstPort = 9901;     // the UDP socket takes the first free port of this range
    uint16_t lastPort = 9999;
    std::shared_ptr<Clock> clock;  // null: the steady clock
    int tickMs = 1000;             // longest wait of one network tick (real milliseconds)
};

// A copy of the session and link state (tests, the bridge and the frame sender).
struct EngineState
{
    int64_t myAccount = 0;
    uint8_t srvState = 0;
    std::string myIp, myLocalIp;
    uint16_t myPort = 0, myLocalPort = 0;
    int64_t toAccount = 0;
    std::string toIp, toLocalIp;
    uint16_t toPort = 0, toLocalPort = 0;
    uint8_t toState = 0;
    uint8_t chatState = 0;
    uint8_t chatType = chat::Base;
    uint8_t reqType = 0;
    uint8_t isTcp = 0;
    bool srvSock = false;
    bool videoSock = false;
    bool videoConnected = false;
    uint8_t videoState = 0;
    bool audioSock = false;
    uint8_t audioState = 0;
    bool terminated = false;
    bool videoPaused = false;
};

// The peer-to-peer media engine: one session (own login, at most one peer), one
// network thread over epoll, three sockets (UDP towards the server and the peer,
// UDP to the audio relay, TCP to the video relay).
//
// Operations return 0 on success, -1 when a precondition failed and nothing was
// sent, -2 when a datagram or TCP write was not completed, -3 when media had no
// route. One mutex guards the state for every operation and every received
// packet; events are raised after it is released.
//
// Thread-safe: every public member.
class P2pEngine
{
public:
    explicit P2pEngine(EngineOptions options = {});
    ~P2pEngine();
    P2pEngine(const P2pEngine &) = delete;
    P2pEngine &operator=(const P2pEngine &) = delete;

    // --- lifecycle --------------------------------------------------------------
    void p2pInit(const std::string &srvIp, uint16_t srvPort, uint8_t isTcp, int timeout);
    void p2pExit();
    int isTerminated() const;

    // --- session and call control -------------------------------------------------
    int c2sLogin(int64_t account, const std::string &password);
    int c2sLogout();
    int c2sGetAccount(int64_t toAccount, int type);
    int c2cAccept(int reject, int type);
    int c2cCancelRequest(int64_t from, int64_t to, int type);
    int c2cClose(int64_t from, int64_t to, int type);
    int c2cPeerAddressReady(int64_t account);
    void p2pSetLocalIpAndPort(const std::string &ip);
    void setEventHandler(EventHandler handler);

    // --- media ----------------------------------------------------------------------
    int c2cAudioFrame(const uint8_t *data, size_t len);
    int playAudio(const uint8_t *data, size_t len);
    int c2cVideoFrame(uint64_t frameId, uint16_t packNum, uint16_t packId, uint32_t frameLen, const uint8_t *data,
                      uint16_t packLen, const MediaDescriptor &desc);
    int c2cVideoFrameEx(const uint8_t *data, size_t len, const MediaDescriptor &desc);
    void pauseVideo();
    void resumeVideo();
    bool videoPaused() const { return m_videoPaused.load(); }

    audio_queue &audioQueue() { return m_audioQueue; }
    video_queue &videoQueue() { return m_videoQueue; }

    EngineState state() const;
    int64_t nowMs() const { return m_clock->nowMs(); }
    const EngineOptions &options() const { return m_options; }

private:
    enum class Link { Server, Video, Audio };
    struct PendingEvent
    {
        int id;
        int64_t account;
        std::string data;
    };
    class Locked;

    // network thread
    void threadMain();
    void tickLocked(int64_t now);
    void handleServerReadable();
    void handleVideoReadable();
    void handleVideoWritable();
    void handleAudioReadable();
    void closeSocket(int &fd);
    bool createServerSocketLocked();
    bool createVideoSocketLocked();
    bool createAudioSocketLocked();

    // sends
    int sendData(int kind, int sock, const uint8_t *buf, size_t len, const std::string &ip, uint16_t port);
    int mySendToSrv(const uint8_t *buf, size_t len, const std::string &ip, uint16_t port);
    int mySendToVideo(const uint8_t *buf, size_t len);
    int mySendToAudio(const uint8_t *buf, size_t len);
    uint16_t nextSeq() { return uint16_t(++m_seqCounter); }
    int c2sInnerLogin();
    int c2sInnerHeartBeat();
    int videoInnerLogin();
    int videoInnerHeartBeat();
    int audioInnerLogin();
    int audioInnerHeartBeat();

    // dispatch and handlers (lock held)
    void dispatch(Link link, const uint8_t *data, size_t len, const std::string &fromIp, uint16_t fromPort);
    bool fromServer(const std::string &ip, uint16_t port) const;
    bool fromPeer(const std::string &ip, uint16_t port) const;
    void onC2SLoginRsp(const uint8_t *data, size_t len, const std::string &ip, uint16_t port);
    void onC2SHeartBeatRsp(const uint8_t *data, size_t len, const std::string &ip, uint16_t port);
    void onC2SGetAccountRsp(const uint8_t *data, size_t len, const std::string &ip, uint16_t port);
    void onC2SGetAccountNotify(const uint8_t *data, size_t len, const std::string &ip, uint16_t port);
    void onC2CHole(const uint8_t *data, size_t len, const std::string &ip, uint16_t port, bool rsp);
    void onC2CRequest(const uint8_t *data, size_t len, const std::string &ip, uint16_t port);
    void onC2CRequestRsp(const uint8_t *data, size_t len, const std::string &ip, uint16_t port);
    void onC2CCancelRequest(const uint8_t *data, size_t len, const std::string &ip, uint16_t port);
    void onC2CClose(const uint8_t *data, size_t len, const std::string &ip, uint16_t port);
    void onC2CPauseResumeSwitch(uint16_t command, const uint8_t *data, size_t len, const std::string &ip,
                                uint16_t port);
    void onC2CText(const uint8_t *data, size_t len, const std::string &ip, uint16_t port);
    void onC2CFileBlock(const uint8_t *data, size_t len, const std::string &ip, uint16_t port);
    void onC2CFileBlockRsp(const uint8_t *data, size_t len, const std::string &ip, uint16_t port);
    void onC2CHeartBeat(const uint8_t *data, size_t len, const std::string &ip, uint16_t port, bool rsp);
    void onC2CAudioFrame(const uint8_t *data, size_t len, const std::string &ip, uint16_t port);
    void onC2CVideoFrame(const uint8_t *data, size_t len, const std::string &ip, uint16_t port);
    void onC2CVideoFrameEx(const uint8_t *data, size_t len, const std::string &ip, uint16_t port);
    bool checkPeer(const char *name, int64_t from, int64_t to, const std::string &ip, uint16_t port);

    // session internals (lock held)
    int c2cCloseLocked(int64_t from, int64_t to, int type);
    int c2cInnerHole();
    int c2cInnerRequest();
    int c2cSetIpAndPort(const std::string &ip, uint16_t port);
    void resetPeerSession(const char *reason);
    void resetReassembly();
    void clearPeerAddresses();
    void raise(int id, int64_t account, std::string data = {});
    bool directRoute() const;
    void directTarget(std::string &ip, uint16_t &port) const;
    int playAudioInner(const uint8_t *data, size_t len);
    // One audio frame to the peer; a keep-alive is not counted as sent audio.
    int sendAudioFrameLocked(const uint8_t *data, size_t len, bool keepAlive = false);
    // The keep-alive of a side that captures no audio: a normal frame of
    // encoded silence (peers take only whole 240-byte frames).
    int sendSilenceLocked();
    int pushVideoFrame(const uint8_t *data, size_t len, const MediaDescriptor &desc, int *retry);
    bool shouldLogVideoDetail();

    EngineOptions m_options;
    std::shared_ptr<Clock> m_clock;
    mutable std::mutex m_mutex;
    std::vector<PendingEvent> m_pending; // raised while locked, delivered after
    EventHandler m_handler;

    // links
    int m_epoll = -1;
    int m_wake = -1; // eventfd: prompt exit
    std::thread m_thread;
    int m_srvSock = -1;
    uint8_t m_isTcp = 0;
    std::string m_srvIp;
    uint16_t m_srvPort = 0;
    int64_t m_srvLastSend = 0;
    std::string m_videoIp;
    uint16_t m_videoPort = 0;
    int m_videoSock = -1;
    bool m_videoConnected = false;
    uint8_t m_videoState = 0;
    int64_t m_videoLastSend = 0;
    int64_t m_videoConnectStart = 0;
    int64_t m_videoLastReceive = 0;
    int64_t m_videoLastAttempt = 0;
    bool m_videoAttempted = false;
    std::vector<uint8_t> m_stream; // TCP stream buffer of the video relay
    size_t m_streamFill = 0;
    std::string m_audioIp;
    uint16_t m_audioPort = 0;
    int m_audioSock = -1;
    uint8_t m_audioState = 0;
    int64_t m_audioLastSend = 0;
    int64_t m_audioLastReceive = 0;
    std::atomic<uint64_t> m_seqCounter {0};
    std::atomic<bool> m_terminate {false};
    bool m_running = false;

    // session
    int64_t m_myAccount = 0;
    std::string m_myPassword;
    uint8_t m_srvState = 0;
    std::string m_myIp, m_myLocalIp;
    uint16_t m_myPort = 0, m_myLocalPort = 0;
    int64_t m_toAccount = 0;
    std::string m_toIp, m_toLocalIp;
    uint16_t m_toPort = 0, m_toLocalPort = 0;
    uint8_t m_toState = 0;
    uint8_t m_reqType = 0;
    uint8_t m_chatState = 0;
    uint8_t m_chatType = chat::Base;
    int64_t m_lastMediaTime = 0; // ms
    int64_t m_lastAudioFrameSent = 0; // ms: an audio frame or a keep-alive went to the peer
    int m_timeout = 10;          // seconds
    std::atomic<bool> m_videoPaused {false};

    // file-block sending state (no operation fills it; kept for the peer's replies)
    std::vector<uint8_t> m_fileData;
    std::string m_fileName;
    uint32_t m_fileBlocks = 0;
    uint32_t m_fileBid = 0;

    // media
    audio_queue m_audioQueue;
    video_queue m_videoQueue;
    std::vector<uint8_t> m_decode;     // 8192 bytes: payloads of received media and text
    std::vector<uint8_t> m_reassembly; // 1 MiB
    uint64_t m_frameId = 0;
    uint32_t m_frameLen = 0;
    uint32_t m_videoLen = 0;
    uint16_t m_packNum = 0;
    uint16_t m_got = 0;
    std::array<bool, 749> m_packGot {};
    MediaDescriptor m_frameDesc;
    int64_t m_detailLastLogged = 0;
    bool m_detailLoggedOnce = false;
    int m_detailSkipped = 0;
    uint32_t m_audioSent = 0;
    uint32_t m_audioReceived = 0;
};

} // namespace lav
