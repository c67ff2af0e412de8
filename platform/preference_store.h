#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <memory>

// The user's preferences: typed values (bool, int, double, text, list of texts)
// in one JSON file of the application's config folder.
//
// A PreferenceStore is a view: every view of one file in the process shares one
// backend that owns the file and its values, so a value one window writes is at
// once what every other window reads, and no window can write back a stale copy
// of another's keys. A write changes only its own key in the backend; the file is
// then saved from the backend at once, atomically, with mode 0600. Views are
// cheap to copy. Main thread only.
//
// Not for secrets: tokens, passwords and keys belong in secure storage.
class PreferenceStore
{
public:
    // A view of the store of the application's config folder ("preferences.json").
    PreferenceStore();
    // A view of the store at an explicit file (tests, tools).
    explicit PreferenceStore(const QString &filePath);

    static QString defaultFilePath();

    const QString &filePath() const;

    bool contains(const QString &key) const;
    QStringList keys() const;

    // Typed reads: a missing key or a value of another type gives `fallback`.
    QString getString(const QString &key, const QString &fallback = {}) const;
    qint64 getInt(const QString &key, qint64 fallback = 0) const;
    double getDouble(const QString &key, double fallback = 0) const;
    bool getBool(const QString &key, bool fallback = false) const;
    QStringList getStringList(const QString &key, const QStringList &fallback = {}) const;
    QVariant value(const QString &key) const;

    // Writes return false when the file could not be saved; the value is kept
    // and saved with the next write that succeeds.
    bool setString(const QString &key, const QString &value);
    bool setInt(const QString &key, qint64 value);
    bool setDouble(const QString &key, double value);
    bool setBool(const QString &key, bool value);
    bool setStringList(const QString &key, const QStringList &value);
    bool remove(const QString &key);
    bool clear();

    // Reads the file again (what another program wrote becomes visible). Values
    // written through the store but not yet saved are kept over the file's.
    void reload();

    class Backend;

private:
    std::shared_ptr<Backend> m_backend;
};
