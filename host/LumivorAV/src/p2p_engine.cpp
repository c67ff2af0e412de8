// Engine lifecycle, the network thread, its sockets and the send functions.
#include "p2p_engine.h"
#include "p2p_engine_locked.h"

#include "lav_log.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace lav {
namespace {

// Stands for "not sent yet". A quarter of the minimum keeps now - kNever from overflowing, while
// the difference (about 2.3e18 ms) still exceeds each interval, so the first send is due at once.
constexpr int64_t kNever = INT64_MIN / 4;
constexpr int64_t kLoginIntervalMs = 4000;
constexpr int64_t kHeartBeatIntervalMs = 11000;
constexpr int64_t kVideoRetryMs = 3000;
constexpr int64_t kVideoConnectTimeoutMs = 120000;
// Leaves room for two heartbeat periods (22000 ms) before a quiet relay link is given up.
constexpr int64_t kRelaySilenceMs = 30000;
// A call side that sends no audio (no microphone, muted) still sends a frame
// of encoded silence this often, so the peer's in-call silence limit (10 s at
// least) never ends a call that is up.
constexpr int64_t kMediaKeepAliveMs = 2000;
// Stored in epoll_event.data.u32 in place of the descriptor. An event therefore names a role, and
// the loop must check that the socket of that role is still open.
constexpr uint32_t kTagWake = 0, kTagServer = 1, kTagVideo = 2, kTagAudio = 3;

// Filters destinations before a send: an address not yet known, the wildcard and plain loopback
// are all refused.
bool unusableIp(const std::string &ip)
{
    return ip.empty() || ip == "0.0.0.0" || ip == "127.0.0.1";
}

// Takes dotted IPv4 text only. Host names and an empty string make inet_pton fail, and the result
// is then false.
bool toSockaddr(const std::string &ip, uint16_t port, sockaddr_in &addr)
{
    std::memset(&addr, 0, sizeof addr);
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    return inet_pton(AF_INET, ip.c_str(), &addr.sin_addr) == 1;
}

// Reads the current flags first, so that adding O_NONBLOCK keeps the others.
int SetNonBlock(int fd)
{
    const int flags = fcntl(fd, F_GETFL, 0);
    return flags < 0 ? -1 : fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

// A UDP socket bound to ip:port (any address when ip is empty).
int UDPListen(uint16_t port, const std::string &ip)
{
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    // An address that cannot be parsed fails the call instead of falling back to any address.
    if (!ip.empty() && inet_pton(AF_INET, ip.c_str(), &addr.sin_addr) != 1) {
        close(fd);
        return -1;
    }
    if (bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || SetNonBlock(fd) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

} // namespace

// The clock comes from m_options, since the parameter has already been moved from. Members
// initialise in declaration order, so m_options must stay declared before m_clock.
P2pEngine::P2pEngine(EngineOptions options)
    : m_options(std::move(options))
    , m_clock(m_options.clock ? m_options.clock : std::make_shared<SteadyClock>())
{
}

// Stops and joins the network thread first; destroying a std::thread that is still joinable would
// terminate the process.
P2pEngine::~P2pEngine()
{
    p2pExit();
}

// Stops a previous run, resets the session state and starts the network thread. The sockets are
// not opened here but by the first tick. On failure it only logs and leaves m_running unset, so a
// later p2pExit does nothing.
void P2pEngine::p2pInit(const std::string &srvIp, uint16_t srvPort, uint8_t isTcp, int timeout)
{
    p2pExit();
    lav_log_write("I", "p2pInit start. srvIp:%s, srvPort:%u, isTcp:%u, timeout:%d", srvIp.c_str(), srvPort, isTcp,
                  timeout);
    std::unique_lock lock(m_mutex);
    m_epoll = epoll_create1(EPOLL_CLOEXEC);
    m_wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_epoll < 0 || m_wake < 0) {
        lav_log_write("E", "p2pInit epoll fail");
        closeSocket(m_epoll);
        closeSocket(m_wake);
        return;
    }
    epoll_event ev {};
    ev.events = EPOLLIN;
    ev.data.u32 = kTagWake;
    epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_wake, &ev);
    m_srvSock = m_videoSock = m_audioSock = -1;
    m_isTcp = isTcp;
    // 15 characters hold the longest dotted IPv4 address, 255.255.255.255.
    m_srvIp = srvIp.substr(0, 15);
    m_srvPort = srvPort;
    m_videoIp = m_audioIp = m_srvIp;
    // The relays sit next to the server port until changed: with srvPort 7000, audio uses 7001 and
    // video 7002. The cast wraps at 65536, so the server port must be at most 65533 for both to
    // stay valid.
    m_videoPort = uint16_t(srvPort + 2);
    m_audioPort = uint16_t(srvPort + 1);
    // Makes the first login on each link due as soon as there is an account.
    m_srvLastSend = m_videoLastSend = m_audioLastSend = kNever;
    m_videoConnected = false;
    m_videoState = m_audioState = 0;
    m_videoAttempted = false;
    m_myAccount = 0;
    m_myPassword.clear();
    m_srvState = 0;
    m_myIp.clear();
    m_myPort = 0;
    m_myLocalIp.clear();
    m_myLocalPort = 0;
    m_toAccount = 0;
    clearPeerAddresses();
    m_toState = 0;
    m_chatType = chat::Base;
    m_chatState = 0;
    m_reqType = 0;
    // In seconds, at least 10: a timeout of 3 becomes 10, while 30 stays 30. The tick multiplies
    // it by 1000.
    m_timeout = timeout <= 10 ? 10 : timeout;
    m_lastMediaTime = m_clock->nowMs();
    try {
        // One megabyte for reassembly, and one largest packet each for decoding and for the video
        // stream. Allocating before the thread starts means that it finds the buffers ready.
        m_reassembly.assign(1 << 20, 0);
        m_decode.assign(kMaxPacket, 0);
        m_stream.assign(kMaxPacket, 0);
    } catch (...) {
        lav_log_write("E", "p2pInit malloc fail");
        closeSocket(m_epoll);
        closeSocket(m_wake);
        return;
    }
    resetReassembly();
    // Must be cleared before the thread starts: p2pExit leaves it set, and the loop would end at
    // once.
    m_terminate = false;
    // The thread starts while m_mutex is held. It takes that mutex before its first tick, so it
    // waits until m_running is set and the lock released.
    try {
        m_thread = std::thread([this] { threadMain(); });
    } catch (...) {
        lav_log_write("E", "p2pInit pthread_create p2pThread fail");
        closeSocket(m_epoll);
        closeSocket(m_wake);
        return;
    }
    m_running = true;
    lock.unlock();
    lav_log_write("I", "p2pInit end");
}

// Asks the thread to stop, waits for it and releases the descriptors and buffers. It must not run
// on the network thread, which cannot join itself, nor with m_mutex already held by the caller.
void P2pEngine::p2pExit()
{
    std::unique_lock lock(m_mutex);
    if (!m_running)
        return;
    lav_log_write("I", "p2pExit start");
    m_terminate = true;
    // An eventfd takes an 8-byte count. The write ends epoll_wait right away, so the join need not
    // wait for the tick period to run out.
    const uint64_t one = 1;
    (void)!write(m_wake, &one, sizeof one);
    // The thread needs this mutex for its ticks and its final cleanup; joining with the lock held
    // would deadlock.
    lock.unlock();
    if (m_thread.joinable())
        m_thread.join();
    lock.lock();
    // The thread has normally closed these three already, and closeSocket ignores -1. The sockets
    // go before m_epoll, because closeSocket uses it to unregister them.
    closeSocket(m_srvSock);
    closeSocket(m_videoSock);
    closeSocket(m_audioSock);
    closeSocket(m_epoll);
    closeSocket(m_wake);
    m_reassembly.clear();
    m_reassembly.shrink_to_fit();
    m_decode.clear();
    m_running = false;
    lav_log_write("I", "p2pExit end");
}

// Reads the flag without the mutex. After a p2pExit that stopped the engine, it stays 1 until the
// next p2pInit gets as far as starting its thread.
int P2pEngine::isTerminated() const
{
    return m_terminate.load() ? 1 : 0;
}

void P2pEngine::setEventHandler(EventHandler handler)
{
    std::lock_guard lock(m_mutex);
    m_handler = std::move(handler);
}

// Copies all fields under one lock, so they belong to the same moment. Sockets are reported as
// open or not rather than by descriptor, and the password is left out.
EngineState P2pEngine::state() const
{
    std::lock_guard lock(m_mutex);
    EngineState s;
    s.myAccount = m_myAccount;
    s.srvState = m_srvState;
    s.myIp = m_myIp;
    s.myPort = m_myPort;
    s.myLocalIp = m_myLocalIp;
    s.myLocalPort = m_myLocalPort;
    s.toAccount = m_toAccount;
    s.toIp = m_toIp;
    s.toPort = m_toPort;
    s.toLocalIp = m_toLocalIp;
    s.toLocalPort = m_toLocalPort;
    s.toState = m_toState;
    s.chatState = m_chatState;
    s.chatType = m_chatType;
    s.reqType = m_reqType;
    s.isTcp = m_isTcp;
    s.srvSock = m_srvSock >= 0;
    s.videoSock = m_videoSock >= 0;
    s.videoConnected = m_videoConnected;
    s.videoState = m_videoState;
    s.audioSock = m_audioSock >= 0;
    s.audioState = m_audioState;
    s.terminated = m_terminate.load();
    s.videoPaused = m_videoPaused.load();
    return s;
}

// Only queues the event in m_pending; the handler is not called here, so code that holds the
// engine lock can raise events.
void P2pEngine::raise(int id, int64_t account, std::string data)
{
    m_pending.push_back({id, account, std::move(data)});
}

// Resets the caller's variable to -1, the mark for "not open" that the tick and the send functions
// test, which also makes a second call harmless. The descriptor is unregistered before it is
// closed, except when it is the epoll descriptor itself.
void P2pEngine::closeSocket(int &fd)
{
    if (fd < 0)
        return;
    if (m_epoll >= 0 && fd != m_epoll)
        epoll_ctl(m_epoll, EPOLL_CTL_DEL, fd, nullptr);
    close(fd);
    fd = -1;
}

// --- sockets ------------------------------------------------------------------------

bool P2pEngine::createServerSocketLocked()
{
    // The counter is wider than a port on purpose: a uint16_t could not get past a lastPort of
    // 65535, and the loop would not end.
    for (uint32_t port = m_options.firstPort; port <= m_options.lastPort; ++port) {
        const int fd = UDPListen(uint16_t(port), m_options.bindIp);
        if (fd < 0)
            continue;
        epoll_event ev {};
        ev.events = EPOLLIN;
        ev.data.u32 = kTagServer;
        // A socket that cannot be watched would never be read, so the port is released and the
        // next one tried.
        if (epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &ev) != 0) {
            close(fd);
            continue;
        }
        m_srvSock = fd;
        // Logins and heartbeats carry this port as the local one.
        m_myLocalPort = uint16_t(port);
        return true;
    }
    return false;
}

// Starts a non-blocking TCP connect to the video relay. True means only that it is under way:
// handleVideoWritable later finds out whether it succeeded, and m_videoConnected stays false until
// then.
bool P2pEngine::createVideoSocketLocked()
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    timeval tv {0, 50000};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    sockaddr_in addr {};
    // Port 0 lets the system choose the local port. A bindIp that does not parse skips the bind
    // here, whereas UDPListen fails on it.
    if (!m_options.bindIp.empty() && toSockaddr(m_options.bindIp, 0, addr)
        && bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        close(fd);
        return false;
    }
    // Non-blocking mode must come before connect, which would otherwise hold up the thread and the
    // engine lock until the relay answers. EINPROGRESS is then the usual result.
    if (SetNonBlock(fd) != 0 || !toSockaddr(m_videoIp, m_videoPort, addr)) {
        close(fd);
        return false;
    }
    if (connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 && errno != EINPROGRESS) {
        close(fd);
        return false;
    }
    epoll_event ev {};
    // EPOLLOUT reports the end of the connect attempt; handleVideoWritable drops it afterwards.
    ev.events = EPOLLIN | EPOLLOUT;
    ev.data.u32 = kTagVideo;
    if (epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &ev) != 0) {
        close(fd);
        return false;
    }
    m_videoSock = fd;
    m_videoConnected = false;
    // Bytes left from an earlier connection must not be joined to the new stream, or the framing
    // would start in the middle of a packet.
    m_streamFill = 0;
    return true;
}

bool P2pEngine::createAudioSocketLocked()
{
    // Without a bind address the system assigns the local port at the first send; with one,
    // UDPListen binds to a free port.
    const int fd = m_options.bindIp.empty() ? socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)
                                            : UDPListen(0, m_options.bindIp);
    if (fd < 0)
        return false;
    epoll_event ev {};
    ev.events = EPOLLIN;
    ev.data.u32 = kTagAudio;
    if (SetNonBlock(fd) != 0 || epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &ev) != 0) {
        close(fd);
        return false;
    }
    m_audioSock = fd;
    return true;
}

// --- network thread -------------------------------------------------------------------

void P2pEngine::threadMain()
{
    // Keeps these signals from being handled on this thread, where they would interrupt its system
    // calls.
    sigset_t mask;
    sigemptyset(&mask);
    sigaddset(&mask, SIGINT);
    sigaddset(&mask, SIGPIPE);
    sigaddset(&mask, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &mask, nullptr);
    lav_log_write("I", "p2pThread|enter");
    {
        std::lock_guard lock(m_mutex);
        // Counts relay silence from the thread's start, not from a time left by an earlier run.
        const int64_t start = m_clock->nowMs();
        m_videoLastReceive = m_audioLastReceive = start;
    }
    epoll_event events[64];
    while (!m_terminate) {
        {
            Locked guard(*this);
            tickLocked(m_clock->nowMs());
        }
        const int n = epoll_wait(m_epoll, events, 64, m_options.tickMs);
        for (int i = 0; i < n && !m_terminate; ++i) {
            const uint32_t tag = events[i].data.u32;
            const uint32_t what = events[i].events;
            // p2pExit sets m_terminate before it writes to the eventfd, so the loop condition ends
            // the thread next. The count is not read back because no further wait follows.
            if (tag == kTagWake)
                break;
            Locked guard(*this);
            if (tag == kTagServer && m_srvSock >= 0) {
                // For the UDP sockets readable comes first: the read itself then reports a pending
                // error and decides whether to close.
                if (what & EPOLLIN)
                    handleServerReadable();
                else if (what & (EPOLLERR | EPOLLHUP)) {
                    lav_log_write("I", "p2pThread|srvsock err or hup");
                    closeSocket(m_srvSock);
                }
            } else if (tag == kTagVideo && m_videoSock >= 0) {
                // For the TCP link an error or hang-up comes first and drops the connection
                // without reading on; the tick opens a new one.
                if (what & (EPOLLERR | EPOLLHUP)) {
                    lav_log_write("I", "p2pThread|videosock err or hup");
                    closeSocket(m_videoSock);
                    m_videoConnected = false;
                    continue;
                }
                if ((what & EPOLLOUT) && !m_videoConnected)
                    handleVideoWritable();
                // Tests the socket again because handleVideoWritable may just have closed it.
                if ((what & EPOLLIN) && m_videoSock >= 0)
                    handleVideoReadable();
            } else if (tag == kTagAudio && m_audioSock >= 0) {
                if (what & EPOLLIN)
                    handleAudioReadable();
                else if (what & (EPOLLERR | EPOLLHUP)) {
                    lav_log_write("I", "p2pThread|audiosock err or hup");
                    closeSocket(m_audioSock);
                }
            }
        }
    }
    // Closes the sockets under the lock, so that state() and the send functions see them as gone
    // once the thread ends.
    std::lock_guard lock(m_mutex);
    closeSocket(m_srvSock);
    closeSocket(m_videoSock);
    closeSocket(m_audioSock);
    m_videoConnected = false;
    lav_log_write("I", "p2pThread|exit");
}

// Needs the engine lock. It recreates whatever socket is missing, so closing one elsewhere is
// enough to have it reopened. All steps compare against the same `now`.
void P2pEngine::tickLocked(int64_t now)
{
    // 1. Server socket.
    if (m_srvSock < 0) {
        // A new socket may have another local port, so the login starts over and the call state
        // and peer addresses tied to the old one are dropped.
        m_chatState = 0;
        m_srvState = 0;
        m_srvLastSend = kNever;
        m_myLocalPort = 0;
        m_myIp.clear();
        m_myPort = 0;
        clearPeerAddresses();
        m_toState = 0;
        if (createServerSocketLocked())
            lav_log_write("I", "p2pThread|srvSock create succ");
        else
            lav_log_write("I", "p2pThread|MySrvCreate fail");
    }
    // 2. Video relay.
    if (m_videoSock < 0) {
        // The first attempt goes out at once, later ones at least 3000 ms apart: after an attempt
        // at 10000, the next is due at 13000.
        if (!m_videoAttempted || now - m_videoLastAttempt >= kVideoRetryMs) {
            lav_log_write("I", "p2pThread|video connect start");
            m_videoState = 0;
            m_videoLastSend = kNever;
            m_videoAttempted = true;
            m_videoLastAttempt = now;
            m_videoConnectStart = now;
            if (createVideoSocketLocked()) {
                lav_log_write("I", "p2pThread|videoSock create succ");
                m_videoLastReceive = now;
            } else {
                lav_log_write("I", "p2pThread|MyVideoCreate fail");
            }
        }
    } else if (!m_videoConnected) {
        // The 120000 ms run from the start of the connect and exceed the retry gap, so the next
        // tick tries again straight away.
        if (now - m_videoConnectStart >= kVideoConnectTimeoutMs) {
            lav_log_write("I", "p2pThread|video connect timeout");
            closeSocket(m_videoSock);
            raise(event::VideoRelayTimeout, 0);
        }
    } else if (m_myAccount != 0 && now - m_videoLastReceive > kRelaySilenceMs) {
        // m_videoState may still be 1 here; the reconnect branch sets it to 0, which forces a new
        // relay login.
        lav_log_write("I", "p2pThread|video read timeout");
        closeSocket(m_videoSock);
        m_videoConnected = false;
    }
    // 3. Audio relay.
    if (m_audioSock >= 0) {
        // Ends the whole tick, not just this step: without an account the remaining steps have
        // nothing to send.
        if (m_myAccount == 0)
            return;
        if (now - m_audioLastReceive > kRelaySilenceMs) {
            lav_log_write("I", "p2pThread|audio read timeout");
            closeSocket(m_audioSock);
        }
    } else {
        // Has no retry gap, unlike video: a failed creation is tried again on the next tick.
        m_audioState = 0;
        m_audioLastSend = kNever;
        if (createAudioSocketLocked()) {
            lav_log_write("I", "p2pThread|audioSock create succ");
            m_audioLastReceive = now;
        } else {
            lav_log_write("I", "p2pThread|MyAudioCreate fail");
        }
    }
    // 4. Nothing is sent without an account.
    if (m_myAccount == 0)
        return;
    // 5. Server login and keep-alive.
    if (m_srvSock >= 0) {
        // The server gets a login only in state 0 and a heartbeat only in state 1. The relays
        // below log in again in any state but 1.
        if (m_srvState == 1 && now - m_srvLastSend >= kHeartBeatIntervalMs)
            c2sInnerHeartBeat();
        else if (m_srvState == 0 && now - m_srvLastSend >= kLoginIntervalMs)
            c2sInnerLogin();
    }
    // 6. Relay logins and keep-alives.
    if (m_videoSock >= 0 && m_videoConnected) {
        if (m_videoState == 1 && now - m_videoLastSend >= kHeartBeatIntervalMs)
            videoInnerHeartBeat();
        else if (m_videoState != 1 && now - m_videoLastSend >= kLoginIntervalMs)
            videoInnerLogin();
    }
    if (m_audioSock >= 0) {
        if (m_audioState == 1 && now - m_audioLastSend >= kHeartBeatIntervalMs)
            audioInnerHeartBeat();
        else if (m_audioState != 1 && now - m_audioLastSend >= kLoginIntervalMs)
            audioInnerLogin();
    }
    // 7. Media keep-alive, then call silence.
    if (m_chatState == 1 && m_toAccount != 0 && (m_chatType & chat::Voice)
        && now - m_lastAudioFrameSent >= kMediaKeepAliveMs) {
        m_lastAudioFrameSent = now; // also when it cannot go out: one try per period
        sendSilenceLocked();
    }
    // With a timeout of 10 and the last media at 50000, the call ends at the first tick after
    // 60000.
    if (m_chatState == 1 && m_toAccount != 0 && m_lastMediaTime + int64_t(m_timeout) * 1000 < now) {
        m_lastMediaTime = now;
        // Peer and type are copied before resetPeerSession, because the event raised afterwards
        // must still name the call that ended.
        const int64_t peer = m_toAccount;
        const uint8_t type = m_chatType;
        resetPeerSession("chat-timeout");
        // Video is tested first, so a call with both bits set raises only the video event.
        if (type & chat::Video)
            raise(event::VideoCallEnded, peer);
        else if (type & chat::Voice)
            raise(event::VoiceCallEnded, peer);
    }
}

// Reads one datagram per event. epoll is level-triggered here, so if more are waiting the next
// epoll_wait returns at once.
void P2pEngine::handleServerReadable()
{
    uint8_t buf[kMaxPacket];
    sockaddr_in from {};
    socklen_t fromLen = sizeof from;
    const ssize_t n = recvfrom(m_srvSock, buf, sizeof buf, 0, reinterpret_cast<sockaddr *>(&from), &fromLen);
    if (n < 0) {
        // Interrupted or empty reads are normal and keep the socket; other errors close it, and
        // the next tick opens a new one and logs in again.
        if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
            lav_log_write("I", "p2pThread|srvsock read fail. nread:%d, errno:%d", int(n), errno);
            closeSocket(m_srvSock);
        }
        return;
    }
    char ip[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &from.sin_addr, ip, sizeof ip);
    // Without an account the datagram is dropped, but it had to be read or the socket would stay
    // readable and the loop would spin.
    if (m_myAccount != 0)
        dispatch(Link::Server, buf, size_t(n), ip, ntohs(from.sin_port));
}

void P2pEngine::handleAudioReadable()
{
    uint8_t buf[kMaxPacket];
    sockaddr_in from {};
    socklen_t fromLen = sizeof from;
    const ssize_t n = recvfrom(m_audioSock, buf, sizeof buf, 0, reinterpret_cast<sockaddr *>(&from), &fromLen);
    if (n < 0) {
        if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
            lav_log_write("I", "p2pThread|audiosock read fail. nread:%d, errno:%d", int(n), errno);
            closeSocket(m_audioSock);
        }
        return;
    }
    char ip[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &from.sin_addr, ip, sizeof ip);
    // Only the audio relay speaks on this socket.
    if (ip != m_audioIp || ntohs(from.sin_port) != m_audioPort)
        return;
    // Set only after the sender check, so datagrams from elsewhere do not postpone the silence
    // timeout.
    m_audioLastReceive = m_clock->nowMs();
    if (m_myAccount != 0)
        dispatch(Link::Audio, buf, size_t(n), ip, ntohs(from.sin_port));
}

void P2pEngine::handleVideoWritable()
{
    // Writable means only that the connect attempt is over; SO_ERROR tells success (0) from
    // failure.
    int error = 0;
    socklen_t errLen = sizeof error;
    if (getsockopt(m_videoSock, SOL_SOCKET, SO_ERROR, &error, &errLen) != 0 || error != 0) {
        lav_log_write("I", "p2pThread|videosock err or hup");
        closeSocket(m_videoSock);
        return;
    }
    // An idle TCP socket is almost always writable, so keeping EPOLLOUT would make each epoll_wait
    // return at once.
    epoll_event ev {};
    ev.events = EPOLLIN;
    ev.data.u32 = kTagVideo;
    if (epoll_ctl(m_epoll, EPOLL_CTL_MOD, m_videoSock, &ev) != 0) {
        lav_log_write("I", "p2pThread|video connect success but epoll_ctl fail");
        closeSocket(m_videoSock);
        return;
    }
    lav_log_write("I", "p2pThread|video connect success");
    m_videoConnected = true;
    // Logs in right away instead of waiting for the next tick.
    if (m_myAccount != 0 && m_videoState != 1)
        videoInnerLogin();
    raise(event::VideoRelayConnected, 0);
}

// Cuts the TCP stream into packets. Each begins with a two-byte big-endian length that counts the
// whole packet, itself included. One read may bring several packets or part of one, so the rest
// stays in m_stream for the next call.
void P2pEngine::handleVideoReadable()
{
    // With a full buffer recv would be asked for 0 bytes and return 0, which looks like the relay
    // closing the link.
    if (m_streamFill >= kMaxPacket)
        m_streamFill = 0;
    const ssize_t n = recv(m_videoSock, m_stream.data() + m_streamFill, kMaxPacket - m_streamFill, 0);
    // 0 means that the relay closed the connection; it is handled like a read error.
    if (n <= 0) {
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        lav_log_write("I", "p2pThread|videosock read fail. nread:%d, errno:%d", int(n), n < 0 ? errno : 0);
        closeSocket(m_videoSock);
        m_videoConnected = false;
        return;
    }
    m_videoLastReceive = m_clock->nowMs();
    m_streamFill += size_t(n);
    size_t start = 0;
    while (m_streamFill - start >= 2) {
        // Bytes 01 2C give 0x012C, a packet of 300 bytes.
        const size_t len = size_t(m_stream[start]) << 8 | m_stream[start + 1];
        if (len < kHeaderSize || len > kMaxPacket) {
            // Garbage length: nothing buffered can be framed any more.
            start = m_streamFill = 0;
            return;
        }
        // The packet is incomplete and waits for more data. It will fit, since len is at most
        // kMaxPacket and the rest is moved to the front.
        if (len > m_streamFill - start)
            break;
        if (m_myAccount != 0)
            dispatch(Link::Video, m_stream.data() + start, len, m_videoIp, m_videoPort);
        if (m_videoSock < 0 || m_streamFill == 0)
            return; // the handler closed the link
        start += len;
    }
    if (start > 0) {
        // The ranges can overlap, hence memmove. With 500 bytes filled and one packet of 300
        // handled, the last 200 move to the front and m_streamFill becomes 200.
        std::memmove(m_stream.data(), m_stream.data() + start, m_streamFill - start);
        m_streamFill -= start;
    }
}

// --- sends ------------------------------------------------------------------------------

int P2pEngine::sendData(int kind, int sock, const uint8_t *buf, size_t len, const std::string &ip, uint16_t port)
{
    sockaddr_in addr {};
    if (kind == 0 && !toSockaddr(ip, port, addr))
        return -1;
    size_t sent = 0;
    int blocked = 0;
    while (sent < len) {
        ssize_t n;
        if (kind == 0)
            n = sendto(sock, buf + sent, len - sent, MSG_DONTWAIT | MSG_NOSIGNAL, reinterpret_cast<sockaddr *>(&addr),
                       sizeof addr);
        else
            n = send(sock, buf + sent, len - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n >= 0) {
            sent += size_t(n);
            continue;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            break;
        // Counts blocked tries over the whole call, not in a row. The tenth gives up, so there are
        // at most nine waits: about 9 ms for UDP, 45 ms for the stream. This bounds how long a
        // caller holding the engine lock can be stalled.
        if (++blocked >= 10)
            break;
        if (kind == 0) {
            usleep(1000);
        } else {
            pollfd pfd {sock, POLLOUT, 0};
            const int ready = poll(&pfd, 1, 5);
            if (ready <= 0 || (pfd.revents & (POLLERR | POLLHUP)))
                break;
        }
    }
    return int(sent);
}

// Sends through the one server socket to the server or to another address. The server gets the
// retries of sendData; other destinations get a single try without waiting.
int P2pEngine::mySendToSrv(const uint8_t *buf, size_t len, const std::string &ip, uint16_t port)
{
    if (!buf || len == 0 || m_srvSock < 0 || unusableIp(ip) || port == 0)
        return -1;
    int n;
    if (ip == m_srvIp && port == m_srvPort) {
        // Set before the send and whatever its result, so a failed login or heartbeat waits a full
        // interval. Traffic to other addresses leaves it alone and does not delay the server
        // keep-alive.
        m_srvLastSend = m_clock->nowMs();
        n = sendData(0, m_srvSock, buf, len, ip, port);
    } else {
        sockaddr_in addr {};
        if (!toSockaddr(ip, port, addr))
            return -1;
        n = int(sendto(m_srvSock, buf, len, MSG_DONTWAIT | MSG_NOSIGNAL, reinterpret_cast<sockaddr *>(&addr),
                       sizeof addr));
    }
    if (n != int(len))
        lav_log_write("I", "MySendToSrv|sendto:%d, len:%d, toip:%s, toport:%u", n, int(len), ip.c_str(), port);
    return n;
}

int P2pEngine::mySendToVideo(const uint8_t *buf, size_t len)
{
    if (!buf || len == 0) {
        lav_log_write("I", "MySendToVideo|invalid param");
        return -1;
    }
    if (m_videoSock < 0) {
        lav_log_write("I", "MySendToVideo|videoSock not create");
        return -1;
    }
    if (m_videoPort == 0 || unusableIp(m_videoIp)) {
        lav_log_write("I", "MySendToVideo|invalid videoIp");
        return -1;
    }
    // Any packet to the relay postpones the next heartbeat, not just logins and heartbeats.
    m_videoLastSend = m_clock->nowMs();
    const int n = sendData(1, m_videoSock, buf, len, m_videoIp, m_videoPort);
    if (n != int(len)) {
        lav_log_write("I", "MySendToVideo|sendto:%d, len:%d", n, int(len));
        // With n at 0 nothing reached the stream, so its framing is intact and the link stays up;
        // only this packet is lost.
        if (n > 0) {
            // Part of a packet is on the wire: the stream can no longer be framed.
            closeSocket(m_videoSock);
            m_videoConnected = false;
            m_videoState = 0;
        }
    }
    return n;
}

// Makes one try without waiting: when the socket buffer is full, the packet is dropped rather than
// delayed.
int P2pEngine::mySendToAudio(const uint8_t *buf, size_t len)
{
    if (!buf || len == 0 || m_audioSock < 0 || m_audioPort == 0 || unusableIp(m_audioIp))
        return -1;
    m_audioLastSend = m_clock->nowMs();
    sockaddr_in addr {};
    if (!toSockaddr(m_audioIp, m_audioPort, addr))
        return -1;
    const int n = int(sendto(m_audioSock, buf, len, MSG_DONTWAIT | MSG_NOSIGNAL, reinterpret_cast<sockaddr *>(&addr),
                             sizeof addr));
    if (n != int(len))
        lav_log_write("I", "MySendToAudio|sendto:%d, len:%d", n, int(len));
    return n;
}

// Returns 0 when the whole packet was handed to the socket, -1 when encoding failed and -2 when
// the send failed or was short. 0 does not mean that the server accepted it: while m_srvState
// stays 0, the tick repeats the login every 4000 ms.
int P2pEngine::c2sInnerLogin()
{
    uint8_t buf[kMaxPacket];
    // Goes in as the room in buf and comes back as the encoded length.
    size_t len = sizeof buf;
    if (encodeLogin(nextSeq(), 0, {m_myAccount, m_myPassword, m_myLocalIp, m_myLocalPort}, buf, len) != 0)
        return -1;
    const int ret = mySendToSrv(buf, len, m_srvIp, m_srvPort);
    // The shared login password is a setting; it never goes into the log.
    lav_log_write("I", "c2sInnerLogin|srvIp:%s, srvPort:%u|myAccount:%lld, ret:%d", m_srvIp.c_str(), m_srvPort,
                  static_cast<long long>(m_myAccount), ret);
    return ret == int(len) ? 0 : -2;
}

// Carries the account and local address but no password; the tick sends it only once logged in.
int P2pEngine::c2sInnerHeartBeat()
{
    uint8_t buf[kMaxPacket];
    size_t len = sizeof buf;
    if (encodeHeartBeat(nextSeq(), 0, {m_myAccount, m_myLocalIp, m_myLocalPort}, buf, len) != 0)
        return -1;
    return mySendToSrv(buf, len, m_srvIp, m_srvPort) == int(len) ? 0 : -2;
}

// Sends the same login fields as to the server, but over the TCP link. A partly sent packet makes
// mySendToVideo close that link, and the login is repeated after the reconnect.
int P2pEngine::videoInnerLogin()
{
    uint8_t buf[kMaxPacket];
    size_t len = sizeof buf;
    if (encodeLogin(nextSeq(), 0, {m_myAccount, m_myPassword, m_myLocalIp, m_myLocalPort}, buf, len) != 0)
        return -1;
    const int ret = mySendToVideo(buf, len);
    lav_log_write("I", "videoInnerLogin|videoIp:%s, videoPort:%u|myAccount:%lld, ret:%d", m_videoIp.c_str(),
                  m_videoPort, static_cast<long long>(m_myAccount), ret);
    return ret == int(len) ? 0 : -2;
}

int P2pEngine::videoInnerHeartBeat()
{
    uint8_t buf[kMaxPacket];
    size_t len = sizeof buf;
    if (encodeHeartBeat(nextSeq(), 0, {m_myAccount, m_myLocalIp, m_myLocalPort}, buf, len) != 0)
        return -1;
    return mySendToVideo(buf, len) == int(len) ? 0 : -2;
}

// The audio relay needs a login of its own, tracked in m_audioState apart from the server and
// video logins.
int P2pEngine::audioInnerLogin()
{
    uint8_t buf[kMaxPacket];
    size_t len = sizeof buf;
    if (encodeLogin(nextSeq(), 0, {m_myAccount, m_myPassword, m_myLocalIp, m_myLocalPort}, buf, len) != 0)
        return -1;
    const int ret = mySendToAudio(buf, len);
    lav_log_write("I", "audioInnerLogin|audioIp:%s, audioPort:%u|myAccount:%lld, ret:%d", m_audioIp.c_str(),
                  m_audioPort, static_cast<long long>(m_myAccount), ret);
    return ret == int(len) ? 0 : -2;
}

// Due only after 11000 ms without any audio send, because mySendToAudio moves m_audioLastSend for
// media as well.
int P2pEngine::audioInnerHeartBeat()
{
    uint8_t buf[kMaxPacket];
    size_t len = sizeof buf;
    if (encodeHeartBeat(nextSeq(), 0, {m_myAccount, m_myLocalIp, m_myLocalPort}, buf, len) != 0)
        return -1;
    return mySendToAudio(buf, len) == int(len) ? 0 : -2;
}

} // namespace lav
