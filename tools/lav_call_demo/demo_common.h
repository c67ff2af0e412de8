#pragma once

// What both ways of running a party of lav_call_demo share: the arguments, the
// accounts, printing, waiting and the fake microphone's tone.
#include "audio_backend.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace demo {

constexpr int64_t kCaller = 1001;
constexpr int64_t kCallee = 2002;

struct Args
{
    std::string role, server, bind, png = "remote.png", ipBase = "127.0.9.";
    double seconds = 3;
    bool channel = false; // through the call window's method channel
};

// One line on stdout, whole, from any thread.
void say(const char *format, ...) __attribute__((format(printf, 1, 2)));
inline void say(const char *format, ...)
{
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::printf("\n");
    std::fflush(stdout);
}

// Polls `pred` every 5 ms with `between` run in the pauses (an event loop's turn,
// or nothing), up to `limit`.
template<typename Pred, typename Between>
bool waitFor(Pred pred, std::chrono::milliseconds limit, Between between)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (pred())
            return true;
        between();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return pred();
}

template<typename Pred>
bool waitFor(Pred pred, std::chrono::milliseconds limit)
{
    return waitFor(pred, limit, [] {});
}

// A 440 Hz tone into a fake microphone: 1024 frames of 48 kHz mono every
// 21.3 ms on a thread of its own, until destroyed.
class ToneFeeder
{
public:
    explicit ToneFeeder(lav::FakeAudioBackend *mic)
        : m_thread([this, mic] {
              std::vector<float> block(1024);
              long n = 0;
              auto next = std::chrono::steady_clock::now();
              while (m_feeding) {
                  for (auto &s : block)
                      s = 0.3f * float(std::sin(2 * M_PI * 440 * double(n++) / 48000.0));
                  lav::CaptureBlock b;
                  b.data = block.data();
                  b.frames = 1024;
                  b.channels = 1;
                  b.rate = 48000;
                  mic->deliver(b);
                  next += std::chrono::microseconds(21333);
                  std::this_thread::sleep_until(next);
              }
          })
    {
    }
    ~ToneFeeder()
    {
        m_feeding = false;
        m_thread.join();
    }
    ToneFeeder(const ToneFeeder &) = delete;
    ToneFeeder &operator=(const ToneFeeder &) = delete;

private:
    std::atomic<bool> m_feeding {true};
    std::thread m_thread;
};

} // namespace demo
