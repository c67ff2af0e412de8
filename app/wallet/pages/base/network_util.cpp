/*
 * Shows the localised offline toast through the host's shared throttle, under a key apart from the
 * one for copies.
 */
#include "app/wallet/pages/base/network_util.h"

#include "app/core/l10n/app_strings.h"
#include "app/wallet/pages/base/do_toast.h"
#include "app/wallet/services/utils/throttle_util.h"

namespace qv::wallet {

void NetworkUtil::networkMessage()
{
    m_throttle.throttle([this] { m_toast.baseToast(AppStrings::s(QStringLiteral("wallet.networkOffline"))); },
                        m_interval, QStringLiteral("network_none"));
}

} // namespace qv::wallet
