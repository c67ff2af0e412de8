#include "app/im/config_entity.h"

#include "platform/app_config.h"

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
    serverHost = config.text(QStringLiteral("im.host"));
    serverPort = config.integer(QStringLiteral("im.port"), 9903);
}
