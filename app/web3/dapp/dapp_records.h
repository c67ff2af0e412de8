#pragma once

// The records of the open platform's replies (catalogue, authorizations,
// subscriptions, payments, banners) and the one error of the DApp API.
// Readers never fail: missing or malformed values give the defaults below.

#include "app/core/json/json.h"
#include "app/core/models/dapp_info.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

struct DappCategory
{
    qint64 id = 0;
    QString name;

    static DappCategory fromJson(const Json &object);
    bool operator==(const DappCategory &) const = default;
};

struct DappListPage
{
    QList<DappInfo> items;
    qint64 total = 0;
};

struct DappAuthorization
{
    QString id;
    QString openId;
    QString dappId;
    QString dappName;
    std::optional<QString> dappIcon;
    std::optional<QString> homeUrl;
    QStringList scopes;
    std::optional<QDateTime> createdAt;  // local time
    std::optional<QDateTime> lastUsedAt; // local time

    static DappAuthorization fromJson(const Json &object);
};

struct DappExternalSubscription
{
    QString status = QStringLiteral("none");
    bool active = false;
    std::optional<QDateTime> effectiveAt;
    std::optional<QDateTime> expiresAt;
    std::optional<QDateTime> cancelAt;
    QString price = QStringLiteral("0.01");
    QString currency = QStringLiteral("USDT");
    std::optional<qint64> periodDays;

    static DappExternalSubscription fromJson(const Json &object);
};

struct DappPaymentResult
{
    bool ok = false;
    std::optional<QString> orderId;
    std::optional<QString> tradeNo;
    std::optional<QString> message;
    // The server answered and refused the payment (a wrong PIN, ...): nothing
    // was paid, so the user may try again.
    bool refused = false;
    // The request reached the server but its outcome is not known (no answer,
    // or an answer that cannot be read): the payment may have gone through,
    // so it is neither a success nor a failure to retry.
    bool unknown = false;

    static DappPaymentResult failure(const QString &why) { return {false, std::nullopt, std::nullopt, why}; }
    static DappPaymentResult refusal(const QString &why) { return {false, std::nullopt, std::nullopt, why, true}; }
    static DappPaymentResult unknownOutcome()
    {
        return {false, std::nullopt, std::nullopt, QStringLiteral("payment_unknown"), false, true};
    }
};

// The DApp API's error: one code text. Its text form is "DappApiException(<code>)".
class DappApiException
{
public:
    explicit DappApiException(QString code) : m_code(std::move(code)) {}
    const QString &code() const { return m_code; }
    QString toString() const { return QStringLiteral("DappApiException(%1)").arg(m_code); }
    bool operator==(const DappApiException &) const = default;

private:
    QString m_code;
};

// A value of a DApp API call that can fail with DappApiException.
template<class T>
struct DappApiOutcome
{
    T value{};
    std::optional<DappApiException> error;

    bool ok() const { return !error.has_value(); }
    static DappApiOutcome failed(QString code) { return {T{}, DappApiException(std::move(code))}; }
};

// One banner of the DApp center's carousel.
struct DiscoverAdvertisement
{
    QString internalName;
    QString imageUrl;
    QString targetType; // lower case
    QString targetValue;
    QString targetLabel;

    bool opensUrl() const { return targetType == QLatin1String("url"); }
    bool opensDapp() const { return targetType == QLatin1String("dapp"); }

    // None when the id is empty, the image address is not a web address, or
    // the target is not valid ("dapp" with a value, "url" with a web address).
    static std::optional<DiscoverAdvertisement> fromJson(const Json &object);
    // http or https, a host, no user information.
    static bool isWebAddress(const QString &text);
};

namespace DappRecordReaders {

// Date rule of the open platform: an integer is milliseconds since the epoch
// (local time); `truncateFractions` reads other numbers truncated, else they
// give none; any other value is read as ISO-8601 text (none when it does not parse).
std::optional<QDateTime> time(const Json *value, bool truncateFractions);

} // namespace DappRecordReaders
