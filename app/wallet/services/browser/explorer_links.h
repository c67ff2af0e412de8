#pragma once

// Block explorer links of a network and two rules of the wallet's in-app
// browser (the user agent its pages see, the pages that get no injected
// wallet provider).
//
// A network's `browser_url` is either a plain URL, one explorer object
// ({"url": ..., "tx_path": ...}) or a JSON array of them; well-known EVM
// chains fall back to a built-in explorer.

#include "app/wallet/services/browser/wallet_browser.h"
#include "app/core/json/json.h"
#include "app/wallet/services/utils/wallet_notice.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace qv::wallet {


struct ParsedExplorer
{
    QString baseUrl; // never empty, without a trailing "/"
    QString txPath;  // may hold "{{hash}}"; may be empty

    QString addressUrl(const QString &address) const;
    QString txUrl(const QString &hash) const;
};

// The explorer of a network: its `browser_url` (absent counts as empty), else
// the built-in explorer of the chain; none when neither gives a base.
[[nodiscard]] std::optional<ParsedExplorer> parseExplorerField(const std::optional<QString> &browserUrl,
                                                               const QString &chainType, const QString &chainId);
// The built-in explorer of a well-known EVM chain, or none.
[[nodiscard]] std::optional<QString> defaultExplorerBase(const QString &chainType, const QString &chainId);

// One explorer object as the custom-network dialog writes it into `browser_url`.
struct EvmExplorer
{
    QString url;
    Json toJson() const { return Json{{"url", url.toStdString()}}; }
};

// Opens an explorer page in the window's wallet browser (address check
// skipped). What the page then tells the user: "no explorer link" for an empty
// URL, "cannot open browser" for a failure (also a missing browser, logged);
// nothing once it opened.
QCoro::Task<Notice> openWalletExplorer(WalletBrowser *browser, QString url);

// The user agent of wallet browser pages: desktop agents become a fixed iPhone
// Safari agent; mobile agents gain the Safari parts they lack.
[[nodiscard]] QString toSafariUserAgent(const QString &userAgent);
// True for pages that must not get the injected provider: Cloudflare pages
// and the public block explorers (their own domains and subdomains).
[[nodiscard]] bool shouldSkipWeb3Inject(const QString &url);

} // namespace qv::wallet
