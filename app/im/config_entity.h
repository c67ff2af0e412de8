#pragma once

#include <QString>

// Address of the IM server, read at every connect attempt. ImClient::init()
// and every login attempt refresh it from the configuration: "im.host" (when empty or unset, the host
// of "web.base") and "im.port" (9903 when unset).
class ConfigEntity
{
public:
    static ConfigEntity &instance();

    QString serverHost;
    int serverPort = 9903;

    // Reads the address from AppConfig as above.
    void loadFromAppConfig();
    // The same, after reading the configuration file again when it changed
    // (a development server that moved writes its new address there).
    void refreshFromFile();

private:
    ConfigEntity();
};
