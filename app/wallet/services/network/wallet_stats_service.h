#pragma once

#include "app/wallet/services/hive/track_event_manager.h"
#include "app/wallet/services/network/request_imlp.h"

namespace qv::wallet {

// The analytics uploader of the wallet backend. The upload is switched off: it
// accepts a batch and completes at once without sending anything.
class WalletStatsService : public RequestImlp
{
public:
    using RequestImlp::RequestImlp;

    QCoro::Task<void> trackEvent(QList<Json> items);

    // The analytics queue's uploader: each batch goes to a new client of this
    // window (`config` must outlive the queue).
    static TrackEventManager::Uploader uploader(ConfigService &config);
};

} // namespace qv::wallet
