#pragma once

// The stored record of one wallet browser tab (one preference entry per tab,
// "webview_tab_" + cache key). The tab owns it; the controller and the cache
// read and write it in place.

#include <QByteArray>
#include <QColor>
#include <QString>
#include <QUrl>

#include <optional>

namespace qv::web3 {

struct WebViewTabData
{
    QString url; // the address the tab was opened with; its identity among open tabs
    std::optional<QString> loadUrl;
    std::optional<QString> title;
    std::optional<QString> faviconData;   // standard Base64 of the icon bytes
    std::optional<QString> faviconUrl;
    std::optional<QString> screenshotData; // standard Base64 of the last JPEG
    int order = 0;
    std::optional<QString> cacheKey;
    std::optional<qint64> bodyColor; // 32-bit ARGB
    std::optional<bool> quickApp;
    // Not stored: the tab shows the local error page.
    bool isLoadError = false;

    // loadUrl when present, else url.
    QUrl uri() const;
    // The key suffix: cacheKey, else url.
    QString storageKey() const { return cacheKey.value_or(url); }
    // None without bodyColor.
    std::optional<QColor> bodyQColor() const;
    void setBodyColor(const QColor &color) { bodyColor = qint64(color.rgba()); }

    // None for a missing, empty or non-Base64 text.
    static std::optional<QByteArray> decodeData(const std::optional<QString> &text);
    std::optional<QByteArray> favicon() const { return decodeData(faviconData); }
    std::optional<QByteArray> screenshot() const { return decodeData(screenshotData); }
    // Stores the bytes' Base64; empty bytes change nothing.
    void setScreenshot(const QByteArray &jpeg);

    // All ten stored keys, absent values as null.
    QString toJson() const;
    // None when the text is not an object or lacks a text "url". "quickApp" is
    // not read back.
    static std::optional<WebViewTabData> fromJson(const QString &text);
};

} // namespace qv::web3
