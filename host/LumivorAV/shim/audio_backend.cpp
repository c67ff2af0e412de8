/*
 * Replaces the device with memory: the tap and copies of the scheduled buffers sit behind one
 * mutex. A non-null tap means started; stop clears it but keeps the recorded buffers.
 */
#include "audio_backend.h"


namespace lav {

bool FakeAudioBackend::start(Tap tap, std::string &error)
{
    if (failStart) {
        error = "no audio device";
        return false;
    }
    std::lock_guard lock(m_mutex);
    m_tap = std::move(tap);
    return true;
}

void FakeAudioBackend::stop()
{
    std::lock_guard lock(m_mutex);
    m_tap = nullptr;
}

void FakeAudioBackend::schedule(const float *samples, size_t count)
{
    std::lock_guard lock(m_mutex);
    m_scheduled.emplace_back(samples, samples + count);
}

bool FakeAudioBackend::deliver(const CaptureBlock &block)
{
    std::lock_guard lock(m_mutex);
    if (!m_tap)
        return false;
    // Called with the mutex held, so the tap must not call this object's locking methods.
    m_tap(block);
    return true;
}

std::vector<std::vector<float>> FakeAudioBackend::scheduled() const
{
    std::lock_guard lock(m_mutex);
    return m_scheduled;
}

bool FakeAudioBackend::started() const
{
    std::lock_guard lock(m_mutex);
    return bool(m_tap);
}

} // namespace lav
