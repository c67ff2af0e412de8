#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

// The user's preferences: typed values (bool, int, double, text, list of texts)
// in one JSON file of the application's config folder. Every change is saved at
// once, atomically, with mode 0600. Several windows of the process each hold an
// instance; reload() takes what another instance wrote.
//
// Not for secrets: tokens, passwords and keys belong in secure storage.
class PreferenceStore
{
public:
    // The store of the application's config folder ("preferences.json").
    PreferenceStore();
    // A store at an explicit file (tests, tools).
    explicit PreferenceStore(QString filePath);

    static QString defaultFilePath();

    const QString &filePath() const { return m_path; }

    bool contains(const QString &key) const;
    QStringList keys() const;

    // Typed reads: a missing key or a value of another type gives `fallback`.
    QString getString(const QString &key, const QString &fallback = {}) const;
    qint64 getInt(const QString &key, qint64 fallback = 0) const;
    double getDouble(const QString &key, double fallback = 0) const;
    bool getBool(const QString &key, bool fallback = false) const;
    QStringList getStringList(const QString &key, const QStringList &fallback = {}) const;
    QVariant value(const QString &key) const { return m_values.value(key); }

    // Writes return false when the file could not be saved (the value is kept in memory).
    bool setString(const QString &key, const QString &value);
    bool setInt(const QString &key, qint64 value);
    bool setDouble(const QString &key, double value);
    bool setBool(const QString &key, bool value);
    bool setStringList(const QString &key, const QStringList &value);
    bool remove(const QString &key);
    bool clear();

    // Reads the file again; values written by another instance become visible.
    void reload();

private:
    bool set(const QString &key, const QVariant &value);
    bool save() const;

    QString m_path;
    QVariantMap m_values;
};
