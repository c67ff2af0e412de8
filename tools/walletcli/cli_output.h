#pragma once

// What the walletcli commands print: an error line on stderr (the exit status
// is handed back), and UTF-8 text for the JSON reports.

#include <QString>

#include <cstdio>
#include <string>

inline int failWith(const QString &message, int status = 1)
{
    std::fprintf(stderr, "walletcli: %s\n", message.toUtf8().constData());
    return status;
}

inline std::string utf8(const QString &text)
{
    return text.toStdString();
}
