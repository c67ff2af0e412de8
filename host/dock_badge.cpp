#include "host/dock_badge.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>

#include <cmath>

namespace DockBadge {

QString badgeLabel(qint64 n)
{
    if (n < 1)
        return {};
    if (n > 99)
        return QStringLiteral("99+");
    return QString::number(n);
}

qint64 intArgument(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? 1 : 0;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return value.toLongLong();
    case QMetaType::Double: {
        const double d = value.toDouble();
        if (!std::isfinite(d))
            return 0;
        if (d >= 9.2e18)
            return std::numeric_limits<qint64>::max();
        if (d <= -9.2e18)
            return std::numeric_limits<qint64>::min();
        return static_cast<qint64>(d);
    }
    default:
        return 0;
    }
}

bool sendLauncherCount(qint64 count)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/com/quorvex/quorvexDesktop"),
                                                     QStringLiteral("com.canonical.Unity.LauncherEntry"),
                                                     QStringLiteral("Update"));
    const QVariantMap properties{{QStringLiteral("count"), QVariant::fromValue<qint64>(std::max<qint64>(count, 0))},
                                 {QStringLiteral("count-visible"), count > 0}};
    signal << launcherUri() << properties;
    return bus.send(signal);
}

} // namespace DockBadge
