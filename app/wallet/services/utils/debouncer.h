#pragma once

#include <QHash>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>

class QTimer;

namespace qv::wallet {

// Keyed debounce, shared by all callers of one window engine. Main thread only.
//
// run() replaces any pending action of the key and runs the new one after
// `delay`; the key is forgotten just before the action runs.
class Debouncer : public QObject
{
    Q_OBJECT
public:
    explicit Debouncer(QObject *parent = nullptr);
    ~Debouncer() override;
    Q_DISABLE_COPY(Debouncer)

    void run(std::function<void()> action, std::chrono::milliseconds delay, const QString &key);

    bool isPending(const QString &key) const { return m_timers.contains(key); }

private:
    QHash<QString, QTimer *> m_timers;
};

} // namespace qv::wallet
