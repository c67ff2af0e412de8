#include "app/im/config_entity.h"

#include "platform/app_config.h"

#include <QUrl>

ConfigEntity &ConfigEntity::instance()
{
    static ConfigEntity entity;
    return entity;
}

ConfigEntity::ConfigEntity()
{
    loadFromAppConfig();
}

void ConfigEntity::loadFromAppConfig()
{
    const AppConfig &config = AppConfig::instance();
    // The IM server is the host of the web base unless a host of its own is set.
    serverHost = config.text(QStringLiteral("im.host")).trimmed();
    if (serverHost.isEmpty())
        serverHost = QUrl(config.text(QStringLiteral("web.base"))).host();
    serverPort = config.integer(QStringLiteral("im.port"), 9903);
}

void ConfigEntity::refreshFromFile()
{
    AppConfig::instance().reloadFileIfChanged();
    loadFromAppConfig();
}
