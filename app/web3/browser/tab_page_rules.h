#pragma once

// The rules of a browser tab's page that need no web view: allowed schemes,
// the console filter, colours read from the page, the error page and the user
// agent of the tabs.

#include <QColor>
#include <QString>
#include <QUrl>

#include <optional>

namespace qv::web3::tab_rules {

// The fixed iPhone agent used until the engine's own one is known.
extern const QString kFallbackUserAgent;
// The title of the local error page.
inline constexpr QStringView kLoadErrorTitle = u"qvlife_load_error";
// The pattern of the one content-blocker rule (a social network's link-redirect host).
QString contentBlockerPattern();

// "http", "https", "about", "data", "file", "blob".
bool isAllowedScheme(const QString &scheme);
// The answer to a new-window request: true when handled (nothing opens).
// An absent URL is not handled; a URL of a scheme not allowed is handled.
bool newWindowHandled(const QUrl &url);

// The log line of a console message, or none when it is dropped: kept when it
// holds "[Qv.Vuru]" or its level is warning (2) or error (3).
std::optional<QString> consoleLogLine(int level, const QString &host, const QString &message);

// A CSS rgb()/rgba() colour; none when it does not parse or its alpha is below 100.
std::optional<QColor> parseColor(const QString &text);

// The error page for a failed load of `host`, in the browser's colours of the theme in force.
QString errorPageHtml(const QString &heading, const QString &description, const QByteArray &png);

// The scripts evaluated after a load: the page's background colour, and its
// favicon link (or null).
QString backgroundColorScript();
QString faviconScript();

} // namespace qv::web3::tab_rules
