#pragma once

#include <QHash>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>

class QTimer;

namespace qv::wallet {

// Keyed throttle, one per window engine. Main thread only.
//
// throttle() runs `action` at once unless the key is throttled; running it marks
// the key throttled for `duration`. A call while throttled is dropped silently.
// Keys are kept only while their timer runs.
class ThrottleUtil : public QObject
{
    Q_OBJECT
public:
    explicit ThrottleUtil(QObject *parent = nullptr);
    ~ThrottleUtil() override;
    Q_DISABLE_COPY(ThrottleUtil)

    void throttle(const std::function<void()> &action, std::chrono::milliseconds duration, const QString &key);

    bool isThrottled(const QString &key) const { return m_throttled.value(key, false); }
    int activeKeys() const { return int(m_timers.size()); }

private:
    QHash<QString, bool> m_throttled;
    QHash<QString, QTimer *> m_timers;
};

} // namespace qv::wallet
