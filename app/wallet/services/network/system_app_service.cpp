/*
 * Fetches the remote app configuration through the inherited request pipeline and decodes it.
 * Failed requests, unreadable data and exceptions all end as an empty result, with decoding errors
 * and exceptions logged here.
 */
#include "app/wallet/services/network/system_app_service.h"

#include "app/wallet/services/network/config_service.h"
#include "platform/log.h"

namespace qv::wallet {

SystemAppService::SystemAppService(ConfigService &config)
    : RequestImlp(config, ConfigService::defaultOrigin() + QStringLiteral("/api"))
{
}

QCoro::Task<std::optional<AppConfigInfo>> SystemAppService::getSystemAppConfig(QString build)
{
    // get() throws RequestError for an empty body or a 2xx other than 200; the catch below turns
    // that into an empty result.
    try {
        // A named local: g++ 12 cannot hold a braced temporary across co_await.
        QueryParams query{{QStringLiteral("platform"), QStringLiteral("macos")}, {QStringLiteral("build"), build}};
        const std::optional<Json> answer = co_await get(QStringLiteral("/system/v1/app/config"), std::move(query));
        // The key has to be checked first, because operator[] on a const Json requires it to
        // exist.
        if (!answer || !answer->is_object() || !answer->contains("data"))
            co_return std::nullopt;
        Result<AppConfigInfo> config = AppConfigInfo::fromJson((*answer)["data"]);
        if (!config) {
            qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("getSystemAppConfig error ") + config.error());
            co_return std::nullopt;
        }
        co_return std::move(config).value();
    } catch (const std::exception &e) {
        qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("getSystemAppConfig error ") + QString::fromUtf8(e.what()));
        co_return std::nullopt;
    }
}

} // namespace qv::wallet
