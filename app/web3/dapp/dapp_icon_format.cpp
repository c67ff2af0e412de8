/*
 * Tells the kind of a DApp icon from its first bytes, or from the URL's ending, and produces bytes
 * ready to draw. prepare applies the tests in order: HTML is refused, SVG passes, WebP is
 * re-encoded as PNG and the rest passes as raster. The functions share no state.
 */
#include "app/web3/dapp/dapp_icon_format.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QUrl>

namespace {

QString headText(const QByteArray &bytes, int n)
{
    // Malformed sequences become replacement characters.
    return QString::fromUtf8(bytes.left(n));
}

QString leftTrimmed(const QString &s)
{
    qsizetype i = 0;
    while (i < s.size() && s.at(i).isSpace())
        ++i;
    return s.mid(i);
}

} // namespace

QString DappIconFormat::urlPath(const QString &url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    if (parsed.isValid())
        return parsed.path();
    const qsizetype q = url.indexOf(QLatin1Char('?'));
    return q < 0 ? url : url.left(q);
}

bool DappIconFormat::isSvgUrl(const QString &url)
{
    const QString path = urlPath(url).toLower();
    return path.endsWith(QLatin1String(".svg")) || path.endsWith(QLatin1String(".svgz"));
}

bool DappIconFormat::isWebpUrl(const QString &url)
{
    return urlPath(url).toLower().endsWith(QLatin1String(".webp"));
}

bool DappIconFormat::looksLikeHtml(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return false;
    const QString head = leftTrimmed(headText(bytes, 64)).toLower();
    return head.startsWith(QLatin1String("<!doctype html")) || head.startsWith(QLatin1String("<html"));
}

bool DappIconFormat::looksLikeSvg(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return false;
    // An XML declaration or comment may precede the root element, hence the longer head than for
    // HTML. Case counts here, unlike in the HTML test.
    const QString head = leftTrimmed(headText(bytes, 512));
    return head.startsWith(QLatin1String("<svg"))
           || (head.startsWith(QLatin1String("<?xml")) && head.contains(QLatin1String("<svg")));
}

bool DappIconFormat::looksLikeWebp(const QByteArray &bytes)
{
    // Bytes 4 to 7 hold the RIFF size, which is not compared.
    return bytes.size() >= 12 && bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP";
}

DappIconKind DappIconFormat::sniff(const QByteArray &bytes, const QString &url)
{
    // Content outranks the name: a PNG served under a ".svg" address is a raster. The URL decides
    // only when there are no bytes.
    if (!bytes.isEmpty())
        return looksLikeSvg(bytes) ? DappIconKind::svg : DappIconKind::raster;
    return isSvgUrl(url) ? DappIconKind::svg : DappIconKind::raster;
}

DappIconFormat::Prepared DappIconFormat::prepare(const QByteArray &bytes, const QString &url)
{
    if (looksLikeHtml(bytes))
        return {std::nullopt, QStringLiteral("dapp icon got html instead of image: ") + url};
    if (sniff(bytes, url) == DappIconKind::svg)
        return {PreparedDappIcon{bytes, DappIconKind::svg}, {}};
    // Either sign is enough to try a conversion. If decoding or saving fails, control falls
    // through and the original bytes are returned as a raster, without an error.
    if (looksLikeWebp(bytes) || isWebpUrl(url)) {
        QBuffer in;
        in.setData(bytes);
        QImageReader reader(&in);
        const QImage image = reader.read();
        if (!image.isNull()) {
            QByteArray png;
            QBuffer out(&png);
            out.open(QIODevice::WriteOnly);
            if (image.save(&out, "PNG"))
                return {PreparedDappIcon{png, DappIconKind::raster}, {}};
        }
    }
    return {PreparedDappIcon{bytes, DappIconKind::raster}, {}};
}
