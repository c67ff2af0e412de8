#pragma once

#include <QHash>
#include <QString>
#include <QVariant>

// Deployment values (server hosts, ports, service origins, shared settings).
// Each key has a compiled default; a JSON configuration file and then
// environment variables override it:
//   file: $QV_CONFIG_FILE, else <config dir>/quorvex/config.json, an object of key -> value
//   environment: QV_ + the key in upper case with '.' replaced by '_'
//                (e.g. "im.host" -> QV_IM_HOST)
// A default that names no real deployment lies under ".invalid".
class AppConfig
{
public:
    static AppConfig &instance();

    QString text(const QString &key) const;
    int integer(const QString &key, int fallback = 0) const;
    bool contains(const QString &key) const;

    // Adds a default for a key the compiled table does not know (areas call this
    // at start-up); an existing value of any layer is left as it is.
    void registerDefault(const QString &key, const QVariant &value);

    // Overrides one value for the rest of the process (tests, tools' flags).
    void set(const QString &key, const QVariant &value);

    // Reads the defaults, the file and the environment again.
    void reload();
    // Reads the configuration file again when it changed (another size or
    // modification time, or another path) since it was last read, keeping
    // the defaults and the overrides: a development server that moved writes
    // its new addresses there. True when a value of the file changed.
    bool reloadFileIfChanged();

    static QString environmentName(const QString &key);

private:
    AppConfig();
    static QString filePath();
    QHash<QString, QVariant> m_defaults;
    // Path, size and modification time of the file as last read.
    QString m_fileStamp;
    QHash<QString, QVariant> m_values;
    QHash<QString, QVariant> m_overrides;
};
