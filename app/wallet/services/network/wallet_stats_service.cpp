/*
 * Accepts analytics batches and drops them: uploader() hands each batch to a coroutine with a
 * client of its own, and trackEvent() logs the batch size and finishes.
 */
#include "app/wallet/services/network/wallet_stats_service.h"

#include "platform/log.h"

namespace qv::wallet {

QCoro::Task<void> WalletStatsService::trackEvent(QList<Json> items)
{
    qv::log::entry(qv::log::wallet(), qv::log::Level::Debug, u"[Wallet] ", QStringLiteral("trackEvent skipped (%1 events): upload disabled").arg(items.size()));
    co_return;
}

namespace {

QCoro::Task<void> uploadBatch(ConfigService *config, QList<Json> items)
{
    // The client lives in this coroutine's frame, so it outlasts the task that runs on it.
    WalletStatsService service(*config);
    QCoro::Task<void> task = service.trackEvent(std::move(items));
    co_await task;
}

} // namespace

TrackEventManager::Uploader WalletStatsService::uploader(ConfigService &config)
{
    // The lambda is not a coroutine itself: uploadBatch() gets its own copy of the pointer and the
    // batch, so its frame does not refer to the lambda's capture.
    return [config = &config](QList<Json> items) { return uploadBatch(config, std::move(items)); };
}

} // namespace qv::wallet
