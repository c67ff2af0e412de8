/*
 * Keeps one single-shot timer per key in a hash, and a new run() for a key replaces the timer
 * still waiting there.
 */
#include "app/wallet/services/utils/debouncer.h"

#include <QTimer>

namespace qv::wallet {

Debouncer::Debouncer(QObject *parent) : QObject(parent) {}

Debouncer::~Debouncer() = default; // timers are children

void Debouncer::run(std::function<void()> action, std::chrono::milliseconds delay, const QString &key)
{
    if (QTimer *old = m_timers.take(key)) {
        old->stop();
        old->deleteLater();
    }
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [this, key, timer, action = std::move(action)] {
        // Removes the entry only if it still belongs to this timer, so a newer one survives.
        if (m_timers.value(key) == timer)
            m_timers.remove(key);
        timer->deleteLater();
        // Runs last, with the key already free, so the action may call run() for the same key
        // again.
        action();
    });
    m_timers.insert(key, timer);
    timer->start(delay);
}

} // namespace qv::wallet
