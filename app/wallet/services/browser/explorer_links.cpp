/*
 * Turns a network's explorer setting into page links, opens such links in the wallet browser, and
 * holds two rules for the pages shown there. parseExplorerField lets readField split the setting
 * into a base and a transaction path, takes defaultExplorerBase when the base is empty, and trims
 * the result into a ParsedExplorer that builds the links. The user agent and injection rules work
 * on their text argument alone and keep no state between calls.
 */
#include "app/wallet/services/browser/explorer_links.h"

#include "platform/log.h"

#include <QRegularExpression>
#include <QUrl>

namespace qv::wallet {

namespace {

// The built-in explorer of the VELK Chain network: its public address is not
// known here, so it stays an obviously unconfigured host.
constexpr const char *kVelkExplorer = "https://explorer.velk-chain.invalid";

// Raw outcome of reading the setting, before the fallback and the slash trimming. An empty base
// tells parseExplorerField to use the built-in explorer.
struct ExplorerField
{
    QString base;
    QString txPath;
};

ExplorerField readField(const QString &text)
{
    if (text.startsWith(QLatin1String("http://")) || text.startsWith(QLatin1String("https://")))
        return {text, {}};
    const std::optional<Json> json = qv::json::parse(text);
    if (!json)
        return {text, {}}; // not JSON: the text itself
    if (json->is_array() || json->is_object()) {
        // One explorer object, or a list of them (the first counts).
        if (json->is_array() && (json->empty() || !json->front().is_object()))
            return {};
        // Later list entries are not tried, even when the first one has no url.
        const Json &first = json->is_array() ? json->front() : *json;
        const Json *url = qv::json::find(first, {"url"});
        const Json *txPath = qv::json::find(first, {"tx_path"});
        return {url ? qv::json::toText(*url) : QString(), txPath ? qv::json::toText(*txPath) : QString()};
    }
    // A URL stored with its JSON quotes arrives here and loses them.
    if (json->is_string())
        return {QString::fromStdString(json->get<std::string>()), {}};
    // Numbers, booleans and null give an empty base, which leads to the built-in explorer.
    return {};
}

// Compared with a lower-cased host, so entries must be lower case and carry no leading dot.
const char *const kExplorerDomains[] = {
    "bscscan.com",  "etherscan.io", "polygonscan.com", "arbiscan.io",    "basescan.org",
    "snowtrace.io", "ftmscan.com",  "oklink.com",      "blockscout.com", "routescan.io",
};

const QString kIphoneAgent = QStringLiteral(
    "Mozilla/5.0 (iPhone; CPU iPhone OS 18_7 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) "
    "Version/18.7 Mobile/15E148 Safari/604.1");

} // namespace

QString ParsedExplorer::addressUrl(const QString &address) const
{
    return baseUrl + QStringLiteral("/address/") + address;
}

QString ParsedExplorer::txUrl(const QString &hash) const
{
    if (!txPath.isEmpty())
        return baseUrl + QString(txPath).replace(QLatin1String("{{hash}}"), hash);
    return baseUrl + QStringLiteral("/tx/") + hash;
}

std::optional<QString> defaultExplorerBase(const QString &chainType, const QString &chainId)
{
    // Chain ids are only meaningful within a chain type, so the same number under another type
    // must not match.
    if (chainType != u"evm")
        return std::nullopt;
    // Keys are decimal texts compared exactly: "1" is found, "0x1" is not.
    static const QHash<QString, QString> known{
        {QStringLiteral("1"), QStringLiteral("https://etherscan.io")},
        {QStringLiteral("56"), QStringLiteral("https://bscscan.com")},
        {QStringLiteral("137"), QStringLiteral("https://polygonscan.com")},
        {QStringLiteral("42161"), QStringLiteral("https://arbiscan.io")},
        {QStringLiteral("8453"), QStringLiteral("https://basescan.org")},
        {QStringLiteral("10"), QStringLiteral("https://optimistic.etherscan.io")},
        {QStringLiteral("5216"), QString::fromLatin1(kVelkExplorer)},
    };
    const auto it = known.constFind(chainId);
    if (it == known.constEnd())
        return std::nullopt;
    return *it;
}

std::optional<ParsedExplorer> parseExplorerField(const std::optional<QString> &browserUrl, const QString &chainType,
                                                 const QString &chainId)
{
    ExplorerField field = readField(browserUrl.value_or(QString()).trimmed());
    if (field.base.isEmpty()) {
        const std::optional<QString> fallback = defaultExplorerBase(chainType, chainId);
        if (!fallback)
            return std::nullopt;
        field.base = *fallback;
    }
    if (field.base.endsWith(u'/'))
        field.base.chop(1);
    if (field.base.isEmpty()) // the field was a lone "/"
        return std::nullopt;
    return ParsedExplorer{field.base, field.txPath};
}

// The URL is taken by value so that it lives in the coroutine frame across the suspension. The
// browser is a plain pointer and must outlive the awaited call.
QCoro::Task<Notice> openWalletExplorer(WalletBrowser *browser, QString url)
{
    if (url.isEmpty())
        co_return Notice::wallet(QStringLiteral("no_explorer_link"));
    // Starting from a failure lets a null browser run through the same logging and notice as a
    // failed open.
    Status opened = fail(QStringLiteral("no wallet browser in this window"));
    if (browser) {
        const QString title;
        QCoro::Task<Status> open = browser->openUrl(url, title, true);
        opened = co_await std::move(open);
    }
    if (!opened) {
        qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("openWalletExplorer fail: ") + opened.error());
        co_return Notice::wallet(QStringLiteral("cannot_open_browser"));
    }
    co_return Notice();
}

QString toSafariUserAgent(const QString &userAgent)
{
    // Desktop marks are tested first because desktop agents may also contain "Safari/" and would
    // otherwise be returned unchanged below. An Android agent reading "Linux; Android" does not
    // match "Linux x86_64".
    for (const char *desktop : {"Macintosh", "Windows NT", "X11", "Linux x86_64"}) {
        if (userAgent.contains(QLatin1String(desktop)))
            return kIphoneAgent;
    }
    if (userAgent.contains(QLatin1String("Safari/")))
        return userAgent;
    if (userAgent.contains(QLatin1String("iPhone")) || userAgent.contains(QLatin1String("iPad"))) {
        // Takes major and minor only: "iPhone OS 17_4_1" gives "17.4". Without a match the version
        // falls back to 18.0.
        static const QRegularExpression osVersion(QStringLiteral("OS (\\d+)[._](\\d+)"));
        const QRegularExpressionMatch m = osVersion.match(userAgent);
        const QString version = m.hasMatch() ? m.captured(1) + u'.' + m.captured(2) : QStringLiteral("18.0");
        QString out = userAgent;
        const qsizetype mobile = out.indexOf(QLatin1String(" Mobile/"));
        if (mobile >= 0) {
            // The 8 characters of " Mobile/" are replaced so that the version lands before them,
            // in Safari's order: " Mobile/15E148" becomes " Version/17.4 Mobile/15E148", and the
            // Safari part follows at the end.
            out.replace(mobile, 8, QStringLiteral(" Version/") + version + QStringLiteral(" Mobile/"));
            return out + QStringLiteral(" Safari/604.1");
        }
        return out + QStringLiteral(" Version/") + version + QStringLiteral(" Safari/604.1");
    }
    QString out = userAgent;
    // Drops the Android WebView mark but keeps the bracket: "(Linux; Android 14; wv)" becomes
    // "(Linux; Android 14)".
    out.replace(QLatin1String("; wv)"), QLatin1String(")"));
    out.remove(QLatin1String("; wv"));
    if (out.contains(QLatin1String("Safari/")))
        return out;
    return out + QStringLiteral(" Safari/537.36");
}

bool shouldSkipWeb3Inject(const QString &url)
{
    // False means the page gets the provider, so empty and unparsable addresses count as ordinary
    // pages.
    if (url.isEmpty())
        return false;
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid())
        return false;
    const QString host = parsed.host().toLower();
    // Cloudflare serves its challenge pages under /cdn-cgi/ on the visited site's own domain, so
    // the host alone would not reveal them.
    if (host.contains(QLatin1String("cloudflare")) || parsed.path().contains(QLatin1String("cdn-cgi")))
        return true;
    for (const char *domain : kExplorerDomains) {
        const QLatin1String d(domain);
        // The added dot keeps the match on a label boundary: "optimistic.etherscan.io" matches,
        // "notetherscan.io" does not.
        if (host == d || host.endsWith(QLatin1Char('.') + QString(d)))
            return true;
    }
    return false;
}

} // namespace qv::wallet
