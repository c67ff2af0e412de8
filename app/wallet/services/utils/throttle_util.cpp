/*
 * A leading-edge throttle: the flag of a key is set before its action runs and cleared by a
 * single-shot timer that starts after the action returns.
 */
#include "app/wallet/services/utils/throttle_util.h"

#include <QTimer>

namespace qv::wallet {

ThrottleUtil::ThrottleUtil(QObject *parent) : QObject(parent) {}

ThrottleUtil::~ThrottleUtil() = default; // timers are children

void ThrottleUtil::throttle(const std::function<void()> &action, std::chrono::milliseconds duration,
                            const QString &key)
{
    if (m_throttled.value(key, false))
        return;
    // Set before action() so that a call with the same key from inside the action is dropped
    // instead of recursing.
    m_throttled.insert(key, true);
    action();

    if (QTimer *old = m_timers.take(key))
        old->deleteLater();
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [this, key, timer] {
        m_throttled.remove(key);
        if (m_timers.value(key) == timer)
            m_timers.remove(key);
        timer->deleteLater();
    });
    m_timers.insert(key, timer);
    timer->start(duration);
}

} // namespace qv::wallet
