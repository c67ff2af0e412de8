#pragma once

// Format tests and preparation of DApp icon bytes: HTML pages are refused,
// SVG is kept as it is, WebP is converted to PNG, other rasters pass unchanged.

#include <QByteArray>
#include <QString>

#include <optional>

enum class DappIconKind { svg = 0, raster = 1 };

struct PreparedDappIcon
{
    QByteArray bytes;
    DappIconKind kind = DappIconKind::raster;
};

namespace DappIconFormat {

// The parsed URL's path; for a text that does not parse, the part before the first "?".
QString urlPath(const QString &url);
bool isSvgUrl(const QString &url);  // path ends in ".svg" or ".svgz" (any case)
bool isWebpUrl(const QString &url); // path ends in ".webp" (any case)
bool looksLikeHtml(const QByteArray &bytes);
bool looksLikeSvg(const QByteArray &bytes);
bool looksLikeWebp(const QByteArray &bytes);
DappIconKind sniff(const QByteArray &bytes, const QString &url);

// The bytes ready to draw, or the error text for an HTML page
// ("dapp icon got html instead of image: " + url).
struct Prepared
{
    std::optional<PreparedDappIcon> icon;
    QString error;
};
Prepared prepare(const QByteArray &bytes, const QString &url);

} // namespace DappIconFormat
