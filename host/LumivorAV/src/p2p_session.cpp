// Session, call control, dispatch and events.
#include "p2p_engine.h"
#include "p2p_engine_locked.h"

#include "lav_log.h"

#include <unistd.h>

namespace lav {
namespace {

using ll = long long;

bool isSet(const std::string &ip)
{
    return !ip.empty();
}

} // namespace

// --- dispatch ----------------------------------------------------------------------------

bool P2pEngine::fromServer(const std::string &ip, uint16_t port) const
{
    // Addresses are compared as text, so m_srvIp must be held in the same written form in which
    // the socket code reports a sender.
    return ip == m_srvIp && port == m_srvPort;
}

// Accepts either of the two address pairs recorded for the current peer, the public one or the
// local one, because the peer may be reached by either path.
bool P2pEngine::fromPeer(const std::string &ip, uint16_t port) const
{
    // Without a current peer nothing matches, whatever is left in the address fields.
    if (m_toAccount == 0)
        return false;
    // The port != 0 tests keep a cleared pair, which is an empty string and port 0, from ever
    // matching.
    return (port != 0 && port == m_toPort && ip == m_toIp) || (port != 0 && port == m_toLocalPort && ip == m_toLocalIp);
}

// Common entry for packets of the three links. The order matters: the header is decoded, the
// sender's address is checked on the server link, a lost login is repaired, and only then is the
// packet routed by link and command. The handlers decode the whole packet again from data and len,
// so they do not depend on the header read here.
void P2pEngine::dispatch(Link link, const uint8_t *data, size_t len, const std::string &ip, uint16_t port)
{
    PacketHeader h;
    if (decodeHeader({data, len}, h) != 0)
        return;
    if (link == Link::Server) {
        const bool serverClass = (h.cmd >> 8) == 0x10;
        // The server socket also carries the direct traffic of the peer, since c2cInnerHole sends
        // from it. This flag chooses which address check applies. A Hole from an address that no
        // look-up has recorded is therefore dropped here and never reaches onC2CHole.
        const bool peerLink = h.cmd == cmd::Hole || h.cmd == cmd::HoleRsp || h.cmd == cmd::C2CHeartBeat
                              || h.cmd == cmd::C2CHeartBeatRsp || h.cmd == cmd::VideoFrame
                              || h.cmd == cmd::VideoFrameEx || h.cmd == cmd::AudioFrame;
        // Server replies and the call control it passes on come from the server's address;
        // hole punching and media only from the addresses recorded for the current peer.
        if (peerLink ? !fromPeer(ip, port) : !fromServer(ip, port)) {
            (void)serverClass;
            return;
        }
    }
    // A status of kStatusNotLoggedIn or a command of 0 is taken as notice that the login on this
    // link is gone. The state of that link alone is set back to 0 and its login is sent again; the
    // packet itself is not handled further.
    if (h.status == kStatusNotLoggedIn || h.cmd == 0) {
        const char *name = link == Link::Server ? "p2p_proc_data" : link == Link::Video ? "video_proc_data"
                                                                                         : "audio_proc_data";
        lav_log_write("I", "%s|ip:%s, port:%u, cmd:%u, status:%u, len:%u|not login", name, ip.c_str(), port, h.cmd,
                      h.status, h.len);
        if (link == Link::Server) {
            m_srvState = 0;
            c2sInnerLogin();
        } else if (link == Link::Video) {
            m_videoState = 0;
            videoInnerLogin();
        } else {
            m_audioState = 0;
            audioInnerLogin();
        }
        return;
    }
    // The video link accepts frames and login replies and ignores other commands. A LoginRsp here
    // only sets the state of the link; the LoggedIn event belongs to the server link.
    if (link == Link::Video) {
        if (h.cmd == cmd::VideoFrame)
            onC2CVideoFrame(data, len, ip, port);
        else if (h.cmd == cmd::VideoFrameEx)
            onC2CVideoFrameEx(data, len, ip, port);
        else if (h.cmd == cmd::LoginRsp)
            m_videoState = 1;
        return;
    }
    // Same scheme as for video: audio frames and login replies, and the rest is ignored.
    if (link == Link::Audio) {
        if (h.cmd == cmd::AudioFrame)
            onC2CAudioFrame(data, len, ip, port);
        else if (h.cmd == cmd::LoginRsp)
            m_audioState = 1;
        return;
    }
    // The server link handles replies of the server, call control it passes on and direct packets
    // of the peer. Where a request and its reply share one handler, as for Hole and C2CHeartBeat,
    // the last argument is true for the reply. Unknown commands are ignored.
    switch (h.cmd) {
    case cmd::HeartBeatRsp: onC2SHeartBeatRsp(data, len, ip, port); break;
    case cmd::LoginRsp: onC2SLoginRsp(data, len, ip, port); break;
    case cmd::C2SHoleRsp: onC2SGetAccountRsp(data, len, ip, port); break;
    case cmd::C2SHoleNotify: onC2SGetAccountNotify(data, len, ip, port); break;
    case cmd::HoleRsp: onC2CHole(data, len, ip, port, true); break;
    case cmd::RequestRsp: onC2CRequestRsp(data, len, ip, port); break;
    case cmd::FileBlockRsp: onC2CFileBlockRsp(data, len, ip, port); break;
    case cmd::C2CHeartBeatRsp: onC2CHeartBeat(data, len, ip, port, true); break;
    case cmd::Hole: onC2CHole(data, len, ip, port, false); break;
    case cmd::Request: onC2CRequest(data, len, ip, port); break;
    case cmd::CancelRequest: onC2CCancelRequest(data, len, ip, port); break;
    case cmd::Close: onC2CClose(data, len, ip, port); break;
    // The three commands have the same body, so one handler takes them and needs h.cmd to tell
    // them apart.
    case cmd::Pause:
    case cmd::Resume:
    case cmd::Switch: onC2CPauseResumeSwitch(h.cmd, data, len, ip, port); break;
    case cmd::VideoFrame: onC2CVideoFrame(data, len, ip, port); break;
    case cmd::AudioFrame: onC2CAudioFrame(data, len, ip, port); break;
    case cmd::Text: onC2CText(data, len, ip, port); break;
    case cmd::FileBlock: onC2CFileBlock(data, len, ip, port); break;
    case cmd::C2CHeartBeat: onC2CHeartBeat(data, len, ip, port, false); break;
    case cmd::VideoFrameEx: onC2CVideoFrameEx(data, len, ip, port); break;
    default: break;
    }
}

// Every packet of the peer must name the peer as sender and this client as addressee.
bool P2pEngine::checkPeer(const char *name, int64_t from, int64_t to, const std::string &ip, uint16_t port)
{
    // This is where late packets of an ended session stop, because resetPeerSession sets
    // m_toAccount to 0.
    if (m_myAccount == 0 || m_toAccount == 0) {
        lav_log_write("I", "%s|invalid myAccount:%lld, toAccount:%lld", name, ll(m_myAccount), ll(m_toAccount));
        return false;
    }
    // Sender and addressee are mirrored between the two sides. With m_myAccount 5 and m_toAccount
    // 9, only a packet from 9 to 5 passes; from 5 to 9 or from 7 to 5 is refused.
    if (from != m_toAccount || to != m_myAccount) {
        lav_log_write("I", "%s|fromip:%s, fromport:%u|invalid account. myAccount:%lld(%lld), toAccount:%lld(%lld)",
                      name, ip.c_str(), port, ll(m_myAccount), ll(to), ll(m_toAccount), ll(from));
        return false;
    }
    return true;
}

// --- login ---------------------------------------------------------------------------------

int P2pEngine::c2sLogin(int64_t account, const std::string &password)
{
    // Nothing is sent here. The call only puts the login state back to the start and stores the
    // credentials; LoggedIn is raised later, by onC2SLoginRsp or onC2SHeartBeatRsp.
    Locked guard(*this);
    m_chatState = 0;
    m_toAccount = 0;
    clearPeerAddresses();
    m_toState = 0;
    // The stored password is cut to one character less than kPasswordField; a shorter one is kept
    // whole.
    m_myPassword = password.substr(0, kPasswordField - 1);
    m_srvState = 0;
    // A time far in the past, so that any interval measured from it has already run out. A quarter
    // of INT64_MIN is used because now minus INT64_MIN would overflow, while now plus 2^61 still
    // fits into 64 bits.
    m_srvLastSend = INT64_MIN / 4;
    const int64_t now = m_clock->nowMs();
    m_videoState = m_audioState = 0;
    // Unlike the server link, the media links count their intervals from this moment.
    m_videoLastSend = m_audioLastSend = now;
    m_myAccount = account;
    return 0;
}

void P2pEngine::onC2SLoginRsp(const uint8_t *data, size_t len, const std::string &ip, uint16_t port)
{
    PacketHeader h;
    AddressRspBody rsp;
    if (decodeLoginRsp({data, len}, h, rsp) != 0) {
        lav_log_write("I", "onC2SLoginRsp|decode fail");
        return;
    }
    // A reply meant for another account, for example one used before c2sLogin was called again,
    // must not mark the present account as logged in.
    if (rsp.self.account != m_myAccount) {
        lav_log_write("I", "onC2SLoginRsp|invalid account:%lld, myAccount:%lld", ll(rsp.self.account),
                      ll(m_myAccount));
        return;
    }
    // A refused login leaves m_srvState at 0, and calls that need the server then return -1.
    if (h.status != 0) {
        m_srvState = 0;
        lav_log_write("I", "onC2SLoginRsp|not login");
        return;
    }
    // 15 characters are the longest dotted IPv4 address, four groups of three digits and three
    // dots. Anything longer is cut.
    m_myIp = rsp.self.ip.substr(0, 15);
    m_myPort = rsp.self.port;
    // The event is raised only on the change to logged in, so a repeated reply does not announce
    // the login twice.
    if (m_srvState != 1) {
        m_srvState = 1;
        raise(event::LoggedIn, m_myAccount);
    }
    // Sent after every accepted reply, also when the client was already logged in.
    c2sInnerHeartBeat();
    lav_log_write("I",
                  "onC2SLoginRsp|fromip:%s, fromport:%u|myAccount:%lld, myIp:%s, myPort:%u, myLocalIp:%s, "
                  "myLocalPort:%u",
                  ip.c_str(), port, ll(m_myAccount), m_myIp.c_str(), m_myPort, m_myLocalIp.c_str(), m_myLocalPort);
}

void P2pEngine::onC2SHeartBeatRsp(const uint8_t *data, size_t len, const std::string &, uint16_t)
{
    PacketHeader h;
    AddressRspBody rsp;
    if (decodeHeartBeatRsp({data, len}, h, rsp) != 0) {
        lav_log_write("I", "onC2SHeartBeatRsp|decode fail");
        return;
    }
    if (rsp.self.account != m_myAccount) {
        lav_log_write("I", "onC2SHeartBeatRsp|invalid account:%lld, myAccount:%lld", ll(rsp.self.account),
                      ll(m_myAccount));
        return;
    }
    // The server no longer accepts the login. m_srvState falls to 0 without an event, and a later
    // good reply raises LoggedIn again.
    if (h.status != 0) {
        m_srvState = 0;
        return;
    }
    // The reply carries the client's own addresses as the server knows them. An overlong address
    // is ignored and the old one kept, whereas onC2SLoginRsp cuts it. m_myIp must stay current
    // because directTarget compares it with the peer's public address.
    if (rsp.self.ip != m_myIp && rsp.self.ip.size() < 16)
        m_myIp = rsp.self.ip;
    if (rsp.self.port != m_myPort)
        m_myPort = rsp.self.port;
    if (rsp.self.localIp != m_myLocalIp && rsp.self.localIp.size() < 16)
        m_myLocalIp = rsp.self.localIp;
    if (rsp.self.localPort != m_myLocalPort)
        m_myLocalPort = rsp.self.localPort;
    // A good heartbeat reply is enough to restore the logged-in state, so LoggedIn can come from
    // here as well as from onC2SLoginRsp.
    if (m_srvState != 1) {
        m_srvState = 1;
        raise(event::LoggedIn, m_myAccount);
    }
}

int P2pEngine::c2sLogout()
{
    Locked guard(*this);
    // A running call is closed first, while m_myAccount, m_toAccount and m_srvState still hold
    // what c2cCloseLocked needs to send the Close. A video call has both bits set, so Video is
    // tested first and gives type 2; voice alone gives type 1.
    if (m_myAccount != 0 && m_toAccount != 0 && (m_chatType & (chat::Voice | chat::Video)))
        c2cCloseLocked(m_myAccount, m_toAccount, (m_chatType & chat::Video) ? 2 : 1);
    // After a closed call this finds the session already reset; it is needed for a session without
    // voice or video.
    resetPeerSession("logout");
    // The account is kept aside because the logout packet has to name it after the member has been
    // cleared.
    const int64_t former = m_myAccount;
    m_myAccount = 0;
    m_srvState = m_videoState = m_audioState = 0;
    m_myIp.clear();
    m_myPort = 0;
    m_myLocalIp.clear();
    uint8_t buf[kMaxPacket];
    size_t len = sizeof buf;
    // The local state is cleared by now, so the client counts as logged out even if no packet can
    // be built. The return value is 0 in this case too.
    if (encodeLogout(nextSeq(), 0, {former}, buf, len) != 0)
        return 0;
    // The same packet goes out on each of the three sockets that is open. Failed sends are only
    // logged.
    if (m_srvSock >= 0) {
        const int ret = mySendToSrv(buf, len, m_srvIp, m_srvPort);
        lav_log_write("I", "c2sLogout|srvIp:%s, srvPort:%u|myAccount:%lld, ret:%d", m_srvIp.c_str(), m_srvPort,
                      ll(former), ret);
    }
    if (m_videoSock >= 0) {
        const int ret = mySendToVideo(buf, len);
        lav_log_write("I", "c2sLogout|videoIp:%s, videoPort:%u|myAccount:%lld, ret:%d", m_videoIp.c_str(),
                      m_videoPort, ll(former), ret);
    }
    if (m_audioSock >= 0) {
        const int ret = mySendToAudio(buf, len);
        lav_log_write("I", "c2sLogout|audioIp:%s, audioPort:%u|myAccount:%lld, ret:%d", m_audioIp.c_str(),
                      m_audioPort, ll(former), ret);
    }
    return 0;
}

void P2pEngine::p2pSetLocalIpAndPort(const std::string &ip)
{
    Locked guard(*this);
    // Only the address is stored; the local port stays as it is. Text longer than 15 characters is
    // ignored.
    if (ip != m_myLocalIp && ip.size() <= 15)
        m_myLocalIp = ip;
}

// Returns 1 once at least one complete address pair is known for the given account. It can be
// polled after c2sGetAccount, which clears the pairs; the server's reply fills them in again. An
// account that is not the current peer gives 0.
int P2pEngine::c2cPeerAddressReady(int64_t account)
{
    Locked guard(*this);
    if (account == 0 || account != m_toAccount)
        return 0;
    const bool local = m_toLocalPort != 0 && isSet(m_toLocalIp);
    const bool pub = m_toPort != 0 && isSet(m_toIp);
    return local || pub ? 1 : 0;
}

// --- address look-up and hole punching --------------------------------------------------------

int P2pEngine::c2sGetAccount(int64_t toAccount, int type)
{
    // First step of an outgoing call. The server is asked for the addresses of toAccount, and
    // onC2SGetAccountRsp goes on from its reply with hole punching and the call request itself.
    Locked guard(*this);
    // The previous session is ended before the arguments are checked, so a running voice or video
    // call is over even if this function then returns -1.
    if (m_myAccount != 0 && m_toAccount != 0) {
        if (m_chatType & (chat::Voice | chat::Video))
            c2cCloseLocked(m_myAccount, m_toAccount, (m_chatType & chat::Video) ? 2 : 1);
    } else {
        resetPeerSession("get-account-start");
    }
    if (toAccount == 0) {
        lav_log_write("I", "c2sGetAccount|invalid toAccount");
        return -1;
    }
    if (m_myAccount == 0) {
        lav_log_write("I", "c2sGetAccount|invalid myAccount");
        return -1;
    }
    if (m_srvSock < 0 || m_srvState != 1) {
        lav_log_write("I", "c2sGetAccount|not login");
        return -1;
    }
    pauseVideo();
    m_chatType &= uint8_t(~(chat::Voice | chat::Video));
    // Kept for c2cInnerRequest, which runs only when the reply arrives. It has to be set after the
    // old session is ended, because resetPeerSession sets it to 0.
    m_reqType = uint8_t(type);
    m_toState = 0;
    // The peer must be set before sending: onC2SGetAccountRsp compares the reply with it. The
    // addresses of a former peer are dropped at the same time, so that nothing is sent to them
    // meanwhile.
    m_toAccount = toAccount;
    clearPeerAddresses();
    uint8_t buf[kMaxPacket];
    size_t len = sizeof buf;
    if (encodeC2SHole(nextSeq(), 0, {m_myAccount, m_myLocalIp, m_myLocalPort, m_toAccount}, buf, len) != 0)
        return -1;
    const int sent = mySendToSrv(buf, len, m_srvIp, m_srvPort);
    // 0 means the whole packet was sent and -2 that the send failed or was incomplete; -1 is used
    // for calls refused before sending.
    const int ret = sent == int(len) ? 0 : -2;
    lav_log_write("I", "c2sGetAccount|myAccount:%lld,toAccount:%lld, ret:%d", ll(m_myAccount), ll(m_toAccount), ret);
    return ret;
}

void P2pEngine::onC2SGetAccountRsp(const uint8_t *data, size_t len, const std::string &, uint16_t)
{
    PacketHeader h;
    HoleLookupBody rsp;
    if (decodeC2SHoleRsp({data, len}, h, rsp) != 0) {
        lav_log_write("I", "onC2SGetAccountRsp|decode fail");
        return;
    }
    if (m_myAccount == 0 || m_toAccount == 0) {
        lav_log_write("I", "onC2SGetAccountRsp|invalid myAccount:%lld, toAccount:%lld", ll(m_myAccount),
                      ll(m_toAccount));
        return;
    }
    // In this reply the first entry is this client and the second the peer, the reverse of
    // onC2SGetAccountNotify.
    if (rsp.first.account != m_myAccount) {
        lav_log_write("I", "onC2SGetAccountRsp|invalid rsp.account:%lld, myAccount:%lld", ll(rsp.first.account),
                      ll(m_myAccount));
        return;
    }
    // A late reply to an earlier look-up names another account. Using it would join the addresses
    // of one account to the number of another.
    if (rsp.second.account != m_toAccount) {
        lav_log_write("I", "onC2SGetAccountRsp|invalid rsp.toAccount:%lld, toAccount:%lld", ll(rsp.second.account),
                      ll(m_toAccount));
        return;
    }
    // The peer addresses stay empty and no request is sent, so the call does not go on from here.
    if (h.status != 0) {
        lav_log_write("I", "onC2SGetAccountRsp|not login");
        return;
    }
    // The client's own addresses are refreshed before c2cInnerHole runs, because the choice
    // between public and local target depends on m_myIp.
    if (rsp.first.ip != m_myIp)
        m_myIp = rsp.first.ip.substr(0, 15);
    if (rsp.first.port != m_myPort)
        m_myPort = rsp.first.port;
    if (rsp.first.localIp != m_myLocalIp)
        m_myLocalIp = rsp.first.localIp.substr(0, 15);
    if (rsp.first.localPort != m_myLocalPort)
        m_myLocalPort = rsp.first.localPort;
    m_toIp = rsp.second.ip.substr(0, 15);
    m_toPort = rsp.second.port;
    m_toLocalIp = rsp.second.localIp.substr(0, 15);
    m_toLocalPort = rsp.second.localPort;
    // The hole packets leave first, the request follows through the server 10 ms later. The
    // handling thread is blocked for that time.
    c2cInnerHole();
    usleep(10000);
    c2cInnerRequest();
}

// Counterpart of onC2SGetAccountRsp on the called side: the server announces that n.first is
// looking for this client. It makes that account the current peer, without which checkPeer would
// drop the request that follows.
void P2pEngine::onC2SGetAccountNotify(const uint8_t *data, size_t len, const std::string &ip, uint16_t port)
{
    PacketHeader h;
    HoleLookupBody n;
    if (decodeC2SHoleNotify({data, len}, h, n) != 0) {
        lav_log_write("I", "onC2SGetAccountNotify|decode fail");
        return;
    }
    if (m_myAccount == 0 || n.second.account != m_myAccount) {
        lav_log_write("I", "onC2SGetAccountNotify|fromip:%s, fromport:%u|myAccount:%lld(%lld)", ip.c_str(), port,
                      ll(m_myAccount), ll(n.second.account));
        return;
    }
    if (n.first.account == 0) {
        lav_log_write("I", "onC2SGetAccountNotify|invalid account");
        return;
    }
    // During an accepted call the current peer must not be replaced. Before acceptance m_chatState
    // is still 0, so a newer announcement takes the place of an older one.
    if (m_chatState != 0) {
        lav_log_write("I", "onC2SGetAccountNotify|chatState, toAccount:%lld, account:%lld", ll(m_toAccount),
                      ll(n.first.account));
        return;
    }
    pauseVideo();
    m_chatType &= uint8_t(~(chat::Voice | chat::Video));
    m_toAccount = n.first.account;
    // Must be 0 again before c2cInnerHole below, which refuses to send while a direct path counts
    // as established.
    m_toState = 0;
    m_toIp = n.first.ip.substr(0, 15);
    m_toPort = n.first.port;
    m_toLocalIp = n.first.localIp.substr(0, 15);
    m_toLocalPort = n.first.localPort;
    if (n.second.ip != m_myIp)
        m_myIp = n.second.ip.substr(0, 15);
    if (n.second.port != m_myPort)
        m_myPort = n.second.port;
    if (n.second.localIp != m_myLocalIp)
        m_myLocalIp = n.second.localIp.substr(0, 15);
    if (n.second.localPort != m_myLocalPort)
        m_myLocalPort = n.second.localPort;
    // Only the hole is punched here; the call request has to come from the caller.
    c2cInnerHole();
}

// Chooses the address for direct packets. Equal public addresses mean that both clients sit behind
// the same router, where the local pair is the one to use. If that pair is incomplete, or the
// public addresses differ, the public pair is taken, which may itself be empty.
void P2pEngine::directTarget(std::string &ip, uint16_t &port) const
{
    if (m_myIp == m_toIp && isSet(m_toLocalIp) && m_toLocalPort != 0) {
        ip = m_toLocalIp;
        port = m_toLocalPort;
    } else {
        ip = m_toIp;
        port = m_toPort;
    }
}

// Sends one Hole packet to the preferred address of the peer and the same packet to the other
// known one, since it is not known beforehand which path works.
int P2pEngine::c2cInnerHole()
{
    // An established path also gives -1, so a caller that treats -1 as failure has to test
    // m_toState first, as c2cAccept does.
    if (m_srvSock < 0 || m_myAccount == 0 || m_toAccount == 0 || m_toState == 1)
        return -1;
    uint8_t buf[kMaxPacket];
    size_t len = sizeof buf;
    if (encodeHole(nextSeq(), 0, {m_myAccount, m_toAccount}, buf, len) != 0)
        return -1;
    std::string ip;
    uint16_t port = 0;
    directTarget(ip, port);
    // True if directTarget chose the local pair. When both pairs are identical it counts as
    // public, and the test below then finds the alternative equal to the first target and sends
    // only once.
    const bool primaryLocal = ip == m_toLocalIp && port == m_toLocalPort && !(ip == m_toIp && port == m_toPort);
    const int ret = mySendToSrv(buf, len, ip, port);
    lav_log_write("I", "c2cInnerHole|toip:%s, toport:%u, ret:%d", ip.c_str(), port, ret);
    const std::string altIp = primaryLocal ? m_toIp : m_toLocalIp;
    const uint16_t altPort = primaryLocal ? m_toPort : m_toLocalPort;
    // The second packet is a bonus: it is left out when the other pair is incomplete, and its
    // result is logged but does not affect the return value.
    if (altPort != 0 && isSet(altIp) && !(altIp == ip && altPort == port)) {
        const int alt = mySendToSrv(buf, len, altIp, altPort);
        lav_log_write("I", "c2cInnerHole|alt toip:%s, toport:%u, ret:%d", altIp.c_str(), altPort, alt);
    }
    return ret == int(len) ? 0 : -2;
}

// Records the address a hole packet really came from. Returns 0 if nothing changed, 1 if the local
// pair was replaced and 2 if the public pair was.
int P2pEngine::c2cSetIpAndPort(const std::string &ip, uint16_t port)
{
    int ret = 0;
    // Unspecified and loopback addresses and port 0 cannot lead to the peer, so they never replace
    // a recorded one.
    if (ip == "0.0.0.0" || ip == "127.0.0.1" || port == 0) {
        ret = 0;
    } else if (m_myIp != m_toIp) {
        // The branch follows the comparison in directTarget, so the pair that is updated is the
        // one used for sending. If the public addresses differ and the packet came from the peer's
        // local address, that address is written to m_toIp and m_toPort and the result is 2.
        if (ip != m_toIp || port != m_toPort) {
            m_toIp = ip;
            m_toPort = port;
            ret = 2;
        }
    } else if (ip != m_toLocalIp || port != m_toLocalPort) {
        m_toLocalIp = ip;
        m_toLocalPort = port;
        ret = 1;
    }
    lav_log_write("I", "c2cSetIpAndPort ip:%s, port:%u, ret:%d", ip.c_str(), port, ret);
    return ret;
}

void P2pEngine::onC2CHole(const uint8_t *data, size_t len, const std::string &ip, uint16_t port, bool rsp)
{
    const char *name = rsp ? "onC2CHoleRsp" : "onC2CHole";
    PacketHeader h;
    HoleBody b;
    if ((rsp ? decodeHoleRsp({data, len}, h, b) : decodeHole({data, len}, h, b)) != 0) {
        lav_log_write("I", "%s|decode fail", name);
        return;
    }
    if (!checkPeer(name, b.from, b.to, ip, port))
        return;
    // Only after checkPeer may the sender's address be stored, otherwise a packet of another
    // account could redirect the direct traffic.
    c2cSetIpAndPort(ip, port);
    // The answer goes straight back to the sender's address and repeats the sequence number of the
    // request, unlike the other replies, which take a new one.
    if (!rsp) {
        uint8_t buf[kMaxPacket];
        size_t outLen = sizeof buf;
        if (encodeHoleRsp(h.seq, 0, {m_myAccount, m_toAccount}, buf, outLen) == 0)
            mySendToSrv(buf, outLen, ip, port);
    }
    // A Hole or a HoleRsp is enough to show that the peer's packets arrive. DirectPath is raised
    // once, until m_toState is set back to 0 for a new session.
    if (m_toState != 1) {
        m_toState = 1;
        raise(event::DirectPath, m_toAccount);
    }
}

// --- call control ------------------------------------------------------------------------------

int P2pEngine::c2cInnerRequest()
{
    if (m_srvSock < 0 || m_srvState != 1) {
        lav_log_write("I", "c2cInnerRequest|not login");
        return -1;
    }
    if (m_myAccount == 0 || m_toAccount == 0) {
        lav_log_write("I", "c2cInnerRequest|invalid myAccount:%lld, toAccount:%lld", ll(m_myAccount),
                      ll(m_toAccount));
        return -1;
    }
    uint8_t buf[kMaxPacket];
    size_t len = sizeof buf;
    if (encodeRequest(nextSeq(), 0, {m_reqType, m_myAccount, m_toAccount}, buf, len) != 0)
        return -1;
    // Call control goes through the server and not to the peer directly, so it works before any
    // hole is open.
    const int sent = mySendToSrv(buf, len, m_srvIp, m_srvPort);
    lav_log_write("I", "c2cInnerRequest|myAccount:%lld, toAccount:%lld, type:%u, ret:%d", ll(m_myAccount),
                  ll(m_toAccount), m_reqType, sent);
    return sent == int(len) ? 0 : -2;
}

void P2pEngine::onC2CRequest(const uint8_t *data, size_t len, const std::string &ip, uint16_t port)
{
    PacketHeader h;
    CallBody b;
    if (decodeRequest({data, len}, h, b) != 0) {
        lav_log_write("I", "onC2CRequest|decode fail");
        return;
    }
    // The peer must already be set by onC2SGetAccountNotify; a request without that announcement
    // is dropped.
    if (!checkPeer("onC2CRequest", b.from, b.to, ip, port))
        return;
    lav_log_write("I", "onC2CRequest|fromip:%s, fromport:%u|from:%lld, to:%lld, type:%u", ip.c_str(), port,
                  ll(b.from), ll(b.to), b.type);
    // Another attempt in case the first hole packets were lost. The result is ignored, since -1 is
    // normal when the path is already open.
    c2cInnerHole();
    // Type 1 is voice, 2 video and 3 a file. Only the event is raised here; the chat state changes
    // when the application answers through c2cAccept.
    if (b.type == 2)
        raise(event::IncomingVideo, m_toAccount);
    else if (b.type == 1)
        raise(event::IncomingVoice, m_toAccount);
    else if (b.type == 3)
        raise(event::IncomingFile, m_toAccount);
}

int P2pEngine::c2cAccept(int reject, int type)
{
    Locked guard(*this);
    if (m_srvSock < 0 || m_srvState != 1) {
        lav_log_write("I", "c2cAccept|not login");
        return -1;
    }
    if (m_myAccount == 0 || m_toAccount == 0) {
        lav_log_write("I", "c2cAccept|peer not connect, myAccount:%lld, toAccount:%lld", ll(m_myAccount),
                      ll(m_toAccount));
        return -1;
    }
    // A nonzero first argument declines the call and 0 accepts it, the same meaning as the result
    // field that is sent.
    if (reject) {
        if (type == 1 || type == 2) {
            m_chatType &= uint8_t(~(chat::Voice | chat::Video));
            pauseVideo();
        } else if (type > 0 && type < 8) {
            // Other types map to the bit of their number, so type 3 clears the value 8. The limit
            // below 8 keeps the shift within the 8 bits of m_chatType.
            m_chatType &= uint8_t(~(1u << type));
        }
    } else {
        if (m_toState != 1) {
            const int hole = c2cInnerHole();
            // Without a hole packet sent, the call is not accepted: the function returns before
            // any chat state changes and before an answer goes to the caller.
            if (hole != 0) {
                lav_log_write("I", "c2cAccept|hole failed, accept:%d,type:%d,toAccount:%lld,ret:%d", reject, type,
                              ll(m_toAccount), hole);
                return hole;
            }
        }
        if (type == 1) {
            // Voice and video calls exclude each other. Both bits are cleared before Voice is set,
            // while a video call carries both.
            m_chatType = uint8_t((m_chatType & ~(chat::Voice | chat::Video)) | chat::Voice);
            pauseVideo();
        } else if (type == 2) {
            m_chatType |= chat::Voice | chat::Video;
            resumeVideo();
        } else if (type > 0 && type < 8) {
            m_chatType |= uint8_t(1u << type);
        }
        // From here on onC2SGetAccountNotify ignores other callers. The media time starts now,
        // because no frame has arrived yet from which it could be measured.
        m_chatState = 1;
        m_lastMediaTime = m_clock->nowMs();
    }
    uint8_t buf[kMaxPacket];
    size_t len = sizeof buf;
    CallBody b {uint16_t(type), m_myAccount, m_toAccount, uint16_t(reject ? 1 : 0)};
    int ret = -1;
    if (encodeRequestRsp(nextSeq(), 0, b, buf, len) == 0)
        ret = mySendToSrv(buf, len, m_srvIp, m_srvPort) == int(len) ? 0 : -2;
    lav_log_write("I", "c2cAccept|accept:%d, type:%d, myAccount:%lld, toAccount:%lld, ret:%d", reject, type,
                  ll(m_myAccount), ll(m_toAccount), ret);
    // The reset has to wait until the answer is sent, as it clears m_toAccount, which the packet
    // names.
    if (reject)
        resetPeerSession("accept-reject-finished");
    return ret;
}

void P2pEngine::onC2CRequestRsp(const uint8_t *data, size_t len, const std::string &ip, uint16_t port)
{
    PacketHeader h;
    CallBody b;
    if (decodeRequestRsp({data, len}, h, b) != 0) {
        lav_log_write("I", "onC2CRequestRsp|decode fail");
        return;
    }
    if (!checkPeer("onC2CRequestRsp", b.from, b.to, ip, port))
        return;
    const int64_t peer = m_toAccount;
    lav_log_write("I", "onC2CRequestRsp|fromip:%s, fromport:%u|type:%u, result:%u", ip.c_str(), port, b.type,
                  b.result);
    // Any nonzero result is a refusal. The event fits the type, and an unknown type raises none,
    // but the session is reset in each case.
    if (b.result != 0) {
        if (b.type == 3) {
            raise(event::RejectedFile, peer);
            m_chatType &= uint8_t(~chat::File);
        } else if (b.type == 1 || b.type == 2) {
            pauseVideo();
            m_chatType &= uint8_t(~(chat::Voice | chat::Video));
            raise(b.type == 1 ? event::RejectedVoice : event::RejectedVideo, peer);
        }
        resetPeerSession("request-rsp-reject");
        return;
    }
    // With the call accepted, the direct path is tried once more if it is not yet open.
    c2cInnerHole();
    if (b.type == 1) {
        m_chatType = uint8_t((m_chatType & ~(chat::Voice | chat::Video)) | chat::Voice);
        pauseVideo();
        raise(event::AcceptedVoice, peer);
    } else if (b.type == 3) {
        m_chatType |= chat::File;
        raise(event::AcceptedFile, peer);
    } else if (b.type == 2) {
        m_chatType |= chat::Voice | chat::Video;
        resumeVideo();
        raise(event::AcceptedVideo, peer);
    }
    // The caller's side enters the same state that c2cAccept sets on the called side.
    m_chatState = 1;
    m_lastMediaTime = m_clock->nowMs();
}

int P2pEngine::c2cCancelRequest(int64_t from, int64_t to, int type)
{
    Locked guard(*this);
    // The current peer takes precedence; the argument is used only when no peer is set.
    const int64_t peer = m_toAccount != 0 ? m_toAccount : to;
    // Each way out of this function resets the session, so the call is over locally even if the
    // peer could not be told.
    if (m_srvSock < 0 || m_srvState != 1) {
        lav_log_write("I", "c2cCancelRequest|not login");
        resetPeerSession("cancel-not-login");
        return -1;
    }
    if (peer == 0 || m_myAccount == 0) {
        lav_log_write("I", "c2cCancelRequest|peer not connect, myAccount:%lld, toAccount:%lld", ll(m_myAccount),
                      ll(m_toAccount));
        resetPeerSession("cancel-no-peer");
        return -1;
    }
    uint8_t buf[kMaxPacket];
    size_t len = sizeof buf;
    int ret = -1;
    if (encodeCancelRequest(nextSeq(), 0, {uint16_t(type), from, peer}, buf, len) == 0)
        ret = mySendToSrv(buf, len, m_srvIp, m_srvPort) == int(len) ? 0 : -2;
    lav_log_write("I", "c2cCancelRequest|myAccount:%lld, toAccount:%lld, type:%d, ret:%d", ll(m_myAccount), ll(peer),
                  type, ret);
    resetPeerSession("cancel-finished");
    return ret;
}

void P2pEngine::onC2CCancelRequest(const uint8_t *data, size_t len, const std::string &ip, uint16_t port)
{
    PacketHeader h;
    CallBody b;
    if (decodeCancelRequest({data, len}, h, b) != 0) {
        lav_log_write("I", "onC2CCancelRequest|decode fail");
        return;
    }
    if (!checkPeer("onC2CCancelRequest", b.from, b.to, ip, port))
        return;
    const int64_t peer = m_toAccount;
    // The type decides which event is raised. The session is reset after it even for an unknown
    // type.
    if (b.type == 3) {
        m_chatType &= uint8_t(~chat::File);
        raise(event::CancelledFile, peer);
    } else if (b.type == 1 || b.type == 2) {
        pauseVideo();
        m_chatType &= uint8_t(~(chat::Voice | chat::Video));
        raise(b.type == 2 ? event::CancelledVideo : event::CancelledVoice, peer);
    }
    resetPeerSession("peer-cancel-request");
}

int P2pEngine::c2cClose(int64_t from, int64_t to, int type)
{
    Locked guard(*this);
    // Takes the lock and leaves the work to c2cCloseLocked, which c2sLogout and c2sGetAccount call
    // directly because they already hold it.
    return c2cCloseLocked(from, to, type);
}

int P2pEngine::c2cCloseLocked(int64_t from, int64_t to, int type)
{
    const int64_t peer = m_toAccount != 0 ? m_toAccount : to;
    // As in c2cCancelRequest, the local session ends on every path, whether or not the Close can
    // be sent.
    if (m_srvSock < 0 || m_srvState != 1) {
        lav_log_write("I", "c2cClose|not login");
        resetPeerSession("close-not-login");
        return -1;
    }
    if (peer == 0 || m_myAccount == 0) {
        lav_log_write("I", "c2cClose|peer not connect, myAccount:%lld, toAccount:%lld", ll(m_myAccount),
                      ll(m_toAccount));
        resetPeerSession("close-no-peer");
        return -1;
    }
    uint8_t buf[kMaxPacket];
    size_t len = sizeof buf;
    int ret = -1;
    // A from of 0 stands for this client's own account.
    if (encodeClose(nextSeq(), 0, {uint16_t(type), from != 0 ? from : m_myAccount, peer}, buf, len) == 0)
        ret = mySendToSrv(buf, len, m_srvIp, m_srvPort) == int(len) ? 0 : -2;
    // resetPeerSession does not touch the file being sent, so its data and counters are dropped
    // here. With m_fileBlocks at 0, onC2CFileBlockRsp ignores acknowledgements that still arrive.
    if (type == 3) {
        m_fileData.clear();
        m_fileName.clear();
        m_fileBlocks = m_fileBid = 0;
    }
    lav_log_write("I", "c2cClose|myAccount:%lld, toAccount:%lld, type:%d, ret:%d", ll(m_myAccount), ll(peer), type,
                  ret);
    resetPeerSession("close-finished");
    return ret;
}

void P2pEngine::onC2CClose(const uint8_t *, size_t, const std::string &ip, uint16_t port)
{
    // The body is not examined: the server passes a Close on only between the parties of a call.
    const uint8_t type = m_chatType;
    // Peer and chat type are copied before the reset clears them, and the event is raised after
    // it. Video is tested first because a video call also has the Voice bit. A second Close finds
    // peer 0 and raises nothing.
    const int64_t peer = m_toAccount;
    resetPeerSession("peer-close");
    if (peer != 0) {
        if (type & chat::Video)
            raise(event::VideoCallEnded, peer);
        else if (type & chat::Voice)
            raise(event::VoiceCallEnded, peer);
    }
    lav_log_write("I", "onC2CClose|fromip:%s, fromport:%u|myAccount:%lld, myIp:%s, myPort:%u", ip.c_str(), port,
                  ll(m_myAccount), m_myIp.c_str(), m_myPort);
}

void P2pEngine::onC2CPauseResumeSwitch(uint16_t command, const uint8_t *data, size_t len, const std::string &ip,
                                       uint16_t port)
{
    const char *name = command == cmd::Pause ? "onC2CPause" : command == cmd::Resume ? "onC2CResume" : "onC2CSwitch";
    PacketHeader h;
    CallBody b;
    if (decodePause({data, len}, h, b) != 0) {
        lav_log_write("I", "%s|decode fail", name);
        return;
    }
    if (!checkPeer(name, b.from, b.to, ip, port))
        return;
    const int64_t peer = m_toAccount;
    // Only voice and video can be paused, resumed or switched.
    if (b.type != 1 && b.type != 2)
        return;
    // Example for a video call with both bits set: Pause of type 2 leaves Voice, Resume of type 2
    // sets both again, and Switch to type 1 leaves Voice with the video paused. Pause of type 1
    // changes no bit and only raises the event.
    const bool video = b.type == 2;
    if (command == cmd::Pause) {
        if (video) {
            pauseVideo();
            m_chatType &= uint8_t(~chat::Video);
            raise(event::PeerPausedVideo, peer);
        } else {
            raise(event::PeerPausedVoice, peer);
        }
    } else if (command == cmd::Resume) {
        if (video) {
            m_chatType |= chat::Voice | chat::Video;
            resumeVideo();
            raise(event::PeerResumedVideo, peer);
        } else {
            m_chatType |= chat::Voice;
            raise(event::PeerResumedVoice, peer);
        }
    } else {
        if (video) {
            m_chatType |= chat::Voice | chat::Video;
            resumeVideo();
            raise(event::SwitchedToVideo, peer);
        } else {
            m_chatType = uint8_t((m_chatType & ~chat::Video) | chat::Voice);
            pauseVideo();
            raise(event::SwitchedToVoice, peer);
        }
    }
    lav_log_write("I", "%s|fromip:%s, fromport:%u|type:%u, chatType:%u", name, ip.c_str(), port, b.type,
                  m_chatType);
}

// --- peer keep-alive, text and file blocks ---------------------------------------------------------

void P2pEngine::onC2CHeartBeat(const uint8_t *data, size_t len, const std::string &ip, uint16_t port, bool rsp)
{
    const char *name = rsp ? "onC2CHeartBeatRsp" : "onC2CHeartBeat";
    PacketHeader h;
    C2CHeartBeatBody b;
    if ((rsp ? decodeC2CHeartBeatRsp({data, len}, h, b) : decodeC2CHeartBeat({data, len}, h, b)) != 0) {
        lav_log_write("I", "%s|decode fail", name);
        return;
    }
    if (!checkPeer(name, b.account, b.toAccount, ip, port))
        return;
    // A reply is only logged. It must not be answered, or the two sides would go on replying to
    // each other.
    if (rsp) {
        lav_log_write("I", "onC2CHeartBeatRsp|fromip:%s, fromport:%u|account:%lld", ip.c_str(), port,
                      ll(b.account));
        return;
    }
    uint8_t buf[kMaxPacket];
    size_t outLen = sizeof buf;
    std::string toIp;
    uint16_t toPort = 0;
    // The answer goes to the address chosen by directTarget, not necessarily to the one the
    // heartbeat came from. The addresses in the body are logged but not taken over.
    directTarget(toIp, toPort);
    int ret = -1;
    if (encodeC2CHeartBeatRsp(nextSeq(), 0, {m_myAccount, m_myIp, m_myPort, m_myLocalIp, m_myLocalPort, m_toAccount},
                              buf, outLen)
        == 0)
        ret = mySendToSrv(buf, outLen, toIp, toPort);
    lav_log_write("I",
                  "onC2CHeartBeat|fromip:%s, fromport:%u|account:%lld, toAccount:%lld, ip:%s, port:%u, localIp:%s, "
                  "localPort:%u, ret:%d",
                  ip.c_str(), port, ll(b.account), ll(b.toAccount), b.ip.c_str(), b.port, b.localIp.c_str(),
                  b.localPort, ret);
}

void P2pEngine::onC2CText(const uint8_t *data, size_t len, const std::string &ip, uint16_t port)
{
    PacketHeader h;
    TextBody b;
    size_t textLen = 0;
    if (decodeText({data, len}, h, b, m_decode, textLen) != 0) {
        lav_log_write("I", "onC2CText|decode fail");
        return;
    }
    if (!checkPeer("onC2CText", b.from, b.to, ip, port))
        return;
    // m_decode is also the target of onC2CFileBlock, so the text is copied out before another
    // packet is decoded. The explicit length keeps zero bytes inside the text.
    std::string text(reinterpret_cast<const char *>(m_decode.data()), textLen);
    // The length only: what a peer writes stays out of the log.
    lav_log_write("I", "onC2CText|fromip:%s, fromport:%u|len:%d", ip.c_str(), port, int(textLen));
    raise(event::TextReceived, m_toAccount, std::move(text));
}

void P2pEngine::onC2CFileBlock(const uint8_t *data, size_t len, const std::string &ip, uint16_t port)
{
    PacketHeader h;
    FileBlockBody b;
    size_t blockLen = 0;
    if (decodeFileBlock({data, len}, h, b, m_decode, blockLen) != 0) {
        lav_log_write("I", "onC2CFileBlock|decode fail");
        return;
    }
    if (!checkPeer("onC2CFileBlock", b.from, b.to, ip, port))
        return;
    uint8_t buf[kMaxPacket];
    size_t outLen = sizeof buf;
    // The acknowledgement carries the block number and goes through the server. A sender working
    // like onC2CFileBlockRsp waits for it before it sends the next block.
    if (encodeFileBlockRsp(nextSeq(), 0, {m_myAccount, m_toAccount, uint16_t(b.bid)}, buf, outLen) == 0)
        mySendToSrv(buf, outLen, m_srvIp, m_srvPort);
}

void P2pEngine::onC2CFileBlockRsp(const uint8_t *data, size_t len, const std::string &ip, uint16_t port)
{
    PacketHeader h;
    FileBlockRspBody b;
    if (decodeFileBlockRsp({data, len}, h, b) != 0) {
        lav_log_write("I", "onC2CFileBlockRsp|decode fail");
        return;
    }
    if (!checkPeer("onC2CFileBlockRsp", b.from, b.to, ip, port))
        return;
    if (m_fileBlocks == 0)
        return; // nothing is being sent
    // Blocks go out one at a time, each acknowledgement releasing the next. With m_fileBlocks 3
    // and m_fileBid 0, the first two acknowledgements send blocks 1 and 2; the third brings
    // m_fileBid to 3 and frees the file data.
    ++m_fileBid;
    if (m_fileBid >= m_fileBlocks) {
        m_fileData.clear();
        m_fileName.clear();
        m_fileBlocks = m_fileBid = 0;
        return;
    }
    const size_t offset = size_t(m_fileBid) * kMaxFileBlock;
    // Keeps the subtraction below from wrapping around, as size_t has no negative values.
    if (offset >= m_fileData.size())
        return;
    // The last block may be shorter. If the file is two and a half blocks long, block 2 starts at
    // 2 * kMaxFileBlock and holds the remaining half.
    const size_t n = std::min(kMaxFileBlock, m_fileData.size() - offset);
    uint8_t buf[kMaxPacket];
    size_t outLen = sizeof buf;
    FileBlockBody fb {m_myAccount, m_toAccount, uint32_t(m_fileData.size()), m_fileBlocks, m_fileBid, m_fileName};
    if (encodeFileBlock(nextSeq(), 0, fb, {m_fileData.data() + offset, n}, buf, outLen) == 0)
        mySendToSrv(buf, outLen, m_srvIp, m_srvPort);
}

// --- reset -----------------------------------------------------------------------------------------

void P2pEngine::clearPeerAddresses()
{
    // Empty text and port 0 together mean "unknown" to fromPeer, directTarget and
    // c2cPeerAddressReady, so both pairs are always cleared as a whole.
    m_toIp.clear();
    m_toPort = 0;
    m_toLocalIp.clear();
    m_toLocalPort = 0;
}

// Ends everything tied to the current peer but keeps the login, so a new call can start at once.
// It may be called without a session. A caller that still needs the peer or the chat type must
// copy them first.
void P2pEngine::resetPeerSession(const char *reason)
{
    lav_log_write("I", "resetPeerSession|reason:%s,myAccount:%lld,toAccount:%lld,chatState:%d,chatType:%d", reason,
                  ll(m_myAccount), ll(m_toAccount), m_chatState, m_chatType);
    pauseVideo();
    m_chatState = 0;
    m_chatType = chat::Base;
    m_reqType = 0;
    m_lastMediaTime = 0;
    // Parts of an unfinished frame must not be joined with parts from the next call.
    resetReassembly();
    // From this point checkPeer and fromPeer refuse packets of the former peer.
    m_toAccount = 0;
    clearPeerAddresses();
    m_toState = 0;
    // Frames still waiting belong to the ended call and would otherwise be left over for the next
    // one.
    video_queue_clear(&m_videoQueue);
    audio_queue_clear(&m_audioQueue);
}

} // namespace lav
