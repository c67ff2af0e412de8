#pragma once

#include "app/wallet/services/config/app_config_info.h"
#include "app/wallet/services/network/request_imlp.h"

namespace qv::wallet {

// The remote configuration request. It always goes to the fixed default
// backend origin, whatever address the configuration in force names.
class SystemAppService : public RequestImlp
{
public:
    explicit SystemAppService(ConfigService &config);

    // The "data" object of the answer, or none (missing, unreadable, failed).
    QCoro::Task<std::optional<AppConfigInfo>> getSystemAppConfig(QString build);
};

} // namespace qv::wallet
