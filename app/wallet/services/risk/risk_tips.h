#pragma once

// Risk checks before the wallet sends to an address and before the browser
// opens a DApp, from the stored verdicts of the box "risk_addr": blacklisted
// entries warn (and "forbid" stops); a DApp the user once confirmed with the
// risk statement ticked opens without asking. Also the small risk labels of
// addresses. Main thread.

#include "app/wallet/services/hive/check_address_info.h"
#include "app/wallet/services/risk/risk_dialogs.h"
#include "app/wallet/storage/db/wallet_rows.h"
#include "app/wallet/storage/keys/wallet_result.h"
#include "app/core/json/json.h"

#include <QColor>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace qv::wallet {

class AppDatabase;
class BoxEngine;
class ConfigService;
class LoadingDialog;

struct RiskTextInfo
{
    QString text;
    QColor textColor;
    QColor color; // background

    Json toJson() const; // {"text", "textColor", "color"}, colours as ARGB numbers
    bool operator==(const RiskTextInfo &) const = default;
};

struct RiskTipsDeps
{
    ConfigService *config = nullptr;   // the backend's address check and the box engine (may be null)
    AppDatabase *db = nullptr;         // DApp rows (may be null: none)
    LoadingDialog *loading = nullptr;  // the global loading overlay (may be null)
    RiskTipDialog *tip = nullptr;      // null: a tip answers false
    DappCheckSheet *sheet = nullptr;   // null: the DApp check refuses
    // The backend's address check (empty: CheckRoster over `config`).
    std::function<Result<std::optional<CheckAddressInfo>>(const QString &)> checkRoster;
};

class RiskTips
{
public:
    // The tip's title and its acknowledging button, in the UI language.
    static QString titleText();
    static QString acknowledgedText();

    explicit RiskTips(RiskTipsDeps deps) : m_deps(std::move(deps)) {}

    // True when the caller may go on.
    QCoro::Task<bool> checkAddressRisk(QString input);
    QCoro::Task<bool> checkAddress(QString address);
    QCoro::Task<bool> checkDapp(QString url);

    QCoro::Task<bool> show(QString text, std::optional<TipFooter> footer);
    QCoro::Task<bool> showBottom(CheckAddressInfo info, std::optional<QString> tips, std::optional<DappInfoData> dapp);

    // The DApp row of a URL (same host; with several, the first with a
    // category, else the exact URL), or none.
    std::optional<DappInfoData> getDappInfo(const QString &url) const;
    // The label of the first blacklisted "forbid"/"prompt" verdict of one of
    // `addresses` (any case) among the stored verdicts, or none.
    std::optional<RiskTextInfo> riskLabel(const QStringList &addresses) const;

    static std::optional<RiskTextInfo> getRiskTextInfo(const QList<CheckAddressInfo> &all,
                                                       const QStringList &addresses);
    static bool isWalletAddress(const QString &s);
    static bool isUrl(const QString &s);
    static QString getTipsText(const QString &input, const QString &action);
    static CheckAddressInfo getDefaultdInfo(const QString &url);

private:
    Result<std::optional<CheckAddressInfo>> askRoster(const QString &address) const;
    BoxEngine *boxes() const;

    RiskTipsDeps m_deps;
};

} // namespace qv::wallet
