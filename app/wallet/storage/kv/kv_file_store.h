#pragma once

#include "app/core/json/json.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>

// A persistent JSON object: loaded into memory when the store starts; reads
// answer from memory; a write changes memory at once and is written back to the
// file shortly after (or at once by flush()), with a backup copy beside it.
// Both files are mode 0600. A main file that cannot be read is replaced by its
// backup when loading. Main thread only.
class KvFileStore : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDefaultWriteDelay{100};

    // `path` is the main file; the backup is `path` + ".bak".
    explicit KvFileStore(QString path, QObject *parent = nullptr);
    ~KvFileStore() override; // writes what is pending
    Q_DISABLE_COPY(KvFileStore)

    // Loads the file (or its backup). False only when neither holds a readable
    // object while one of them exists; the store then starts empty.
    bool load();

    const QString &path() const { return m_path; }
    QString backupPath() const { return m_path + QStringLiteral(".bak"); }

    bool contains(const std::string &key) const { return m_data.contains(key); }
    // The value of `key`; null when absent.
    Json value(const std::string &key) const;
    // The text of `key`; none when absent or not a string.
    std::optional<QString> text(const std::string &key) const;

    // Changes memory at once and schedules the write.
    void set(const std::string &key, Json value);
    void remove(const std::string &key);

    // Writes pending changes now; true when the files hold the memory's state.
    bool flush();
    bool hasPendingWrite() const { return m_dirty; }

    void setWriteDelay(std::chrono::milliseconds delay) { m_timer.setInterval(delay); }

private:
    QString m_path;
    Json m_data = Json::object();
    bool m_dirty = false;
    QTimer m_timer;
};
