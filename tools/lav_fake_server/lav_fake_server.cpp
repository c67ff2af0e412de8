/*
 * Plays the media server for the parties of a call: login and call control over UDP on port p, an
 * audio relay over UDP on p+1 and a video relay over TCP on p+2. One thread, begun by start() and
 * ended by stop(), polls the sockets and hands each packet to the handler of its port. A handler
 * notes who logged in and from where, answers, and passes other packets on to the account they
 * name. Each port keeps its own logins, so a party logs in on each one it uses. The public methods
 * share tables, counters and switches with that thread under m_mutex, which the handlers expect to
 * be held already.
 */
#include "lav_fake_server.h"

#include "lav_api.h"
#include "lav_packet.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <random>
#include <sys/socket.h>
#include <unistd.h>

using namespace lav;

namespace {

// Returns a bound IPv4 socket, already listening if it is a TCP one, or -1 with nothing left open.
int bindSocket(int type, const std::string &ip, uint16_t port)
{
    // Close-on-exec keeps the socket out of child processes such as the parties runDemo starts,
    // which would otherwise hold the port open.
    const int fd = socket(AF_INET, type | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    inet_pton(AF_INET, ip.c_str(), &addr.sin_addr);
    if (bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0
        || (type == SOCK_STREAM && listen(fd, 16) != 0)) {
        close(fd);
        return -1;
    }
    return fd;
}

// Resets the descriptor to -1, so a second call does nothing and fd < 0 can serve as the mark for
// closed.
void closeFd(int &fd)
{
    if (fd >= 0)
        close(fd);
    fd = -1;
}

// `to` of the call-control packets the server passes on; 0 for anything else.
int64_t addressee(const uint8_t *data, size_t len, uint16_t command)
{
    // Reads eight bytes, highest first: six zeros, 0x03 and 0xE9 give 3 * 256 + 233 = 1001. The
    // caller checks the length beforehand.
    auto read64 = [&](size_t at) {
        uint64_t v = 0;
        for (int i = 0; i < 8; ++i)
            v = v << 8 | data[at + i];
        return int64_t(v);
    };
    // The call packets carry `to` at offset 18, the text, file and media packets at 16, hence
    // their minimum of 16 + 8 = 24 bytes. A packet too short for the field gives 0, like a command
    // that is not passed on.
    switch (command) {
    case cmd::Request:
    case cmd::RequestRsp:
    case cmd::CancelRequest:
    case cmd::Close:
    case cmd::Pause:
    case cmd::Resume:
    case cmd::Switch:
        return len >= size::Call ? read64(18) : 0;
    case cmd::Text:
    case cmd::FileBlock:
    case cmd::FileBlockRsp:
    case cmd::AudioFrame:
    case cmd::VideoFrame:
    case cmd::VideoFrameEx:
        return len >= 24 ? read64(16) : 0;
    default:
        return 0;
    }
}

} // namespace

LavFakeServer::LavFakeServer() : LavFakeServer(Options {}) {}

LavFakeServer::LavFakeServer(Options options) : m_options(std::move(options)) {}

LavFakeServer::~LavFakeServer()
{
    // The thread has to be joined before its std::thread is destroyed, or the program would be
    // terminated.
    stop();
}

// Looks for three free ports in a row, then starts the thread. Returns false if no ports were
// found or the wake pipe could not be made.
bool LavFakeServer::start()
{
    std::mt19937 rng(std::random_device {}());
    for (int attempt = 0; attempt < 200; ++attempt) {
        // A random base lies between 20000 and 59999, so base + 2 still fits in 16 bits.
        const uint16_t p = m_options.port ? m_options.port : uint16_t(20000 + rng() % 40000);
        m_server = bindSocket(SOCK_DGRAM, m_options.ip, p);
        m_audio = bindSocket(SOCK_DGRAM, m_options.ip, uint16_t(p + 1));
        m_video = bindSocket(SOCK_STREAM, m_options.ip, uint16_t(p + 2));
        if (m_server >= 0 && m_audio >= 0 && m_video >= 0) {
            m_port = p;
            break;
        }
        // One taken port spoils the whole group, so all three are released before another base is
        // tried. A fixed port would only fail the same way again, so it gives up at once.
        closeFd(m_server);
        closeFd(m_audio);
        closeFd(m_video);
        if (m_options.port)
            return false;
    }
    if (m_port == 0 || pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    // Cleared before the thread exists, since run() tests it first and a former stop() leaves it
    // set.
    m_stop = false;
    m_thread = std::thread([this] { run(); });
    return true;
}

// Does nothing if the thread was not started or has already been stopped.
void LavFakeServer::stop()
{
    if (!m_thread.joinable())
        return;
    // The flag is set first, then the byte in the pipe wakes poll at once instead of after up to
    // 200 ms. The descriptors are closed only after the join, so the thread can't poll a closed or
    // reused one.
    m_stop = true;
    (void)!write(m_wake[1], "x", 1);
    m_thread.join();
    closeFd(m_server);
    closeFd(m_audio);
    closeFd(m_video);
    closeFd(m_wake[0]);
    closeFd(m_wake[1]);
    for (auto &c : m_videoClients)
        closeFd(c.fd);
    m_videoClients.clear();
}

void LavFakeServer::run()
{
    uint8_t buf[kMaxPacket];
    while (!m_stop) {
        // The order is fixed, as the code below goes by index: 0 wake pipe, 1 server, 2 audio, 3
        // video listener, from 4 on the video clients. The list is rebuilt each round because
        // clients come and go.
        std::vector<pollfd> fds = {{m_wake[0], POLLIN, 0}, {m_server, POLLIN, 0}, {m_audio, POLLIN, 0},
                                   {m_video, POLLIN, 0}};
        {
            std::lock_guard lock(m_mutex);
            for (const auto &c : m_videoClients)
                fds.push_back({c.fd, POLLIN, 0});
        }
        // A timeout or an interrupted call just starts the next round, where m_stop is tested
        // again.
        if (poll(fds.data(), fds.size(), 200) <= 0)
            continue;
        if (fds[0].revents)
            break;
        // Takes at most one datagram per socket and round; poll reports a socket again while more
        // are waiting, so neither port starves the other.
        for (int i = 1; i <= 2; ++i) {
            if (!(fds[i].revents & POLLIN))
                continue;
            sockaddr_in from {};
            socklen_t fromLen = sizeof from;
            const ssize_t n = recvfrom(fds[i].fd, buf, sizeof buf, MSG_DONTWAIT, reinterpret_cast<sockaddr *>(&from),
                                       &fromLen);
            if (n <= 0)
                continue;
            char ip[INET_ADDRSTRLEN] = {};
            inet_ntop(AF_INET, &from.sin_addr, ip, sizeof ip);
            std::lock_guard lock(m_mutex);
            if (i == 1)
                onServerPacket(buf, size_t(n), ip, ntohs(from.sin_port));
            else
                onAudioPacket(buf, size_t(n), ip, ntohs(from.sin_port));
        }
        if (fds[3].revents & POLLIN) {
            const int fd = accept4(m_video, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                std::lock_guard lock(m_mutex);
                // Account 0 marks a connection that is not logged in yet. It has no entry in this
                // round's `fds`, so it is first read in the next round.
                m_videoClients.push_back({fd, {}, 0});
                ++m_videoConnections;
            }
        }
        std::lock_guard lock(m_mutex);
        for (size_t i = 4; i < fds.size(); ++i) {
            // Tests for any event, not just POLLIN, so that a hang-up or error also reaches recv,
            // which then closes the client.
            if (!fds[i].revents)
                continue;
            for (auto &c : m_videoClients)
                if (c.fd == fds[i].fd)
                    readVideoClient(c);
        }
        // Clients are removed only here. While one is being read, references into the vector are
        // in use and onVideoPacket walks it, so a closed client is merely marked by fd -1 until
        // then.
        std::erase_if(m_videoClients, [](const VideoClient &c) { return c.fd < 0; });
    }
}

bool LavFakeServer::passwordOk(const std::string &password) const
{
    // With no password in the options the server expects the default one, which runParty logs in
    // with.
    return password == (m_options.password.empty() ? std::string(kDefaultLoginPassword) : m_options.password);
}

// `fd` decides which port the packet comes from, so an answer goes out through the socket that was
// asked. A datagram that can't be sent at once is dropped, like one lost on the way.
void LavFakeServer::sendUdp(int fd, const uint8_t *data, size_t len, const std::string &ip, uint16_t port)
{
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    inet_pton(AF_INET, ip.c_str(), &addr.sin_addr);
    sendto(fd, data, len, MSG_DONTWAIT, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
}

void LavFakeServer::sendTcp(int fd, const uint8_t *data, size_t len)
{
    size_t sent = 0;
    while (sent < len) {
        // send may take only part of the data: if 1000 of 1300 bytes go out, the next turn sends
        // the other 300. MSG_NOSIGNAL turns a vanished peer into an error return instead of a
        // signal that would end the process.
        const ssize_t n = send(fd, data + sent, len - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += size_t(n);
    }
}

void LavFakeServer::onServerPacket(const uint8_t *data, size_t len, const std::string &ip, uint16_t port)
{
    PacketHeader h;
    if (decodeHeader({data, len}, h) != 0)
        return;
    // Counted before the body is decoded, so receivedCount includes logins that are then refused.
    ++m_serverCounts[h.cmd];
    uint8_t out[kMaxPacket];
    size_t outLen = sizeof out;
    // Builds a login or heartbeat answer with the account's addresses. While m_status4 is above 0
    // each answer uses one up and says not logged in: after answerStatus4(2) the next two do, the
    // third is normal. The account stays in the table meanwhile.
    auto answer = [&](uint16_t command, int64_t account, const Address &a) {
        AddressRspBody rsp {{account, a.ip, a.port, a.localIp, a.localPort}};
        uint16_t status = 0;
        if (m_status4 > 0) {
            --m_status4;
            status = kStatusNotLoggedIn;
        }
        const int ret = command == cmd::LoginRsp ? encodeLoginRsp(++m_seq, status, rsp, out, outLen)
                                                 : encodeHeartBeatRsp(++m_seq, status, rsp, out, outLen);
        if (ret == 0)
            sendUdp(m_server, out, outLen, ip, port);
    };
    if (h.cmd == cmd::Login) {
        LoginBody b;
        // A malformed login or wrong password gets no answer, so the client sees only silence.
        if (decodeLogin({data, len}, h, b) != 0 || !passwordOk(b.password))
            return;
        Address a {ip, port, b.localIp, b.localPort};
        m_accounts[b.account] = a;
        answer(cmd::LoginRsp, b.account, a);
    } else if (h.cmd == cmd::HeartBeat) {
        HeartBeatBody b;
        if (decodeHeartBeat({data, len}, h, b) != 0)
            return;
        auto it = m_accounts.find(b.account);
        if (it == m_accounts.end()) {
            // Not logged in here: say so.
            uint8_t bare[size::AddressRsp] = {};
            size_t bareLen = sizeof bare;
            // Encoded here rather than through answer(), so a genuine not-logged-in reply doesn't
            // use up one of the forced ones.
            if (encodeHeartBeatRsp(++m_seq, kStatusNotLoggedIn, {{b.account, ip, port, b.localIp, b.localPort}}, bare,
                                   bareLen)
                == 0)
                sendUdp(m_server, bare, bareLen, ip, port);
            return;
        }
        // Each heartbeat renews the address, so packets still reach a party whose port has changed
        // since login.
        it->second = {ip, port, b.localIp, b.localPort};
        answer(cmd::HeartBeatRsp, b.account, it->second);
    } else if (h.cmd == cmd::Logout) {
        LogoutBody b;
        if (decodeLogout({data, len}, h, b) == 0)
            m_accounts.erase(b.account);
    } else if (h.cmd == cmd::C2SHole) {
        C2SHoleBody b;
        if (decodeC2SHole({data, len}, h, b) != 0)
            return;
        // Both accounts must be logged in here; otherwise neither side hears anything.
        auto asker = m_accounts.find(b.account);
        auto target = m_accounts.find(b.toAccount);
        if (asker == m_accounts.end() || target == m_accounts.end())
            return;
        asker->second = {ip, port, b.localIp, b.localPort};
        const Address &a = asker->second;
        const Address &t = target->second;
        HoleLookupBody body {{b.account, a.ip, a.port, a.localIp, a.localPort},
                             {b.toAccount, t.ip, t.port, t.localIp, t.localPort}};
        // The asker's reply repeats the sequence number of its request, while the notice to the
        // target, which asked nothing, takes a new one. Both carry the same pair of addresses, so
        // each side learns where the other is.
        if (encodeC2SHoleRsp(h.seq, 0, body, out, outLen) == 0)
            sendUdp(m_server, out, outLen, a.ip, a.port);
        // The encoder takes the buffer's size in outLen and leaves the packet's length there, so
        // it is reset before the second use.
        outLen = sizeof out;
        if (encodeC2SHoleNotify(++m_seq, 0, body, out, outLen) == 0)
            sendUdp(m_server, out, outLen, t.ip, t.port);
    } else if (const int64_t to = addressee(data, len, h.cmd); to != 0) {
        if (h.cmd == cmd::AudioFrame || h.cmd == cmd::VideoFrame || h.cmd == cmd::VideoFrameEx)
            return; // media never travel through the server port
        // Passed on byte for byte; a packet for an account that is not logged in is dropped.
        auto it = m_accounts.find(to);
        if (it != m_accounts.end())
            sendUdp(m_server, data, len, it->second.ip, it->second.port);
    }
}

void LavFakeServer::onAudioPacket(const uint8_t *data, size_t len, const std::string &ip, uint16_t port)
{
    PacketHeader h;
    if (decodeHeader({data, len}, h) != 0)
        return;
    ++m_audioCounts[h.cmd];
    if (h.cmd == cmd::AudioFrame) {
        // A keep-alive is a frame of exactly this length whose 240 payload bytes are all zero.
        // Shorter frames are counted separately, and all others count as media.
        constexpr size_t kWhole = size::AudioFrame + 240;
        if (len < kWhole)
            ++m_audioShortFrames;
        else if (len == kWhole && std::all_of(data + size::AudioFrame, data + kWhole, [](uint8_t b) { return b == 0; }))
            ++m_audioKeepAlives;
    }
    // Comes after the counting, so a test can still see what arrives while the relay says nothing.
    if (m_relaysSilent)
        return;
    uint8_t out[kMaxPacket];
    size_t outLen = sizeof out;
    if (h.cmd == cmd::Login) {
        LoginBody b;
        if (decodeLogin({data, len}, h, b) != 0 || !passwordOk(b.password))
            return;
        // Kept apart from m_accounts, because audio may come from another port than call control.
        m_audioAccounts[b.account] = {ip, port, b.localIp, b.localPort};
        if (encodeLoginRsp(++m_seq, 0, {{b.account, ip, port, b.localIp, b.localPort}}, out, outLen) == 0)
            sendUdp(m_audio, out, outLen, ip, port);
    } else if (h.cmd == cmd::HeartBeat) {
        HeartBeatBody b;
        // Answers any well-formed heartbeat, without looking up the account or renewing its
        // address as the server port does.
        if (decodeHeartBeat({data, len}, h, b) == 0
            && encodeHeartBeatRsp(++m_seq, 0, {{b.account, ip, port, b.localIp, b.localPort}}, out, outLen) == 0)
            sendUdp(m_audio, out, outLen, ip, port);
    } else if (h.cmd == cmd::Logout) {
        LogoutBody b;
        if (decodeLogout({data, len}, h, b) == 0)
            m_audioAccounts.erase(b.account);
    } else if (h.cmd == cmd::AudioFrame && !m_relayMediaBlocked) {
        auto it = m_audioAccounts.find(addressee(data, len, h.cmd));
        if (it != m_audioAccounts.end())
            sendUdp(m_audio, data, len, it->second.ip, it->second.port);
    }
}

// TCP delivers a stream without packet borders, so bytes gather in client.buffer and whole packets
// are cut from its front. An incomplete one waits there for the next call.
void LavFakeServer::readVideoClient(VideoClient &client)
{
    uint8_t buf[kMaxPacket];
    const ssize_t n = recv(client.fd, buf, sizeof buf, MSG_DONTWAIT);
    // 0 means the peer closed the connection. EAGAIN and EINTR only mean that there is nothing to
    // read now.
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
        closeFd(client.fd);
        return;
    }
    if (n < 0)
        return;
    client.buffer.insert(client.buffer.end(), buf, buf + n);
    size_t start = 0;
    while (client.buffer.size() - start >= kHeaderSize) {
        // The first two bytes give the length of the whole packet, header included, high byte
        // first: 0x05 0x14 is 5 * 256 + 20 = 1300.
        const size_t len = size_t(client.buffer[start]) << 8 | client.buffer[start + 1];
        // After an impossible length the next packet's start can't be found, so the connection is
        // dropped. The upper limit also keeps a client from making the buffer wait for more than
        // kMaxPacket bytes.
        if (len < kHeaderSize || len > kMaxPacket) {
            closeFd(client.fd);
            return;
        }
        // With 1300 bytes announced and 900 here, the loop ends and the 900 stay for the next
        // call.
        if (client.buffer.size() - start < len)
            break;
        onVideoPacket(client, client.buffer.data() + start, len);
        start += len;
    }
    // Removes all handled packets in one go, after the loop, because onVideoPacket gets pointers
    // into this buffer.
    client.buffer.erase(client.buffer.begin(), client.buffer.begin() + long(start));
}

void LavFakeServer::onVideoPacket(VideoClient &client, const uint8_t *data, size_t len)
{
    PacketHeader h;
    decodeHeader({data, len}, h);
    ++m_videoCounts[h.cmd];
    if (m_relaysSilent)
        return;
    uint8_t out[kMaxPacket];
    size_t outLen = sizeof out;
    if (h.cmd == cmd::Login) {
        LoginBody b;
        if (decodeLogin({data, len}, h, b) != 0 || !passwordOk(b.password))
            return;
        client.account = b.account;
        // The login is tied to this connection, so the answer goes back over it and the public
        // address is left empty with port 0.
        if (encodeLoginRsp(++m_seq, 0, {{b.account, "", 0, b.localIp, b.localPort}}, out, outLen) == 0)
            sendTcp(client.fd, out, outLen);
    } else if (h.cmd == cmd::HeartBeat) {
        HeartBeatBody b;
        if (decodeHeartBeat({data, len}, h, b) == 0
            && encodeHeartBeatRsp(++m_seq, 0, {{b.account, "", 0, b.localIp, b.localPort}}, out, outLen) == 0)
            sendTcp(client.fd, out, outLen);
    } else if (h.cmd == cmd::Logout) {
        // Only the login ends; the connection stays open and can log in again.
        client.account = 0;
    } else if ((h.cmd == cmd::VideoFrame || h.cmd == cmd::VideoFrameEx) && !m_relayMediaBlocked) {
        const int64_t to = addressee(data, len, h.cmd);
        // Sends to every open connection logged in as `to`. The test against 0 matters because
        // connections without a login have account 0 and would otherwise match a packet without an
        // addressee.
        for (auto &other : m_videoClients)
            if (other.fd >= 0 && other.account == to && to != 0)
                sendTcp(other.fd, data, len);
    }
}

// Sets the number of forced answers anew rather than adding to it. It affects only the server
// port, not the relays.
void LavFakeServer::answerStatus4(int times)
{
    std::lock_guard lock(m_mutex);
    m_status4 = times;
}

// Silences both relays, logins and heartbeats included, while they go on counting; the server port
// answers as before.
void LavFakeServer::setRelaysSilent(bool silent)
{
    std::lock_guard lock(m_mutex);
    m_relaysSilent = silent;
}

// Stops only the forwarding of audio and video frames; relay logins and heartbeats are still
// answered.
void LavFakeServer::setRelayMediaBlocked(bool blocked)
{
    std::lock_guard lock(m_mutex);
    m_relayMediaBlocked = blocked;
}

// Sends a ready-made packet from the server port as if the server had produced it. True means the
// account was logged in, not that the packet arrived.
bool LavFakeServer::sendToAccount(int64_t account, const std::vector<uint8_t> &packet)
{
    std::lock_guard lock(m_mutex);
    auto it = m_accounts.find(account);
    if (it == m_accounts.end())
        return false;
    sendUdp(m_server, packet.data(), packet.size(), it->second.ip, it->second.port);
    return true;
}

int LavFakeServer::receivedCount(uint16_t command) const
{
    std::lock_guard lock(m_mutex);
    // Looks the command up without adding an entry; one that has not been seen counts as 0.
    auto it = m_serverCounts.find(command);
    return it == m_serverCounts.end() ? 0 : it->second;
}

int LavFakeServer::audioRelayCount(uint16_t command) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_audioCounts.find(command);
    return it == m_audioCounts.end() ? 0 : it->second;
}

int LavFakeServer::audioRelayShortFrames() const
{
    std::lock_guard lock(m_mutex);
    return m_audioShortFrames;
}

int LavFakeServer::audioRelayKeepAlives() const
{
    std::lock_guard lock(m_mutex);
    return m_audioKeepAlives;
}

int LavFakeServer::audioRelayMediaFrames() const
{
    std::lock_guard lock(m_mutex);
    auto it = m_audioCounts.find(cmd::AudioFrame);
    // Of 50 audio frames with 20 keep-alives, 30 are media. Short frames are part of that number.
    return (it == m_audioCounts.end() ? 0 : it->second) - m_audioKeepAlives;
}

int LavFakeServer::videoRelayCount(uint16_t command) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_videoCounts.find(command);
    return it == m_videoCounts.end() ? 0 : it->second;
}

// Counts all connections accepted so far and does not fall when one closes, so a reconnect shows
// as an increase.
int LavFakeServer::videoRelayConnections() const
{
    std::lock_guard lock(m_mutex);
    return m_videoConnections;
}

bool LavFakeServer::loggedIn(int64_t account) const
{
    std::lock_guard lock(m_mutex);
    return m_accounts.count(account) > 0;
}

// An audio login lasts until the account logs out, as UDP has no connection whose end could be
// noticed.
bool LavFakeServer::audioRelayLoggedIn(int64_t account) const
{
    std::lock_guard lock(m_mutex);
    return m_audioAccounts.count(account) > 0;
}

bool LavFakeServer::videoRelayLoggedIn(int64_t account) const
{
    std::lock_guard lock(m_mutex);
    // A video login, by contrast, lasts only as long as its connection.
    for (const auto &c : m_videoClients)
        if (c.fd >= 0 && c.account == account)
            return true;
    return false;
}

bool LavFakeServer::address(int64_t account, Address &out) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_accounts.find(account);
    if (it == m_accounts.end())
        return false;
    // Copied under the lock, so the caller can use it after the table changes; on false `out` is
    // left as it was.
    out = it->second;
    return true;
}
