#pragma once

#include <chrono>

namespace qv::wallet {

class DoToast;
class ThrottleUtil;

// The offline notice that wallet pages show before a network action when
// there is no connectivity; repeated calls within the interval show it once.
class NetworkUtil
{
public:
    static constexpr std::chrono::milliseconds kDefaultInterval{3000};

    NetworkUtil(ThrottleUtil &throttle, DoToast &toast) : m_throttle(throttle), m_toast(toast) {}

    void networkMessage();

    void setInterval(std::chrono::milliseconds interval) { m_interval = interval; }

private:
    ThrottleUtil &m_throttle;
    DoToast &m_toast;
    std::chrono::milliseconds m_interval = kDefaultInterval;
};

} // namespace qv::wallet
