#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace lav {

class P2pEngine;

// Sends encoded H.264 frames (Annex-B) to the peer: whole in one VideoFrameEx when
// the frame fits (at most 8156 bytes) and the path is the LAN or the TCP relay,
// otherwise cut into slices of at most 1400 bytes sent 300 µs apart.
// Runs on the video send thread; `reset` at every video start.
class FrameSender
{
public:
    explicit FrameSender(P2pEngine &engine) : m_engine(engine) {}

    void reset();
    void sendEncodedFrame(const uint8_t *data, size_t len);

    // Statistics of the current start.
    int64_t sendAttemptCount() const { return m_sendAttemptCount; }
    int exFrames() const { return m_statExFrames; }
    int slices() const { return m_statSlices; }
    int sendErrors() const { return m_statSendErr; }
    int noRoute() const { return m_statNoRoute; }
    // Figures of the encoder that the summary line reports.
    std::atomic<int> statIdr {0};
    std::atomic<int> statSpsPps {0};
    // Pause between two slices of one frame (microseconds).
    int sliceGapUs = 300;

private:
    P2pEngine &m_engine;
    std::atomic<uint64_t> m_frameId {0};
    std::atomic<int64_t> m_sendAttemptCount {0};
    std::atomic<int> m_statExFrames {0};
    std::atomic<int> m_statSlices {0};
    std::atomic<int> m_statSendErr {0};
    std::atomic<int> m_statNoRoute {0};
    bool m_sendSkipLogged = false;
    bool m_routeLogged = false;
};

} // namespace lav
