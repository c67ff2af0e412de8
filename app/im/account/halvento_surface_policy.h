#pragma once

#include "app/core/models/dapp_info.h"

#include <QList>

// Which DApps a session may see: everything with the wallet features on,
// otherwise only the DApps that declare the "WEB3" capability, in their order.
namespace HalventoSurfacePolicy {

QList<DappInfo> visibleDappInfos(const QList<DappInfo> &dapps, bool walletFeaturesEnabled);

} // namespace HalventoSurfacePolicy
