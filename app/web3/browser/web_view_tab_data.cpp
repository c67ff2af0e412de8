/*
 * Converts a tab record to and from its JSON text and decodes its packed values, the Base64 images
 * and the ARGB colour. Reading is lenient: apart from the address, a field that is absent or of
 * the wrong type keeps its default instead of failing the record.
 */
#include "app/web3/browser/web_view_tab_data.h"

#include "app/core/json/json.h"

namespace qv::web3 {

namespace {

Json optText(const std::optional<QString> &value)
{
    return value ? Json(json::utf8(*value)) : Json(nullptr);
}

// Null, a number or a missing key all read as absent, which matches the null that optText()
// writes.
std::optional<QString> readText(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return json::qstr(it->get<std::string>());
}

} // namespace

QUrl WebViewTabData::uri() const
{
    return QUrl(loadUrl.value_or(url));
}

std::optional<QColor> WebViewTabData::bodyQColor() const
{
    if (!bodyColor)
        return std::nullopt;
    // The value is kept in 64 bits because an unsigned ARGB colour can exceed a signed 32-bit
    // integer: opaque white is 4294967295. The cast takes the low 32 bits, and fromRgba keeps the
    // alpha.
    const quint32 argb = quint32(*bodyColor);
    return QColor::fromRgba(argb);
}

std::optional<QByteArray> WebViewTabData::decodeData(const std::optional<QString> &text)
{
    if (!text || text->isEmpty())
        return std::nullopt;
    // One invalid character rejects the whole text, so a damaged image counts as absent and is not
    // decoded in part.
    const auto decoded = QByteArray::fromBase64Encoding(text->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

void WebViewTabData::setScreenshot(const QByteArray &jpeg)
{
    if (jpeg.isEmpty())
        return;
    screenshotData = QString::fromLatin1(jpeg.toBase64());
}

QString WebViewTabData::toJson() const
{
    Json j = Json::object();
    j["url"] = json::utf8(url);
    j["loadUrl"] = optText(loadUrl);
    j["title"] = optText(title);
    j["faviconData"] = optText(faviconData);
    j["faviconUrl"] = optText(faviconUrl);
    j["screenshotData"] = optText(screenshotData);
    j["order"] = order;
    j["cacheKey"] = optText(cacheKey);
    j["bodyColor"] = bodyColor ? Json(*bodyColor) : Json(nullptr);
    j["quickApp"] = quickApp ? Json(*quickApp) : Json(nullptr);
    return json::dumpText(j);
}

std::optional<WebViewTabData> WebViewTabData::fromJson(const QString &text)
{
    const auto parsed = json::parseObject(text);
    if (!parsed)
        return std::nullopt;
    const Json &j = *parsed;
    // The address is the one required field, since it identifies the tab and serves as its storage
    // key when cacheKey is absent.
    const auto url = readText(j, "url");
    if (!url)
        return std::nullopt;
    WebViewTabData data;
    data.url = *url;
    data.loadUrl = readText(j, "loadUrl");
    data.title = readText(j, "title");
    data.faviconData = readText(j, "faviconData");
    data.faviconUrl = readText(j, "faviconUrl");
    data.screenshotData = readText(j, "screenshotData");
    // Only a JSON integer is taken; 1.5 or "3" leaves the order at 0.
    if (const auto it = j.find("order"); it != j.end() && it->is_number_integer())
        data.order = int(it->get<qint64>());
    data.cacheKey = readText(j, "cacheKey");
    if (const auto it = j.find("bodyColor"); it != j.end() && it->is_number_integer())
        data.bodyColor = it->get<qint64>();
    return data;
}

} // namespace qv::web3
