#include "app/wallet/services/network/wallet_stats_service.h"

#include "app/wallet/services/utils/app_log.h"

namespace qv::wallet {

QCoro::Task<void> WalletStatsService::trackEvent(QList<Json> items)
{
    AppLog::d(QStringLiteral("trackEvent skipped (%1 events): upload disabled").arg(items.size()));
    co_return;
}

} // namespace qv::wallet
