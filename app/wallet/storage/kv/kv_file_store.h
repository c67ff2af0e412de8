#pragma once

#include "app/core/json/json.h"
#include "app/wallet/storage/keys/wallet_result.h"

#include <QString>

#include <chrono>
#include <memory>
#include <optional>

namespace qv::wallet {

// A persistent JSON object. Every KvFileStore of one file in the process is a
// view of one backend that owns the file: the backend loads it when its first
// view starts, answers reads from memory, applies each write to its own key at
// once and writes the file back shortly after (or at once by flush()), with a
// backup copy beside it. Both files are mode 0600. A main file that cannot be
// read is replaced by its backup when loading. The backend lives while a view
// of it does and writes what is pending when the last one goes. Main thread only.
class KvFileStore
{
public:
    static constexpr std::chrono::milliseconds kDefaultWriteDelay{100};

    // `path` is the main file; the backup is `path` + ".bak".
    explicit KvFileStore(const QString &path);

    // Reads the file (or its backup) again; values set but not yet written win
    // over the file's. Fails only when neither holds a readable object while one
    // of them exists; the file's part of the store is then empty.
    Status load();

    const QString &path() const;
    QString backupPath() const { return path() + QStringLiteral(".bak"); }

    bool contains(const std::string &key) const;
    // The value of `key`; null when absent.
    Json value(const std::string &key) const;
    // The text of `key`; none when absent or not a string.
    std::optional<QString> text(const std::string &key) const;

    // Changes the key at once and schedules the write.
    void set(const std::string &key, Json value);
    void remove(const std::string &key);

    // Writes pending changes now; succeeds when the files hold the memory's state.
    Status flush();
    bool hasPendingWrite() const;

    // The delay of the file's backend, shared by all its views.
    void setWriteDelay(std::chrono::milliseconds delay);

    class Backend;

private:
    std::shared_ptr<Backend> m_backend;
    bool m_startedBackend = false; // until the first load()
};

} // namespace qv::wallet
