/*
 * Takes one encoded frame at a time, checks that a call is in a state to send, picks a route from
 * a snapshot of the engine state, and passes the frame on whole or in slices. The counters feed a
 * summary line on every 30th attempt that gets past the checks. A failed send is counted and not
 * retried.
 */
#include "lav_frame_sender.h"

#include "lav_log.h"
#include "p2p_engine.h"

#include <algorithm>
#include <syslog.h>
#include <unistd.h>

namespace lav {
namespace {

constexpr size_t kMaxFrame = 1 << 20;
constexpr MediaDescriptor kDescriptor {640, 480, 15, 800, 0, 0};

} // namespace

void FrameSender::reset()
{
    // Sliced frames are numbered from 1 again after this, and the two one-time log lines may
    // appear once more. sliceGapUs keeps its value.
    m_frameId = 0;
    m_sendAttemptCount = 0;
    m_statExFrames = m_statSlices = m_statSendErr = m_statNoRoute = 0;
    statIdr = statSpsPps = 0;
    m_sendSkipLogged = m_routeLogged = false;
}

void FrameSender::sendEncodedFrame(const uint8_t *data, size_t len)
{
    // Skipped frames count too, so the interval of 30 is in attempts, not in frames sent.
    const int64_t attempt = ++m_sendAttemptCount;
    if (attempt == 1 || attempt % 30 == 0)
        lav_system_log("[LumivorAV][video] send attempt=%lld len=%d", static_cast<long long>(attempt), int(len));
    // One copy serves the checks, the route and the summary. Changes made while slices go out are
    // noticed only through the isTerminated and videoPaused calls in the loop.
    const EngineState s = m_engine.state();
    if (len < 1 || len > kMaxFrame || s.videoPaused || s.terminated || s.myAccount == 0 || s.toAccount == 0) {
        if (!m_sendSkipLogged) {
            m_sendSkipLogged = true;
            lav_system_log("[LumivorAV][video] send skipped len=%d paused=%d terminated=%d coreTerminate=%d my=%lld "
                           "to=%lld chatState=%d chatType=%d",
                           int(len), s.videoPaused, s.terminated, s.terminated, static_cast<long long>(s.myAccount),
                           static_cast<long long>(s.toAccount), s.chatState, s.chatType);
        }
        return;
    }
    const bool direct = s.srvSock && s.toState == 1 && s.isTcp == 0;
    const bool relay = s.videoSock && s.videoConnected && s.videoState == 1;
    // An equal address for both sides is taken to mean that they share a network.
    const bool lan = direct && s.myIp == s.toIp;
    if (!m_routeLogged) {
        m_routeLogged = true;
        lav_system_log("[LumivorAV][video] first send route len=%d direct=%d relay=%d lan=%d toState=%d videoState=%d",
                       int(len), direct, relay, lan, s.toState, s.videoState);
    }
    // A direct path outside the LAN gets slices even for a small frame and even when the relay is
    // up; the relay carries whole frames only when there is no direct path.
    if (len <= kMaxVideoFrameEx && (lan || (!direct && relay))) {
        const int ret = m_engine.c2cVideoFrameEx(data, len, kDescriptor);
        if (ret == 0)
            ++m_statExFrames;
        else
            ++m_statSendErr;
        if (attempt == 1 || attempt % 30 == 0 || ret != 0)
            lav_system_log("[LumivorAV][video] send Ex done attempt=%lld ret=%d len=%d",
                           static_cast<long long>(attempt), ret, int(len));
    } else if (direct || relay) {
        // Taken once per frame, so all its slices share one number; frames sent whole use none.
        const uint64_t frameId = ++m_frameId;
        // Rounds up: with 1400-byte slices, 3000 bytes give (3000 + 1399) / 1400 = 3 slices of
        // 1400, 1400 and 200 bytes. The 1 MiB limit gives 749, well within 16 bits.
        const auto packNum = uint16_t((len + kMaxVideoSlice - 1) / kMaxVideoSlice);
        for (uint16_t packId = 0; packId < packNum; ++packId) {
            if (m_engine.isTerminated())
                break;
            const size_t offset = size_t(packId) * kMaxVideoSlice;
            const auto packLen = uint16_t(std::min(kMaxVideoSlice, len - offset));
            const int ret = m_engine.c2cVideoFrame(frameId, packNum, packId, uint32_t(len), data + offset, packLen,
                                                   kDescriptor);
            if (ret != 0) {
                ++m_statSendErr;
                // The rest of the frame is given up after one failed slice.
                break;
            }
            ++m_statSlices;
            // Leaves before the pause, which is only needed between slices.
            if (packId + 1 == packNum)
                break;
            if (sliceGapUs > 0)
                usleep(useconds_t(sliceGapUs));
            // Tested after the sleep, so a pause that began meanwhile stops the next slice.
            if (m_engine.videoPaused())
                break;
        }
    } else {
        ++m_statNoRoute;
    }
    if (attempt % 30 == 0)
        lav_system_log("[LumivorAV] 视频发送统计: ex=%d slices=%d idr=%d spsPps=%d sendErr=%d noRoute=%d direct=%d "
                       "relay=%d | toState=%d to=%s:%u local=%s:%u videoState=%d",
                       m_statExFrames.load(), m_statSlices.load(), statIdr.load(), statSpsPps.load(),
                       m_statSendErr.load(), m_statNoRoute.load(), direct, relay, s.toState, s.toIp.c_str(), s.toPort,
                       s.toLocalIp.c_str(), s.toLocalPort, s.videoState);
}

} // namespace lav
