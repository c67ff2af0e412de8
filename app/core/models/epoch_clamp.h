#pragma once

#include <QtGlobal>

#include <algorithm>

// The span of times a message, conversation or profile may carry: years 1 to
// 9999. Times from servers and files are clamped into it where they enter,
// so no later arithmetic on them overflows.
constexpr qint64 kEarliestEpochMs = -62'135'596'800'000;
constexpr qint64 kLatestEpochMs = 253'402'300'799'999;
constexpr qint64 clampEpochMs(qint64 ms)
{
    return std::clamp(ms, kEarliestEpochMs, kLatestEpochMs);
}
