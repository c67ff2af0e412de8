#include "platform/log.h"

#include <QDebug>
#include <QLoggingCategory>

namespace qv::log {
namespace {
Q_LOGGING_CATEGORY(lcApp, "qv")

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
} // namespace

void line(QStringView tag, const QString &text)
{
    QString out;
    out.reserve(tag.size() + text.size());
    out.append(tag);
    appendEscaped(out, text);
    if (sink()) {
        sink()(out);
        return;
    }
    qCInfo(lcApp).noquote() << out;
}

void debugLine(QStringView tag, const QString &text)
{
#ifndef NDEBUG
    line(tag, text);
#else
    Q_UNUSED(tag);
    Q_UNUSED(text);
#endif
}

void setSink(Sink s)
{
    sink() = std::move(s);
}

} // namespace qv::log
