/*
 * Decides whether the Swap and Buy actions are shown and which address they open. applyFromJson()
 * replaces both settings at once, and isVisible() judges the address anew on each call, so an
 * enabled action with an unusable address stays hidden.
 */
#include "app/wallet/services/config/wallet_actions_config.h"

#include "platform/app_config.h"

#include <QUrl>

namespace qv::wallet {

namespace {
const QString kDefaultSwapUrl = QStringLiteral("https://swap.unconfigured.invalid/");
} // namespace

WalletActionConfig WalletActionConfig::fromJson(const Json &raw, const QString &defaultUrl)
{
    if (!raw.is_object())
        return {false, defaultUrl};
    WalletActionConfig c;
    const auto enabled = raw.find("enabled");
    // Only a JSON true enables: the text "true" or the number 1 leaves the action off.
    c.enabled = enabled != raw.end() && enabled->is_boolean() && enabled->get<bool>();
    const auto url = raw.find("url");
    c.url = (url == raw.end() || url->is_null()) ? defaultUrl : qv::json::toText(*url, defaultUrl);
    c.url = c.url.trimmed();
    return c;
}

bool WalletActionConfig::isVisible() const
{
    if (!enabled)
        return false;
    const QUrl u(url.trimmed(), QUrl::StrictMode);
    if (!u.isValid())
        return false;
    const QString scheme = u.scheme().toLower();
    return (scheme == u"http" || scheme == u"https") && !u.host().isEmpty() && u.userInfo().isEmpty();
}

WalletActionsConfig::WalletActionsConfig() : m_swap{false, defaultSwapUrl()}, m_buy{false, QString()} {}

WalletActionsConfig &WalletActionsConfig::instance()
{
    static WalletActionsConfig config;
    return config;
}

QString WalletActionsConfig::defaultSwapUrl()
{
    // Registered before the read, so that the setting has its default when it is looked up.
    AppConfig::instance().registerDefault(QLatin1String(kSwapUrlSetting), kDefaultSwapUrl);
    return AppConfig::instance().text(QLatin1String(kSwapUrlSetting));
}

void WalletActionsConfig::applyFromJson(const Json &raw)
{
    // Static because `o` may refer to it until the end of the method.
    static const Json empty = Json::object();
    const Json &o = raw.is_object() ? raw : empty;
    const auto swap = o.find("swap");
    const auto buy = o.find("buy");
    // A missing action is passed as null and so comes out disabled, even if an earlier call had
    // enabled it. Buy has no default address.
    m_swap = WalletActionConfig::fromJson(swap == o.end() ? Json() : *swap, defaultSwapUrl());
    m_buy = WalletActionConfig::fromJson(buy == o.end() ? Json() : *buy, QString());
}

} // namespace qv::wallet
