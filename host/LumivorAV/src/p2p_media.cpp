// Audio and video transport of the engine: sends, receive handlers, reassembly.
#include "p2p_engine.h"
#include "p2p_engine_locked.h"

#include "lav_adpcm.h"
#include "lav_log.h"
#include "lav_video_util.h"

#include <array>
#include <cstring>

namespace lav {
namespace {

using ll = long long;
using ull = unsigned long long;
// The only audio frame size that playAudioInner accepts: two samples per byte, so 240 bytes hold
// 480 samples.
constexpr size_t kAudioFrameBytes = 240;
// 1 << 20 is 1,048,576 bytes, the size of m_reassembly. Slice ends and frame lengths are checked
// against it before anything is copied there.
constexpr size_t kReassemblyBytes = 1 << 20;
// Must not exceed the size of m_packGot, which is indexed by packId.
constexpr int kMaxPacks = 749;
constexpr int64_t kDetailLogIntervalMs = 2000;

} // namespace

// Stops video in both directions: the send operations return -1 and the receive handlers drop what
// arrives. The flag is atomic and set without the lock, so a frame already past its check still
// goes through.
void P2pEngine::pauseVideo()
{
    m_videoPaused = true;
}

// A sliced frame whose first slices were dropped during the pause cannot complete afterwards, so
// sliced video restarts with the next frame that arrives whole.
void P2pEngine::resumeVideo()
{
    m_videoPaused = false;
}

// True when media may go straight to the peer over the UDP socket. Otherwise the senders try the
// relay of their medium, and return -3 if that is not ready either.
bool P2pEngine::directRoute() const
{
    return m_srvSock >= 0 && m_toState == 1 && m_isTcp == 0;
}

// --- audio ---------------------------------------------------------------------------------------

int P2pEngine::c2cAudioFrame(const uint8_t *data, size_t len)
{
    // The lock is held through the send; events raised meanwhile are delivered when the guard goes
    // out of scope.
    Locked guard(*this);
    return sendAudioFrameLocked(data, len);
}

// Needs the lock already held, which is why it calls sendAudioFrameLocked and not c2cAudioFrame:
// the mutex is not recursive, and locking it twice on one thread would hang.
int P2pEngine::sendSilenceLocked()
{
    // 480 samples of silence from a fresh coder state: what any peer's decoder
    // plays as silence.
    static const std::array<uint8_t, kAudioFrameBytes> silence = [] {
        // 240 * 2 = 480 zero samples encode to exactly 240 bytes. The lambda initialises a static,
        // so the encoding runs once and later calls reuse the bytes.
        std::array<int16_t, kAudioFrameBytes * 2> samples {};
        std::array<uint8_t, kAudioFrameBytes> out {};
        adpcm_state state;
        adpcm_coder(samples.data(), out.data(), samples.size(), &state);
        return out;
    }();
    return sendAudioFrameLocked(silence.data(), silence.size(), true);
}

// Shared by c2cAudioFrame and the keep-alive; the caller holds the lock. The checks run before
// anything is encoded, so -1 means no packet left, while -2 and -3 come from the routing step.
int P2pEngine::sendAudioFrameLocked(const uint8_t *data, size_t len, bool keepAlive)
{
    if (m_chatState != 1) {
        lav_log_write("I", "c2cAudioFrame|not chatState");
        return -1;
    }
    // Login to the server is required even when the audio relay would carry the frame.
    if (m_srvSock < 0 || m_srvState != 1) {
        lav_log_write("I", "c2cAudioFrame|not login");
        return -1;
    }
    if (m_myAccount == 0 || m_toAccount == 0) {
        lav_log_write("I", "c2cAudioFrame|peer not connect, myAccount:%lld, toAccount:%lld", ll(m_myAccount),
                      ll(m_toAccount));
        return -1;
    }
    if (!(m_chatType & chat::Voice)) {
        lav_log_write("I", "c2cAudioFrame|invalid chatType. myAccount:%lld, toAccount:%lld, chatType:%d",
                      ll(m_myAccount), ll(m_toAccount), m_chatType);
        return -1;
    }
    uint8_t buf[kMaxPacket];
    size_t outLen = sizeof buf;
    // outLen goes in as the capacity of buf and comes out as the packet size. The sequence number
    // is the low 16 bits of a shared counter: it starts at 1 and goes from 65535 to 0.
    if (encodeAudioFrame(nextSeq(), 0, {m_myAccount, m_toAccount}, {data, len}, buf, outLen) != 0) {
        lav_log_write("I", "c2cAudioFrame|encodeAudioFrame fail");
        return -1;
    }
    std::string toIp;
    uint16_t toPort = 0;
    int ret;
    const bool direct = directRoute();
    if (direct) {
        directTarget(toIp, toPort);
        // The socket used towards the server also reaches the peer; only the address differs.
        // Anything but a full-length send becomes -2.
        ret = mySendToSrv(buf, outLen, toIp, toPort) == int(outLen) ? 0 : -2;
    } else if (m_audioSock >= 0 && m_audioState == 1) {
        // Copied for the log lines only, since mySendToAudio takes no address.
        toIp = m_audioIp;
        toPort = m_audioPort;
        ret = mySendToAudio(buf, outLen) == int(outLen) ? 0 : -2;
    } else {
        // Neither route is usable. toIp stays empty and toPort 0 in the log line below.
        ret = -3;
    }
    if (ret != 0) {
        lav_log_write("I",
                      "c2cAudioFrame|toip:%s, toport:%u|myAccount:%lld, myIp:%s, myPort:%u, myLocalIp%s, "
                      "myLocalPort:%u, toAccount:%lld, toIp:%s, toPort:%u, toLocalIp:%s, toLocalPort:%u, toState:%u, "
                      "audioState:%u, ret:%d",
                      toIp.c_str(), toPort, ll(m_myAccount), m_myIp.c_str(), m_myPort, m_myLocalIp.c_str(),
                      m_myLocalPort, ll(m_toAccount), m_toIp.c_str(), m_toPort, m_toLocalIp.c_str(), m_toLocalPort,
                      m_toState, m_audioState, ret);
        return ret;
    }
    // Reached only after a complete send, so failed attempts leave the previous time in place.
    // Keep-alives count here, but not in m_audioSent.
    m_lastAudioFrameSent = m_clock->nowMs();
    if (keepAlive)
        return 0; // not counted as audio
    // Logs frames 1, 2 and 3, then 500, 1000 and so on, so a running call does not flood the log.
    ++m_audioSent;
    if (m_audioSent <= 3 || m_audioSent % 500 == 0)
        lav_log_write("I", "c2cAudioFrame|route:%s toip:%s, toport:%u|toState:%u, audioState:%u",
                      direct ? "direct" : "relay", toIp.c_str(), toPort, m_toState, m_audioState);
    return 0;
}

int P2pEngine::playAudio(const uint8_t *data, size_t len)
{
    return playAudioInner(data, len);
}

// Returns 1 when the frame was queued and 0 when it was not, unlike the operations that return 0
// on success. onC2CAudioFrame relies on this when it tests for a failed push.
int P2pEngine::playAudioInner(const uint8_t *data, size_t len)
{
    if (len != kAudioFrameBytes) {
        lav_log_write("I", "[LumivorAV][mac] playAudio invalid_len:%d expected:%d", int(len), int(kAudioFrameBytes));
        return 0;
    }
    // The entry's data pointer is not const, hence the cast. Capacity and length are both the
    // frame length.
    audio_queue_entry entry {const_cast<uint8_t *>(data), len, len};
    const int ret = audio_queue_push(&m_audioQueue, &entry);
    // Counts refused pushes too. Frames 1, 10, 20 and so on are logged, and each failed push as
    // well.
    ++m_audioReceived;
    if (m_audioReceived == 1 || m_audioReceived % 10 == 0 || ret != 0)
        lav_log_write("I", "[LumivorAV][mac] receive ADPCM frame:%u queue_push_ret:%d queue_size:%d",
                      m_audioReceived, ret, audio_queue_size(&m_audioQueue));
    return ret == 0 ? 1 : 0;
}

void P2pEngine::onC2CAudioFrame(const uint8_t *data, size_t len, const std::string &ip, uint16_t port)
{
    // Set before the checks, so an empty keep-alive frame that returns early below still counts as
    // media.
    m_lastMediaTime = m_clock->nowMs();
    if (m_chatState != 1) {
        lav_log_write("I", "onC2CAudioFrame|not chatState");
        return;
    }
    if (m_myAccount == 0 || m_toAccount == 0) {
        lav_log_write("I", "onC2CAudioFrame|invalid myAccount:%lld, toAccount:%lld", ll(m_myAccount),
                      ll(m_toAccount));
        return;
    }
    if (!(m_chatType & chat::Voice)) {
        lav_log_write("I", "onC2CAudioFrame|chatType=%d", m_chatType);
        return;
    }
    PacketHeader h;
    PeerMediaBody b;
    size_t n = 0;
    // The payload lands in m_decode, which the video handlers reuse, so it holds only until the
    // next packet is decoded. n receives its length.
    if (decodeAudioFrame({data, len}, h, b, m_decode, n) != 0) {
        lav_log_write("I", "onC2CAudioFrame|decode fail");
        return;
    }
    // Has to follow the decoding, because the account ids it compares come from the packet body.
    if (!checkPeer("onC2CAudioFrame", b.from, b.to, ip, port))
        return;
    if (n == 0)
        return; // an empty frame (an older peer's keep-alive): it only refreshed the silence clock above
    const int pushed = playAudioInner(m_decode.data(), n);
    if (!pushed)
        lav_log_write("I", "onC2CAudioFrame|fromip:%s, fromport:%u|len:%d|push fail", ip.c_str(), port, int(n));
}

// --- video send ------------------------------------------------------------------------------------

int P2pEngine::c2cVideoFrame(uint64_t frameId, uint16_t packNum, uint16_t packId, uint32_t frameLen,
                             const uint8_t *data, uint16_t packLen, const MediaDescriptor &desc)
{
    // Sends one slice of a frame that the caller has already cut up. packId counts from 0, and the
    // receiver places a slice at packId * kMaxVideoSlice, so each slice except the last must be
    // exactly kMaxVideoSlice bytes long for the frame to complete.
    Locked guard(*this);
    if (m_chatState != 1) {
        lav_log_write("I", "c2cVideoFrame|not chatState");
        return -1;
    }
    if (m_terminate) {
        lav_log_write("I", "c2cVideoFrame|isTerminated");
        return -1;
    }
    // A paused engine answers -1, the same as any other unmet precondition; callers that need to
    // tell them apart can ask videoPaused().
    if (m_videoPaused) {
        lav_log_write("I", "c2cVideoFrame|paused");
        return -1;
    }
    if (m_srvSock < 0 || m_srvState != 1) {
        lav_log_write("I", "c2cVideoFrame|not login");
        return -1;
    }
    if (m_myAccount == 0 || m_toAccount == 0) {
        lav_log_write("I", "c2cVideoFrame|peer not connect, myAccount:%lld, toAccount:%lld", ll(m_myAccount),
                      ll(m_toAccount));
        return -1;
    }
    if (!(m_chatType & chat::Video)) {
        lav_log_write("I", "c2cVideoFrame|invalid chatType:%d", m_chatType);
        return -1;
    }
    VideoFrameBody b;
    b.from = m_myAccount;
    b.to = m_toAccount;
    b.desc = desc;
    b.frameId = frameId;
    b.frameLen = frameLen;
    b.packNum = packNum;
    b.packId = packId;
    b.packLen = packLen;
    // Covers this slice alone, not the frame. The receiver computes it again over the decoded
    // payload.
    b.crc = video_slice_crc32(data, packLen);
    uint8_t buf[kMaxPacket];
    size_t outLen = sizeof buf;
    if (encodeVideoFrame(nextSeq(), 0, b, {data, packLen}, buf, outLen) != 0) {
        lav_log_write("I", "c2cVideoFrame|encodeVideoFrame fail");
        return -1;
    }
    std::string toIp;
    uint16_t toPort = 0;
    int ret;
    if (directRoute()) {
        directTarget(toIp, toPort);
        ret = mySendToSrv(buf, outLen, toIp, toPort) == int(outLen) ? 0 : -2;
    } else if (m_videoSock >= 0 && m_videoConnected && m_videoState == 1) {
        toIp = m_videoIp;
        toPort = m_videoPort;
        // The relay is used only once its socket is open, connected and in state 1; before that
        // the result is -3.
        ret = mySendToVideo(buf, outLen) == int(outLen) ? 0 : -2;
    } else {
        ret = -3;
    }
    if (ret != 0)
        lav_log_write("I",
                      "c2cVideoFrame|toip:%s, toport:%u|size:%d,myAccount:%lld, myIp:%s, myPort:%u, myLocalIp%s, "
                      "myLocalPort:%u, toAccount:%lld, toIp:%s, toPort:%u, toLocalIp:%s, toLocalPort:%u,ret:%d",
                      toIp.c_str(), toPort, int(outLen), ll(m_myAccount), m_myIp.c_str(), m_myPort,
                      m_myLocalIp.c_str(), m_myLocalPort, ll(m_toAccount), m_toIp.c_str(), m_toPort,
                      m_toLocalIp.c_str(), m_toLocalPort, ret);
    return ret;
}

// Sends a whole frame as a single packet, without frame id, slice numbers or checksum, so the
// encoded packet must fit in kMaxPacket bytes. Larger frames go through c2cVideoFrame in slices.
int P2pEngine::c2cVideoFrameEx(const uint8_t *data, size_t len, const MediaDescriptor &desc)
{
    Locked guard(*this);
    if (m_chatState != 1) {
        lav_log_write("I", "c2cVideoFrameEx|not chatState");
        return -1;
    }
    if (m_terminate) {
        lav_log_write("I", "c2cVideoFrameEx|isTerminated");
        return -1;
    }
    if (m_videoPaused) {
        lav_log_write("I", "c2cVideoFrameEx|paused");
        return -1;
    }
    if (m_srvSock < 0 || m_srvState != 1) {
        lav_log_write("I", "c2cVideoFrameEx|not login");
        return -1;
    }
    if (m_myAccount == 0 || m_toAccount == 0) {
        lav_log_write("I", "c2cVideoFrameEx|peer not connect, myAccount:%lld, toAccount:%lld", ll(m_myAccount),
                      ll(m_toAccount));
        return -1;
    }
    if (!(m_chatType & chat::Video)) {
        lav_log_write("I", "c2cVideoFrameEx|invalid chatType,  not accepted. myAccount:%lld, toAccount:%lld, chatType:%d",
                      ll(m_myAccount), ll(m_toAccount), m_chatType);
        return -1;
    }
    uint8_t buf[kMaxPacket];
    size_t outLen = sizeof buf;
    // Passes 0 where the other media senders pass nextSeq(), so these packets do not advance the
    // shared counter.
    if (encodeVideoFrameEx(0, 0, {m_myAccount, m_toAccount, desc}, {data, len}, buf, outLen) != 0) {
        lav_log_write("I", "c2cVideoFrameEx|encodeVideoFrameEx fail");
        return -1;
    }
    std::string toIp;
    uint16_t toPort = 0;
    int ret;
    if (directRoute()) {
        directTarget(toIp, toPort);
        ret = mySendToSrv(buf, outLen, toIp, toPort) == int(outLen) ? 0 : -2;
    } else if (m_videoSock >= 0 && m_videoConnected && m_videoState == 1) {
        toIp = m_videoIp;
        toPort = m_videoPort;
        ret = mySendToVideo(buf, outLen) == int(outLen) ? 0 : -2;
    } else {
        ret = -3;
    }
    if (ret != 0)
        lav_log_write("I",
                      "c2cVideoFrameEx|toip:%s, toport:%u|size:%d,myAccount:%lld, myIp:%s, myPort:%u, toAccount:%lld, "
                      "toIp:%s, toPort:%u, toLocalIp:%s, toLocalPort:%u,ret:%d",
                      toIp.c_str(), toPort, int(outLen), ll(m_myAccount), m_myIp.c_str(), m_myPort, ll(m_toAccount),
                      m_toIp.c_str(), m_toPort, m_toLocalIp.c_str(), m_toLocalPort, ret);
    return ret;
}

// --- video receive ---------------------------------------------------------------------------------

int P2pEngine::pushVideoFrame(const uint8_t *data, size_t len, const MediaDescriptor &desc, int *retry)
{
    video_queue_entry entry;
    entry.data = const_cast<uint8_t *>(data);
    entry.capacity = len;
    entry.len = len;
    // Readers of the queue see the descriptor by position: width is at index 0 and reserved2 at
    // index 5. Changing the order here changes what they read.
    const int32_t d[6] = {desc.width, desc.height, desc.fps, desc.kbps, desc.reserved1, desc.reserved2};
    std::memcpy(entry.desc, d, sizeof d);
    bool retried = false;
    // The retried flag is handed back through retry only so that the callers can log it.
    const int ret = video_queue_push_or_flush(&m_videoQueue, &entry, &retried);
    *retry = retried ? 1 : 0;
    return ret;
}

// Handles a frame that came in one packet and queues it directly. It leaves the reassembly state
// alone, so a sliced frame in progress survives both an accepted and a dropped packet here.
void P2pEngine::onC2CVideoFrameEx(const uint8_t *data, size_t len, const std::string &ip, uint16_t port)
{
    m_lastMediaTime = m_clock->nowMs();
    if (m_chatState != 1) {
        lav_log_write("I", "onC2CVideoFrameEx|not chatState");
        return;
    }
    if (m_myAccount == 0 || m_toAccount == 0) {
        lav_log_write("I", "onC2CVideoFrameEx|invalid myAccount:%lld, toAccount:%lld", ll(m_myAccount),
                      ll(m_toAccount));
        return;
    }
    if (!(m_chatType & chat::Video)) {
        lav_log_write("I", "onC2CVideoFrameEx|not video state");
        return;
    }
    if (m_terminate) {
        lav_log_write("I", "onC2CVideoFrameEx|terminated");
        return;
    }
    if (m_videoPaused) {
        lav_log_write("I", "onC2CVideoFrameEx|paused");
        return;
    }
    PacketHeader h;
    VideoFrameExBody b;
    size_t n = 0;
    if (decodeVideoFrameEx({data, len}, h, b, m_decode, n) != 0) {
        lav_log_write("I", "onC2CVideoFrameEx|decode fail");
        return;
    }
    if (!checkPeer("onC2CVideoFrameEx", b.from, b.to, ip, port))
        return;
    int retry = 0;
    const int ret = pushVideoFrame(m_decode.data(), n, b.desc, &retry);
    if (ret == 0)
        lav_log_write("I", "onC2CVideoFrameEx|fromip:%s, fromport:%u|frameLen:%u", ip.c_str(), port, unsigned(n));
    else
        lav_log_write("I", "onC2CVideoFrameEx|fromip:%s, fromport:%u|frameLen:%u, video_queue_push fail:%d,retry:%d",
                      ip.c_str(), port, unsigned(n), ret, retry);
}

// Forgets the frame in progress. The bytes in m_reassembly stay, since only the flags and counters
// say which parts are valid. Id 0 stands for no frame, so sliced frames need a non-zero id: a
// slice with id 0 would be compared with the cleared length 0 and dropped as a mismatch.
void P2pEngine::resetReassembly()
{
    m_frameId = 0;
    m_frameLen = 0;
    m_videoLen = 0;
    m_packNum = 0;
    m_got = 0;
    m_packGot.fill(false);
    m_frameDesc = {};
}

// Limits detail lines to one per 2000 ms. The current call is counted too, and the caller clears
// m_detailSkipped after logging. With calls at 0, 500, 1000 and 2000 ms, the first and last return
// true, and the last finds a count of 3.
bool P2pEngine::shouldLogVideoDetail()
{
    ++m_detailSkipped;
    const int64_t now = m_clock->nowMs();
    // The separate flag lets the first call log even when the clock still reads less than the
    // interval.
    if (!m_detailLoggedOnce || now - m_detailLastLogged >= kDetailLogIntervalMs) {
        m_detailLoggedOnce = true;
        m_detailLastLogged = now;
        return true;
    }
    return false;
}

void P2pEngine::onC2CVideoFrame(const uint8_t *data, size_t len, const std::string &ip, uint16_t port)
{
    m_lastMediaTime = m_clock->nowMs();
    if (m_chatState != 1) {
        lav_log_write("I", "onC2CVideoFrame|not chatState");
        return;
    }
    if (m_myAccount == 0 || m_toAccount == 0)
        return;
    if (!(m_chatType & chat::Video)) {
        lav_log_write("I", "onC2CVideoFrame|not video state");
        // From here on, each rejected packet also discards the frame in progress. Slices of that
        // frame arriving later start again from an empty state, and cannot complete it unless the
        // earlier ones are sent again.
        resetReassembly();
        return;
    }
    if (m_terminate) {
        lav_log_write("I", "onC2CVideoFrame|terminated");
        resetReassembly();
        return;
    }
    if (m_videoPaused) {
        lav_log_write("I", "onC2CVideoFrame|paused");
        resetReassembly();
        return;
    }
    PacketHeader h;
    VideoFrameBody b;
    size_t n = 0;
    if (decodeVideoFrame({data, len}, h, b, m_decode, n) != 0) {
        lav_log_write("I", "onC2CVideoFrame|decode fail");
        resetReassembly();
        return;
    }
    if (!checkPeer("onC2CVideoFrame", b.from, b.to, ip, port)) {
        resetReassembly();
        return;
    }
    // One past the slice's last byte within the frame: packId 2 with packLen 100 gives 2 *
    // kMaxVideoSlice + 100. It is used only after packId and packLen have been checked.
    const size_t end = size_t(b.packId) * kMaxVideoSlice + b.packLen;
    // packId < packNum <= 749 keeps the m_packGot index in range.
    if (b.packNum < 1 || b.packNum > kMaxPacks || b.packId >= b.packNum) {
        lav_log_write("I", "onC2CVideoFrame|invalid packs. frameId:%llu, packNum:%d, packId:%d, frameLen:%d",
                      ull(b.frameId), b.packNum, b.packId, int(b.frameLen));
        resetReassembly();
        return;
    }
    // The slice's own length must also match the bytes that arrived with it.
    if (b.packLen < 1 || b.packLen > kMaxVideoSlice || b.packLen != n) {
        lav_log_write("I", "onC2CVideoFrame|invalid. frameId:%llu, packNum:%d, packId:%d, packLen:%d, frameLen:%d",
                      ull(b.frameId), b.packNum, b.packId, b.packLen, int(b.frameLen));
        resetReassembly();
        return;
    }
    // Keeps the copy further down inside m_reassembly.
    if (end > kReassemblyBytes) {
        lav_log_write("I", "onC2CVideoFrame|too long. fid:%llu,packs:%d, pid:%d, len:%d,packLen:%d", ull(b.frameId),
                      b.packNum, b.packId, int(b.frameLen), b.packLen);
        resetReassembly();
        return;
    }
    if (b.frameLen < 1 || b.frameLen > kReassemblyBytes) {
        lav_log_write("I", "onC2CVideoFrame|invalid fLen:%d", int(b.frameLen));
        resetReassembly();
        return;
    }
    // Together with the limit on packLen, this makes slices with different ids cover separate
    // ranges inside the frame. The completion test depends on that.
    if (end > b.frameLen) {
        lav_log_write("I",
                      "onC2CVideoFrame|invalid slice range. frameId:%llu, packNum:%d, packId:%d, packLen:%d, "
                      "frameLen:%d",
                      ull(b.frameId), b.packNum, b.packId, b.packLen, int(b.frameLen));
        resetReassembly();
        return;
    }
    const uint32_t actual = video_slice_crc32(m_decode.data(), n);
    if (actual != b.crc) {
        lav_log_write("I", "onC2CVideoFrame|crc-mismatch. frameId:%llu, packNum:%d, packId:%d, expect:%u, actual:%u",
                      ull(b.frameId), b.packNum, b.packId, b.crc, actual);
        resetReassembly();
        return;
    }
    // One buffer serves one frame at a time: a slice with any other id, higher or lower, drops
    // what was gathered and starts its own frame. The first slice to arrive fixes the length,
    // slice count and descriptor.
    if (b.frameId != m_frameId) {
        resetReassembly();
        m_frameId = b.frameId;
        m_frameLen = b.frameLen;
        m_packNum = b.packNum;
        m_frameDesc = b.desc;
    } else if (b.frameLen != m_frameLen || b.packNum != m_packNum) {
        // Slices of one frame must agree on its length and slice count, or the totals used to
        // detect completion would mean nothing.
        lav_log_write("I", "onC2CVideoFrame|metadata mismatch. frameId:%llu, packNum:%d/%d, frameLen:%d/%u",
                      ull(b.frameId), b.packNum, m_packNum, int(b.frameLen), m_frameLen);
        resetReassembly();
        return;
    }
    // Counting a repeat would finish a frame too early: with packNum 3, slice 0 twice plus slice 1
    // would bring m_got to 3 while slice 2 is absent.
    if (m_packGot[b.packId]) {
        if (shouldLogVideoDetail()) {
            lav_log_write("D", "onC2CVideoFrame|fromip:%s, fromport:%u|frameId:%llu, packId:%d duplicate|skip",
                          ip.c_str(), port, ull(b.frameId), b.packId);
            m_detailSkipped = 0;
        }
        return;
    }
    // The position depends only on packId, so slices may arrive in any order.
    std::memcpy(m_reassembly.data() + size_t(b.packId) * kMaxVideoSlice, m_decode.data(), n);
    m_packGot[b.packId] = true;
    ++m_got;
    m_videoLen += b.packLen;
    // Slices do not overlap and none passes the frame's end, so a byte total equal to m_frameLen
    // means there is no gap. If a middle slice is 10 bytes short, the total stays 10 below and the
    // frame waits until another id replaces it.
    if (m_got >= m_packNum && m_videoLen >= m_frameLen) {
        if (m_got == m_packNum && m_videoLen == m_frameLen) {
            int retry = 0;
            // Must run before the reset below, which clears the length and descriptor passed here.
            const int ret = pushVideoFrame(m_reassembly.data(), m_frameLen, m_frameDesc, &retry);
            if (ret == 0)
                lav_log_write("I",
                              "onC2CVideoFrame|fromip:%s, fromport:%u|frameId:[%llu, %llu], packNum:%d, "
                              "videoLen:%d|succ",
                              ip.c_str(), port, ull(b.frameId), ull(m_frameId), m_packNum, int(m_videoLen));
            else
                lav_log_write("I",
                              "onC2CVideoFrame|fromip:%s, fromport:%u|frameId:[%llu, %llu], packNum:%d, "
                              "videoLen:%d|video_queue_push fail:%d,retry:%d",
                              ip.c_str(), port, ull(b.frameId), ull(m_frameId), m_packNum, int(m_videoLen), ret,
                              retry);
        } else {
            lav_log_write("I",
                          "onC2CVideoFrame|fromip:%s, fromport:%u|frameId:[%llu, %llu], packNum:%d, "
                          "videoLen:%d|ignore-corrupt",
                          ip.c_str(), port, ull(b.frameId), ull(m_frameId), m_packNum, int(m_videoLen));
        }
        // Also done when the push failed: a frame the queue refused is dropped, not offered again.
        resetReassembly();
        return;
    }
    // Normal state between slices; sampled, because it is reached for each slice that does not
    // complete its frame.
    if (shouldLogVideoDetail()) {
        lav_log_write("D",
                      "onC2CVideoFrame|fromip:%s, fromport:%u|frameId:[%llu, %llu], packNum:%d, got:%d, "
                      "skipped:%d|not enough(sample)",
                      ip.c_str(), port, ull(b.frameId), ull(m_frameId), m_packNum, m_got, m_detailSkipped);
        m_detailSkipped = 0;
    }
}

} // namespace lav
