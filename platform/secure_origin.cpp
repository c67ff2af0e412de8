/*
 * Decides whether a service address may be used: https to any host, or plain http only to this
 * machine's loopback names and addresses. secureServiceBase() applies that test to a configured
 * value and returns it unchanged, or an empty string on refusal, which callers have to handle.
 */
#include "platform/secure_origin.h"

#include "platform/app_config.h"
#include "platform/log.h"

#include <QSet>
#include <QStringList>
#include <QUrl>

namespace qv {

bool isSecureOrLocal(const QString &text)
{
    const QUrl url(text.trimmed());
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    if (scheme != QLatin1String("http"))
        return false;
    const QString host = url.host().toLower();
    if (host == QLatin1String("localhost") || host == QLatin1String("::1"))
        return true;
    // 127.0.0.0/8 written as four decimal numbers.
    const QStringList parts = host.split(QLatin1Char('.'));
    if (parts.size() != 4 || parts[0] != QLatin1String("127"))
        return false;
    for (const QString &part : parts) {
        bool ok = false;
        const int n = part.toInt(&ok);
        if (!ok || n < 0 || n > 255 || part.isEmpty() || !part.front().isDigit())
            return false;
    }
    return true;
}

QString secureServiceBase(const QString &key)
{
    const QString value = AppConfig::instance().text(key);
    if (isSecureOrLocal(value))
        return value;
    static QSet<QString> told;
    if (!told.contains(value)) {
        told.insert(value);
        qv::log::line(qv::log::platform(), u"[Config] ", QStringLiteral("%1 refused: only https, or http to this machine").arg(key));
    }
    return {};
}

} // namespace qv
