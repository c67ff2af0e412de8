/*
 * Builds the web API's URLs from the configured base, whose trailing slashes are cut so that each
 * join adds exactly one.
 */
#include "app/im/rest/rest_endpoints.h"

#include "platform/app_config.h"
#include "platform/secure_origin.h"

namespace {
QString baseWithoutSlash()
{
    QString base = qv::secureServiceBase(QStringLiteral("web.base")).trimmed();
    // A base ending in "//" loses both.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base;
}
} // namespace

QString RestEndpoints::servletUrl(const QString &servlet)
{
    return baseWithoutSlash() + QLatin1Char('/') + servlet;
}

QString RestEndpoints::imWebBase()
{
    return baseWithoutSlash() + QLatin1Char('/');
}
