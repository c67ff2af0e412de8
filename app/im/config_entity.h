#pragma once

#include <QString>

// Address of the IM server, read at every connect attempt. ImClient::init()
// refreshes it from the configuration keys "im.host" and "im.port".
class ConfigEntity
{
public:
    static ConfigEntity &instance();

    QString serverHost;
    int serverPort = 9903;

    // Copies "im.host" and "im.port" from AppConfig.
    void loadFromAppConfig();

private:
    ConfigEntity();
};
