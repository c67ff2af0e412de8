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
} // namespace

void line(QStringView tag, const QString &text)
{
    QString out;
    out.reserve(tag.size() + text.size());
    out.append(tag);
    out.append(text);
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
