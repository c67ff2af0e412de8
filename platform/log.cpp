/*
 * Writes tagged log lines to a replaceable sink or, without one, to Qt's logging categories. Every
 * line passes through write(), which filters by category and level, escapes the text and picks the
 * output. debugLine() and entry() are layers above it that do nothing when NDEBUG is defined,
 * while direct calls of write() still work there, except for the wallet category.
 */
#include "platform/log.h"

#include <QDebug>

namespace qv::log {

Q_LOGGING_CATEGORY(platform, "qv.platform")
Q_LOGGING_CATEGORY(host, "qv.host")
Q_LOGGING_CATEGORY(core, "qv.core")
Q_LOGGING_CATEGORY(im, "qv.im")
Q_LOGGING_CATEGORY(media, "qv.media")
Q_LOGGING_CATEGORY(notify, "qv.notify")
Q_LOGGING_CATEGORY(ui, "qv.ui")
Q_LOGGING_CATEGORY(webview, "qv.webview")
Q_LOGGING_CATEGORY(rtc, "qv.rtc")
Q_LOGGING_CATEGORY(chat, "qv.chat")
Q_LOGGING_CATEGORY(social, "qv.social")
Q_LOGGING_CATEGORY(wallet, "qv.wallet")
Q_LOGGING_CATEGORY(web3, "qv.web3")
Q_LOGGING_CATEGORY(call, "qv.call")
Q_LOGGING_CATEGORY(live, "qv.live")
Q_LOGGING_CATEGORY(shell, "qv.shell")
Q_LOGGING_CATEGORY(tools, "qv.tools")

namespace {

#ifdef NDEBUG
constexpr bool kDebugBuild = false;
#else
constexpr bool kDebugBuild = true;
#endif

// A function-local static is built on first use, so logging from another file's static initializer
// finds a constructed sink.
Sink &sink()
{
    static Sink s;
    return s;
}

// Texts of pages, peers and servers reach the log: a line break or another
// control character in them is written as an escape, so one call is always
// one line and no text can forge the next.
void appendEscaped(QString &out, const QString &text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\n')
            out.append(QLatin1String("\\n"));
        else if (u == u'\r')
            out.append(QLatin1String("\\r"));
        else if ((u < 0x20 && u != u'\t') || u == 0x7F || u == 0x85 || u == 0x2028 || u == 0x2029)
            out.append(QStringLiteral("\\u%1").arg(int(u), 4, 16, QLatin1Char('0')));
        else
            out.append(c);
    }
}

bool enabled(const QLoggingCategory &category, Level level)
{
    switch (level) {
    case Level::Debug:
        return category.isDebugEnabled();
    case Level::Info:
        return category.isInfoEnabled();
    case Level::Warning:
        return category.isWarningEnabled();
    case Level::Error:
        return category.isCriticalEnabled();
    }
    return false;
}

QStringView markOf(Level level)
{
    switch (level) {
    case Level::Debug:
        return u"DEBUG";
    case Level::Info:
        return u"INFO";
    case Level::Warning:
        return u"WARN";
    case Level::Error:
        return u"ERROR";
    }
    return u"";
}

} // namespace

void write(const QLoggingCategory &category, Level level, QStringView tag, const QString &text)
{
    // The wallet's area is silent in release builds, whatever the call.
    if (!kDebugBuild && &category == &wallet())
        return;
    // Tested before the line is built, so a disabled level costs no copying. It also applies to
    // the sink, which receives only lines that its category lets through.
    if (!enabled(category, level))
        return;
    QString out;
    out.reserve(tag.size() + text.size());
    // The tag is appended as it is; only the text is escaped.
    out.append(tag);
    appendEscaped(out, text);
    if (sink()) {
        sink()(out);
        return;
    }
    switch (level) {
    case Level::Debug:
        // Without noquote(), QDebug would put the string in quotes and escape its backslashes a
        // second time.
        qCDebug(category).noquote() << out;
        break;
    case Level::Info:
        qCInfo(category).noquote() << out;
        break;
    case Level::Warning:
        qCWarning(category).noquote() << out;
        break;
    case Level::Error:
        qCCritical(category).noquote() << out;
        break;
    }
}

bool debugLineOn(const QLoggingCategory &category)
{
    // The same conditions debugLine() meets on its way to the output, so a caller can test them
    // before building a costly text.
    return kDebugBuild && enabled(category, Level::Info);
}

void debugLine(const QLoggingCategory &category, QStringView tag, const QString &text)
{
    if constexpr (kDebugBuild)
        write(category, Level::Info, tag, text);
}

QString entryText(Level level, const QString &message, const QString &error)
{
    // Warning with "load failed" and "timeout" gives "WARN load failed", then an indented second
    // line holding the corner mark and "timeout". An empty error adds no second line.
    QString out = markOf(level).toString() + u' ' + message;
    if (!error.isEmpty())
        out += QStringLiteral("\n    \u2514 ") + error;
    return out;
}

void entry(const QLoggingCategory &category, Level level, QStringView tag, const QString &message,
           const QString &error)
{
    if constexpr (kDebugBuild)
        write(category, level, tag, entryText(level, message, error));
}

bool debugBuild()
{
    return kDebugBuild;
}

void setSink(Sink s)
{
    // Replaces the previous sink; an empty one sends the output back to Qt's logging.
    sink() = std::move(s);
}

} // namespace qv::log
