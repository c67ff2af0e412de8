#pragma once

// The rules of the asset views (dashboard, assets page, token manager, token
// picker) as plain functions: filters, masked texts, the node indicator's
// colours and the dashboard's layout breakpoint.

#include "app/wallet/storage/db/wallet_rows.h"

#include <QList>
#include <QRgb>
#include <QString>

namespace qv::wallet {

struct NodeSpeedResult;

namespace AssetRules {

// Rows whose symbol or token address contains `query` (case-insensitive), in
// their order; an empty query keeps every row. Callers trim when they should.
[[nodiscard]] QList<AddressBalanceData> filterAssets(const QList<AddressBalanceData> &rows, const QString &query);

// The texts of one asset row: unit price "$" + price, balance (at most two
// digits after the fraction's leading zeros), value "$" + balance x price.
// A balance that does not parse counts as 0, a missing price as 0.
[[nodiscard]] QString priceText(const AddressBalanceData &row);
[[nodiscard]] QString balanceText(const AddressBalanceData &row);
[[nodiscard]] QString valueText(const AddressBalanceData &row);
[[nodiscard]] QString totalText(double total);

// Masks of hidden amounts.
inline const QString kPageMask = QStringLiteral("***");
inline const QString kTotalMask = QStringLiteral("\u2022\u2022\u2022\u2022\u2022\u2022");
inline const QString kRowMask = QStringLiteral("\u2022\u2022\u2022\u2022");

// The assets page's node dot: grey without a result or after a failed test,
// then green up to 300 ms, orange up to 700 ms, red-orange above.
[[nodiscard]] QRgb pageNodeColor(const NodeSpeedResult *result);
// The assets page shows a spinner while there is no result and no latency.
[[nodiscard]] bool pageNodeSpinning(const NodeSpeedResult *result, qint64 nodeSpeedMs);

// The dashboard's node indicator.
enum class NodeState { Testing, Down, Fast, Ok, Slow };
[[nodiscard]] NodeState dashboardNodeState(const NodeSpeedResult *result);
// A node address as the node chip names it: host and port ("127.0.0.1:8545"),
// or the address itself when it has no host.
[[nodiscard]] QString nodeShortName(const QString &rpcUrl);
// Its string key ("assets.nodeFast", ...).
[[nodiscard]] QString nodeStateKey(NodeState state);

// The dashboard puts its panes side by side from this width on.
inline constexpr int kSideBySideWidth = 960;
[[nodiscard]] inline bool sideBySide(int width) { return width >= kSideBySideWidth; }
// The token table's height in the stacked layout.
[[nodiscard]] inline int stackedTableHeight(int availableHeight)
{
    return availableHeight - 280 < 360 ? 360 : availableHeight - 280;
}

// Token manager: the rows kept by `keyword` (already lower-cased; empty keeps
// all): symbol, name or address contains it. Split by source: 0 popular, 1 custom.
struct TokenSections
{
    QList<FindTokenByChainAndBalanceResult> popular;
    QList<FindTokenByChainAndBalanceResult> custom;
};
[[nodiscard]] TokenSections tokenSections(const QList<FindTokenByChainAndBalanceResult> &rows,
                                          const QString &keyword);

} // namespace AssetRules

} // namespace qv::wallet
