/*
 * Copies the permitted DApps into a new list, so the input stays unchanged; the result can be
 * empty.
 */
#include "app/im/account/halvento_surface_policy.h"

QList<DappInfo> HalventoSurfacePolicy::visibleDappInfos(const QList<DappInfo> &dapps, bool walletFeaturesEnabled)
{
    if (walletFeaturesEnabled)
        return dapps;
    QList<DappInfo> out;
    for (const DappInfo &d : dapps) {
        if (d.capabilities.contains(QStringLiteral("WEB3")))
            out.append(d);
    }
    return out;
}
