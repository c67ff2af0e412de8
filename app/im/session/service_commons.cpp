/*
 * Supplies the window's clock and announces changes in two signals, so direct listeners of
 * partsChanged() run after those of changing().
 */
#include "app/im/session/service_commons.h"

#include <QDateTime>

ServiceCommons::ServiceCommons(SessionEnvironment env, QObject *parent)
    : QObject(parent),
      m_env(std::move(env))
{
}

qint64 ServiceCommons::nowMs() const
{
    return m_env.nowMs ? m_env.nowMs() : QDateTime::currentMSecsSinceEpoch();
}

void ServiceCommons::notify(unsigned what)
{
    Q_EMIT changing(what);
    Q_EMIT partsChanged(what);
}
