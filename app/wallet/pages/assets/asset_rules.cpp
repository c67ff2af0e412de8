/*
 * Turns balance rows, node speed results and token lists into what the asset views show, without
 * keeping any state. Unit price, row value and total share one money format, so they read alike. A
 * node result is graded twice, as a colour and as a state with its string key, on the same time
 * limits. The two list filters copy matching rows in their input order.
 */
#include "app/wallet/pages/assets/asset_rules.h"

#include "app/wallet/services/blockchain/node_utils.h"
#include "app/wallet/storage/kv/number_format.h"

#include <QUrl>

namespace qv::wallet::AssetRules {

namespace {

double balanceOf(const AddressBalanceData &row)
{
    bool ok = false;
    const double value = row.balance.trimmed().toDouble(&ok);
    return ok ? value : 0.0;
}

double priceOf(const AddressBalanceData &row)
{
    return row.usdPrice.value_or(0.0);
}

QString money(double value)
{
    // Fixed notation with 8 decimals keeps small or large values out of exponent form before they
    // are formatted; "0" stands in when the formatter gives nothing.
    return QStringLiteral("$") + getNumFormat(QString::number(value, 'f', 8)).value_or(QStringLiteral("0"));
}

} // namespace

QList<AddressBalanceData> filterAssets(const QList<AddressBalanceData> &rows, const QString &query)
{
    if (query.isEmpty())
        return rows;
    QList<AddressBalanceData> kept;
    for (const AddressBalanceData &row : rows) {
        if (row.symbol.contains(query, Qt::CaseInsensitive) || row.tokenAddress.contains(query, Qt::CaseInsensitive))
            kept.append(row);
    }
    return kept;
}

QString priceText(const AddressBalanceData &row)
{
    return money(priceOf(row));
}

QString balanceText(const AddressBalanceData &row)
{
    return formatBalanceFinal(row.balance, 2);
}

QString valueText(const AddressBalanceData &row)
{
    return money(balanceOf(row) * priceOf(row));
}

QString totalText(double total)
{
    return money(total);
}

QRgb pageNodeColor(const NodeSpeedResult *result)
{
    if (!result || !result->success)
        return 0xFFCDCDCD;
    if (result->durationMs <= 300)
        return 0xFF22CD4A;
    if (result->durationMs <= 700)
        return 0xFFF99F03;
    return 0xFFF95103;
}

bool pageNodeSpinning(const NodeSpeedResult *result, qint64 nodeSpeedMs)
{
    return !result && nodeSpeedMs == 0;
}

NodeState dashboardNodeState(const NodeSpeedResult *result)
{
    if (!result)
        return NodeState::Testing;
    if (!result->success)
        return NodeState::Down;
    // These limits repeat those of pageNodeColor: 300 ms is still Fast, 301 ms is Ok, 701 ms is
    // Slow. Change both together.
    if (result->durationMs <= 300)
        return NodeState::Fast;
    if (result->durationMs <= 700)
        return NodeState::Ok;
    return NodeState::Slow;
}

QString nodeShortName(const QString &rpcUrl)
{
    const QUrl url(rpcUrl);
    // A text like "localhost:8545" lands here, because QUrl reads "localhost" as its scheme and
    // finds no host.
    if (url.host().isEmpty())
        return rpcUrl;
    return url.port() > 0 ? url.host() + u':' + QString::number(url.port()) : url.host();
}

QString nodeStateKey(NodeState state)
{
    switch (state) {
    case NodeState::Testing:
        return QStringLiteral("assets.nodeTesting");
    case NodeState::Down:
        return QStringLiteral("assets.nodeDown");
    case NodeState::Fast:
        return QStringLiteral("assets.nodeFast");
    case NodeState::Ok:
        return QStringLiteral("assets.nodeOk");
    case NodeState::Slow:
        return QStringLiteral("assets.nodeSlow");
    }
    return {};
}

TokenSections tokenSections(const QList<FindTokenByChainAndBalanceResult> &rows, const QString &keyword)
{
    TokenSections sections;
    for (const FindTokenByChainAndBalanceResult &row : rows) {
        if (!keyword.isEmpty() && !row.token.symbol.toLower().contains(keyword)
            && !row.token.name.toLower().contains(keyword) && !row.token.address.toLower().contains(keyword))
            continue;
        // Rows of another source match the keyword but land in neither section.
        if (row.token.source == 0)
            sections.popular.append(row);
        else if (row.token.source == 1)
            sections.custom.append(row);
    }
    return sections;
}

} // namespace qv::wallet::AssetRules
