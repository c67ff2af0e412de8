/*
 * Reduces the platform's network state to one short text and reports its changes. kindOf() does
 * the mapping; followSystem() takes a first reading and then passes later ones to setKind(), which
 * drops repeats. A manual object has no such source and changes only through setKind().
 */
#include "app/wallet/services/config/connectivity.h"

#include <QNetworkInformation>

namespace qv::wallet {

namespace {

QString kindOf(QNetworkInformation *info)
{
    if (!info)
        return QStringLiteral("other");
    // Checked before the medium, so that a disconnected device is "none" whatever medium it
    // reports. Other reachability values, unknown included, count as connected.
    if (info->reachability() == QNetworkInformation::Reachability::Disconnected)
        return Connectivity::kNone.toString();
    switch (info->transportMedium()) {
    case QNetworkInformation::TransportMedium::WiFi:
        return QStringLiteral("wifi");
    case QNetworkInformation::TransportMedium::Ethernet:
        return QStringLiteral("ethernet");
    case QNetworkInformation::TransportMedium::Cellular:
        return QStringLiteral("mobile");
    default:
        return QStringLiteral("other");
    }
}

} // namespace

std::unique_ptr<Connectivity> Connectivity::system(QObject *parent)
{
    // The constructor is private, so std::make_unique could not call it.
    std::unique_ptr<Connectivity> c(new Connectivity(QStringLiteral("other"), parent));
    c->followSystem();
    return c;
}

std::unique_ptr<Connectivity> Connectivity::manual(const QString &kind, QObject *parent)
{
    return std::unique_ptr<Connectivity>(new Connectivity(kind, parent));
}

Connectivity::~Connectivity() = default;

void Connectivity::followSystem()
{
    // Without a back end (no network manager to ask) the kind stays "other":
    // requests are tried and fail by themselves when there is no network.
    if (!QNetworkInformation::instance()
        && !QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
        return;
    QNetworkInformation *info = QNetworkInformation::instance();
    // Set without `changed`, since nobody can be listening before system() has returned the
    // object.
    m_kind = kindOf(info);
    auto update = [this, info] { setKind(kindOf(info)); };
    // One network switch may raise both signals; setKind() lets through only a real change of
    // kind. With `this` as context the connections end with the object.
    connect(info, &QNetworkInformation::reachabilityChanged, this, update);
    connect(info, &QNetworkInformation::transportMediumChanged, this, update);
}

void Connectivity::setKind(const QString &kind)
{
    if (kind == m_kind)
        return;
    m_kind = kind;
    Q_EMIT changed(m_kind);
}

} // namespace qv::wallet
