/*
 * Small rules for a browser tab, as free functions that keep no changing state between calls. They
 * decide whether a scheme is on the allowed list, which console messages become log lines and how
 * a CSS colour turns into a QColor, and they build the error page. The background script returns
 * the computed colour as text, typically in the rgb()/rgba() form that parseColor() reads.
 */
#include "app/web3/browser/tab_page_rules.h"

#include "app/ui/page_tones.h"

#include <QColor>
#include <QRegularExpression>

#include <cmath>

namespace qv::web3::tab_rules {

const QString kFallbackUserAgent = QStringLiteral(
    "Mozilla/5.0 (iPhone; CPU iPhone OS 18_7 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) "
    "Version/18.7 Mobile/15E148 Safari/604.1");

QString contentBlockerPattern()
{
    return QStringLiteral(".*://") + QRegularExpression::escape(QStringLiteral("t.co")) + QStringLiteral("/.*");
}

bool isAllowedScheme(const QString &scheme)
{
    static const QStringList allowed = {QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("about"),
                                        QStringLiteral("data"), QStringLiteral("file"),  QStringLiteral("blob")};
    return allowed.contains(scheme.toLower());
}

bool newWindowHandled(const QUrl &url)
{
    // An empty URL has an empty scheme, which is not on the list, so without this check it would
    // count as handled.
    if (url.isEmpty())
        return false;
    return !isAllowedScheme(url.scheme());
}

std::optional<QString> consoleLogLine(int level, const QString &host, const QString &message)
{
    // Levels 2 and 3 pass whatever they say; other levels need the tag in the message.
    if (!message.contains(QLatin1String("[Qv.Vuru]")) && level != 2 && level != 3)
        return std::nullopt;
    QString text = message;
    if (text.size() > 500)
        text = text.left(500) + QStringLiteral("…");
    // Host and text go in through one arg() call, so a "%3" inside the host is not replaced by the
    // message.
    return QStringLiteral("[DAppJS][%1] %2 %3").arg(level).arg(host, text);
}

std::optional<QColor> parseColor(const QString &text)
{
    static const QRegularExpression re(
        QStringLiteral(R"(rgba?\(\s*(\d+),\s*(\d+),\s*(\d+)(?:,\s*([0-9.]+))?\s*\))"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const int r = m.captured(1).toInt();
    const int g = m.captured(2).toInt();
    const int b = m.captured(3).toInt();
    int alpha = 255;
    if (!m.captured(4).isEmpty())
        alpha = int(std::lround(m.captured(4).toDouble() * 255));
    // Rejects colours that are too transparent, and alphas above 1: 0.39 gives 99 and fails, 0.4
    // gives 102 and passes.
    if (alpha < 100 || alpha > 255)
        return std::nullopt;
    return QColor(r & 0xFF, g & 0xFF, b & 0xFF, alpha & 0xFF);
}

QString errorPageHtml(const QString &heading, const QString &description, const QByteArray &png)
{
    const QString image = png.isEmpty()
                              ? QString()
                              : QStringLiteral("<img src=\"data:image/png;base64,%1\" width=\"167\" height=\"167\">")
                                    .arg(QString::fromLatin1(png.toBase64()));
    // All seven values are filled in by one arg() call, so a "%4" in the heading stays as text.
    // Heading and description are escaped, so markup in them is shown, not rendered.
    return QStringLiteral(
               "<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
               "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
               "<title>%1</title><style>"
               "html,body{margin:0;background:%5;font-family:sans-serif}"
               ".box{height:70vh;padding:0 30px;display:flex;flex-direction:column;align-items:center;"
               "justify-content:center;text-align:center}"
               "h1{margin:-30px 0 0;font-size:14px;color:%6;font-weight:normal}"
               "#errorDesc{margin-top:2px;font-size:12px;color:%7}"
               "</style></head><body><div class=\"box\">%2<h1>%3</h1><div id=\"errorDesc\">%4</div></div>"
               "</body></html>")
        .arg(kLoadErrorTitle.toString(), image, heading.toHtmlEscaped(), description.toHtmlEscaped(),
             QColor::fromRgba(BrowserTone::page()).name(), QColor::fromRgba(BrowserTone::title()).name(),
             QColor::fromRgba(BrowserTone::placeholder()).name());
}

QString backgroundColorScript()
{
    // A fully transparent body shows the root element's colour, so that one is read instead.
    return QStringLiteral(
        "(function(){var c=getComputedStyle(document.body||document.documentElement).backgroundColor;"
        "if(c==='rgba(0, 0, 0, 0)'){c=getComputedStyle(document.documentElement).backgroundColor;}return c;})()");
}

QString faviconScript()
{
    return QStringLiteral("(function(){var l=document.querySelector(\"link[rel*='icon']\");return l?l.href:null;})()");
}

} // namespace qv::web3::tab_rules
