/*
 * Decides whether the wallet may go on to an address or a DApp, by combining the backend's
 * verdict, the stored verdicts and the user's answer. checkAddressRisk() sends the input to
 * checkAddress() or checkDapp(); both ask askRoster(), save a verdict it returns in RiskManager,
 * and then either pass or wait for a dialog. The stored isNoPrompt flag, set by
 * confirmDappCheck(), lets later DApp checks pass without the sheet unless the action is "forbid".
 * Where the dialog needed for an answer is not installed, the answer is false.
 */
#include "app/wallet/services/risk/risk_tips.h"

#include "app/core/l10n/app_strings.h"
#include "app/wallet/services/dialogs/wallet_dialogs.h"
#include "app/wallet/services/hive/risk_manager.h"
#include "app/wallet/services/network/check_roster.h"
#include "app/wallet/services/network/config_service.h"
#include "app/wallet/services/risk/dapp_favorite.h"
#include "app/wallet/storage/db/app_database.h"

#include <QUrl>

namespace qv::wallet {

namespace {

// Keeps scheme, host and port, and drops user info, path, query and fragment. Text without a
// scheme or host is returned as it came.
QString riskTipsOriginOf(const QString &url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.scheme().isEmpty() || parsed.host().isEmpty())
        return url;
    return parsed.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo)
        .toString();
}

// Parses in QUrl's default tolerant mode, unlike DappFavorite::hostOf(), and reports failure as an
// empty string, which callers must not treat as a host to match.
QString hostOfUrl(const QString &url)
{
    const QUrl parsed(url.trimmed());
    return parsed.isValid() ? parsed.host().toLower() : QString();
}

} // namespace

void confirmDappCheck(RiskManager &risks, const CheckAddressInfo &verdict, bool statementTicked)
{
    if (!statementTicked)
        return;
    CheckAddressInfo stored;
    if (const std::optional<CheckAddressInfo> existing = risks.getHiveRisk(verdict.address)) {
        // An existing verdict keeps its type and action, so a stored "forbid" still brings up the
        // sheet after this confirmation.
        stored = *existing;
    } else {
        stored.address = verdict.address;
        // The checks here read `type`, not `addressType`, so this new entry does not by itself
        // count as blacklisted.
        stored.addressType = QStringLiteral("black");
    }
    stored.isNoPrompt = true;
    risks.addHiveRisk(verdict.address, stored);
}

Json RiskTextInfo::toJson() const
{
    // rgba() puts alpha in the top byte: the opaque text colour of the high-risk label is written
    // as the number 0xFFF0493E.
    return Json{{"text", text.toStdString()}, {"textColor", textColor.rgba()}, {"color", color.rgba()}};
}

bool RiskTips::isWalletAddress(const QString &s)
{
    const QString t = s.trimmed().toLower();
    // The 42 characters are the "0x" prefix plus 40 more; whether those are hex digits is not
    // examined.
    return t.startsWith(QLatin1String("0x")) && t.size() == 42;
}

bool RiskTips::isUrl(const QString &s)
{
    if (s.isEmpty())
        return false;
    const QUrl parsed(s, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.scheme().isEmpty())
        return false;
    // A scheme with only a path is enough, so "mailto:x" counts as a URL while a bare host name
    // does not.
    return !parsed.host().isEmpty() || !parsed.path().isEmpty();
}

QString RiskTips::titleText()
{
    return AppStrings::s(QStringLiteral("wallet.risk.title"));
}

QString RiskTips::acknowledgedText()
{
    return AppStrings::s(QStringLiteral("wallet.risk.acknowledged"));
}

QString RiskTips::getTipsText(const QString &input, const QString &action)
{
    // Every action other than "forbid", including an empty one, gets the milder prompt wording;
    // checkAddress() relies on this when the lookup fails.
    const bool forbid = action == u"forbid";
    if (isUrl(input)) {
        return forbid ? AppStrings::s(QStringLiteral("wallet.risk.dappForbidden"))
                      : AppStrings::s(QStringLiteral("wallet.risk.dappPrompt"));
    }
    return forbid ? AppStrings::s(QStringLiteral("wallet.risk.tokenForbidden"))
                  : AppStrings::s(QStringLiteral("wallet.risk.tokenPrompt"));
}

CheckAddressInfo RiskTips::getDefaultdInfo(const QString &url)
{
    CheckAddressInfo info;
    info.address = url;
    info.isNoPrompt = false;
    return info;
}

std::optional<RiskTextInfo> RiskTips::getRiskTextInfo(const QList<CheckAddressInfo> &all, const QStringList &addresses)
{
    // The order of `all` decides, not severity: a "prompt" verdict ahead of a "forbid" one gives
    // the potential-risk label. Black verdicts with another action are passed over and the search
    // goes on.
    for (const CheckAddressInfo &v : all) {
        if (v.type != u"black")
            continue;
        const bool listed = std::any_of(addresses.cbegin(), addresses.cend(), [&v](const QString &a) {
            return a.compare(v.address, Qt::CaseInsensitive) == 0;
        });
        if (!listed)
            continue;
        if (v.action == u"forbid") {
            const QColor c(0xF0, 0x49, 0x3E);
            // The background is the text colour at alpha 0x1A, 26 of 255, or about 10 percent.
            return RiskTextInfo{AppStrings::s(QStringLiteral("wallet.risk.high")), c,
                                QColor(c.red(), c.green(), c.blue(), 0x1A)};
        }
        if (v.action == u"prompt") {
            const QColor c(0xF9, 0x7D, 0x03);
            return RiskTextInfo{AppStrings::s(QStringLiteral("wallet.risk.potential")), c,
                                QColor(c.red(), c.green(), c.blue(), 0x1A)};
        }
    }
    return std::nullopt;
}

BoxEngine *RiskTips::boxes() const
{
    return m_deps.config ? m_deps.config->boxes() : nullptr;
}

std::optional<RiskTextInfo> RiskTips::riskLabel(const QStringList &addresses) const
{
    BoxEngine *engine = boxes();
    if (!engine)
        return std::nullopt;
    return getRiskTextInfo(RiskManager::getInstance(*engine).getAllData(), addresses);
}

Result<std::optional<CheckAddressInfo>> RiskTips::askRoster(const QString &address) const
{
    if (m_deps.checkRoster)
        return m_deps.checkRoster(address);
    // Having no backend is a success without a verdict, not a failure, so checkAddress() goes on
    // to the stored verdicts instead of showing a tip.
    if (!m_deps.config)
        return std::optional<CheckAddressInfo>();
    return CheckRoster(*m_deps.config).checkAddress(address);
}

QCoro::Task<bool> RiskTips::checkAddressRisk(QString input)
{
    QCoro::Task<bool> check = isWalletAddress(input) ? checkAddress(input) : checkDapp(input);
    co_return co_await std::move(check);
}

QCoro::Task<bool> RiskTips::checkAddress(QString address)
{
    LoadingScope overlay(m_deps.loading, LoadingDialog::Style::indicator);
    const Result<std::optional<CheckAddressInfo>> remote = askRoster(address);
    if (!remote) {
        // The overlay's scope lives in this coroutine's frame, so without an explicit hide it
        // would stay up while the tip waits for the user.
        overlay.hide();
        QCoro::Task<bool> tip = show(getTipsText(address, QString()), std::nullopt);
        co_return co_await std::move(tip);
    }
    std::optional<CheckAddressInfo> verdict = remote.value();
    BoxEngine *engine = boxes();
    if (verdict) {
        if (engine)
            RiskManager::getInstance(*engine).addHiveRisk(address, *verdict);
    } else if (engine) {
        // The backend answered but has no verdict, so an earlier stored one still applies.
        verdict = RiskManager::getInstance(*engine).getHiveRisk(address.toLower());
    }
    overlay.hide();
    if (!verdict || verdict->type != u"black")
        co_return true;
    std::optional<TipFooter> footer;
    // The "forbid" footer has a single button that closes with false, so the user cannot choose to
    // go on; for other actions the dialog's own buttons decide.
    if (verdict->action == u"forbid")
        footer = TipFooter{acknowledgedText()};
    QCoro::Task<bool> tip = show(getTipsText(address, verdict->action), footer);
    co_return co_await std::move(tip);
}

QCoro::Task<bool> RiskTips::checkDapp(QString url)
{
    BoxEngine *engine = boxes();
    const std::optional<CheckAddressInfo> stored =
        engine ? RiskManager::getInstance(*engine).getHiveRisk(url) : std::nullopt;
    // Passes before the backend is asked, so a confirmed DApp opens without a lookup. "forbid" is
    // excluded, so an earlier confirmation cannot override it.
    if (stored && stored->isNoPrompt.value_or(false) && stored->action != u"forbid")
        co_return true;
    std::optional<DappInfoData> dapp = getDappInfo(url);
    CheckAddressInfo verdict = stored ? *stored : getDefaultdInfo(url);
    // The backend is asked about the origin, while verdicts are stored under the full URL. A
    // failed or empty answer leaves the stored or default verdict in force.
    if (const Result<std::optional<CheckAddressInfo>> remote = askRoster(riskTipsOriginOf(url)); remote && remote.value()) {
        verdict = *remote.value();
        // The user's choice is carried over from the stored verdict; otherwise saving the
        // backend's answer would lose it.
        verdict.isNoPrompt = stored ? stored->isNoPrompt.value_or(false) : false;
        if (engine)
            RiskManager::getInstance(*engine).addHiveRisk(url, verdict);
    }
    // Needed again because the action may have changed: a stored "forbid" with isNoPrompt set gets
    // past the first test, and if the backend now says "prompt", it passes here.
    if (verdict.isNoPrompt.value_or(false) && verdict.action != u"forbid")
        co_return true;
    dapp = DappFavorite::mergeForPrompt(m_deps.db, dapp, url);
    std::optional<QString> tips;
    // The sheet is shown for a DApp that is not blacklisted too, just without a warning sentence.
    if (verdict.type == u"black")
        tips = getTipsText(url, verdict.action);
    QCoro::Task<bool> sheet = showBottom(verdict, tips, dapp);
    co_return co_await std::move(sheet);
}

QCoro::Task<bool> RiskTips::show(QString text, std::optional<TipFooter> footer)
{
    if (!m_deps.tip)
        co_return false;
    const QString title = titleText();
    QCoro::Task<bool> dialog = m_deps.tip->show(text, title, footer);
    co_return co_await std::move(dialog);
}

QCoro::Task<bool> RiskTips::showBottom(CheckAddressInfo info, std::optional<QString> tips,
                                       std::optional<DappInfoData> dapp)
{
    if (!m_deps.sheet)
        co_return false;
    QCoro::Task<Result<std::optional<bool>>> sheet = m_deps.sheet->show(info, tips, dapp);
    const Result<std::optional<bool>> closed = co_await std::move(sheet);
    // A sheet that failed to show or closed without a result counts as a refusal.
    co_return closed && closed.value().value_or(false);
}

std::optional<DappInfoData> RiskTips::getDappInfo(const QString &url) const
{
    if (!m_deps.db)
        return std::nullopt;
    auto rows = m_deps.db->dapps().findAllDapps();
    if (!rows || rows.value().isEmpty())
        return std::nullopt;
    const QString host = hostOfUrl(url);
    if (host.isEmpty())
        return std::nullopt;
    QList<DappInfoData> same;
    for (const DappInfoData &row : rows.value()) {
        if (hostOfUrl(row.url) == host)
            same.append(row);
    }
    // A single row of the host is taken whatever its path; the choice by category and then by URL
    // applies only from two rows up.
    if (same.size() > 1) {
        for (const DappInfoData &row : std::as_const(same)) {
            if (!row.category.value_or(QString()).isEmpty())
                return row;
        }
        for (const DappInfoData &row : std::as_const(same)) {
            if (row.url == url)
                return row;
        }
        // With rows for /a and /b, both without a category, a request for /c ends here.
        // checkDapp() may still get a row for the sheet from mergeForPrompt(), which falls back to
        // the first row of the host.
        return std::nullopt;
    }
    if (same.isEmpty())
        return std::nullopt;
    return same.constFirst();
}

} // namespace qv::wallet
