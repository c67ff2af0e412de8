/*
 * Keeps one JSON object in memory per file and shares it among the views of that file.
 * backendFor() finds or creates the backend, whose constructor reads the file. set() and remove()
 * change the memory, note the key in m_unsaved and start a timer that ends in flush(). load()
 * reads the disk again and lays the noted keys over the result. m_unsaved and m_rewrite together
 * tell whether a write is due, and only a successful flush() clears them.
 */
#include "app/wallet/storage/kv/kv_file_store.h"

#include "platform/log.h"
#include "platform/private_file.h"

#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <map>
#include <set>

namespace qv::wallet {

namespace {
// A file that is missing, cannot be opened, does not parse or holds something other than an object
// gives none, so readFile() falls back to the backup in each case.
std::optional<Json> readObject(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    std::optional<Json> doc = qv::json::parse(file.readAll());
    if (!doc || !doc->is_object())
        return std::nullopt;
    return doc;
}
} // namespace

// The one owner of a key-value file in this process.
class KvFileStore::Backend
{
public:
    explicit Backend(QString path) : m_path(std::move(path))
    {
        m_timer.setSingleShot(true);
        m_timer.setInterval(kDefaultWriteDelay);
        // The timer is a member and also the connection's context, so the lambda cannot run after
        // the backend is gone.
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { flush(); });
        m_firstLoadResult = load();
    }

    // A write that fails here is only logged, since no caller is left to receive the result.
    ~Backend()
    {
        if (hasPendingWrite())
            flush();
    }

    Backend(const Backend &) = delete;
    Backend &operator=(const Backend &) = delete;

    const QString &path() const { return m_path; }
    QString backupPath() const { return m_path + QStringLiteral(".bak"); }
    const Json &data() const { return m_data; }
    bool firstLoadResult() const { return m_firstLoadResult; }
    // m_rewrite counts too: after a restore from the backup a write is due although no key has
    // changed.
    bool hasPendingWrite() const { return m_rewrite || !m_unsaved.empty(); }
    QTimer &timer() { return m_timer; }

    bool load()
    {
        // Keys changed but not yet written keep their value over the file's.
        std::map<std::string, std::optional<Json>> pending;
        // An empty optional stands for a removed key. If "a" was set to 2 and "b" removed while
        // the file still has a = 1 and b = 5, the reload ends with a = 2 and no "b".
        for (const std::string &key : m_unsaved) {
            const auto it = m_data.find(key);
            pending[key] = it == m_data.end() ? std::nullopt : std::optional<Json>(*it);
        }
        const bool ok = readFile();
        for (auto &[key, value] : pending) {
            if (value)
                m_data[key] = std::move(*value);
            else
                m_data.erase(key);
        }
        return ok;
    }

    void set(const std::string &key, Json value)
    {
        m_data[key] = std::move(value);
        changed(key);
    }

    void remove(const std::string &key)
    {
        // Removing an absent key changes nothing, so no write is scheduled.
        if (m_data.erase(key) == 0)
            return;
        changed(key);
    }

    bool flush()
    {
        m_timer.stop();
        if (!hasPendingWrite())
            return true;
        // The whole object is written, not just the changed keys; m_unsaved matters for load() and
        // for knowing that a write is due.
        const QByteArray bytes = QByteArray::fromStdString(m_data.dump());
        // Main file first, then the backup: one of the two always holds a whole state.
        if (!qv::writePrivateFile(m_path, bytes) || !qv::writePrivateFile(backupPath(), bytes)) {
            qv::log::debugLine(qv::log::wallet(), u"[KvStore] ", QStringLiteral("write failed: %1").arg(m_path));
            // m_unsaved and m_rewrite stay as they are, so the changes remain pending and the next
            // flush() tries both files again.
            return false;
        }
        m_unsaved.clear();
        m_rewrite = false;
        return true;
    }

private:
    void changed(const std::string &key)
    {
        m_unsaved.insert(key);
        // Starting a running timer restarts it, so a burst of changes leads to one write. With the
        // 100 ms delay, changes at 0, 60 and 120 ms are written at about 220 ms.
        m_timer.start();
    }

    bool readFile()
    {
        // Starting from an empty object means a failed read leaves no old file values behind;
        // load() then puts the unsaved keys back.
        m_data = Json::object();
        if (std::optional<Json> main = readObject(m_path)) {
            m_data = std::move(*main);
            return true;
        }
        if (std::optional<Json> backup = readObject(backupPath())) {
            qv::log::debugLine(qv::log::wallet(), u"[KvStore] ", QStringLiteral("main file unreadable, using the backup"));
            m_data = std::move(*backup);
            m_rewrite = true; // the main file is written again from the backup
            m_timer.start();
            return true;
        }
        // With neither file present this is a new store and counts as a successful, empty load. It
        // is a failure when a file exists but neither could be read.
        return !QFileInfo::exists(m_path) && !QFileInfo::exists(backupPath());
    }

    QString m_path;
    Json m_data = Json::object();
    std::set<std::string> m_unsaved; // keys changed since the last write
    bool m_rewrite = false;
    QTimer m_timer;
    bool m_firstLoadResult = true;
};

namespace {
// The live backend of each file; a backend lives while a view of it does.
std::shared_ptr<KvFileStore::Backend> backendFor(const QString &path, bool *created)
{
    *created = false;
    // Weak pointers keep this map from holding a backend alive; the views alone own it, and the
    // last one to go triggers the final write.
    static std::map<QString, std::weak_ptr<KvFileStore::Backend>> live;
    // Keyed by the file's identity rather than the path text given by the caller.
    const QString id = qv::fileIdentity(path);
    std::erase_if(live, [](const auto &entry) { return entry.second.expired(); });
    if (auto existing = live[id].lock())
        return existing;
    auto backend = std::make_shared<KvFileStore::Backend>(path);
    live[id] = backend;
    *created = true;
    return backend;
}
} // namespace

KvFileStore::KvFileStore(const QString &path)
{
    m_backend = backendFor(path, &m_startedBackend);
}

Status KvFileStore::load()
{
    // The backend read the file when this view started it: report that read.
    bool loaded = false;
    // The view that created the backend takes the constructor's result on its first load(), which
    // saves a second read. Its later calls, and calls from other views, read the disk again.
    if (m_startedBackend) {
        m_startedBackend = false;
        loaded = m_backend->firstLoadResult();
    } else {
        loaded = m_backend->load();
    }
    if (!loaded)
        return fail(QStringLiteral("no readable object in ") + path());
    return {};
}

const QString &KvFileStore::path() const { return m_backend->path(); }
bool KvFileStore::contains(const std::string &key) const { return m_backend->data().contains(key); }

Json KvFileStore::value(const std::string &key) const
{
    const Json &data = m_backend->data();
    const auto it = data.find(key);
    // A key stored as null looks the same as an absent one here; contains() tells them apart.
    return it == data.end() ? Json() : *it;
}

std::optional<QString> KvFileStore::text(const std::string &key) const
{
    const Json &data = m_backend->data();
    const auto it = data.find(key);
    if (it == data.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

void KvFileStore::set(const std::string &key, Json value) { m_backend->set(key, std::move(value)); }
void KvFileStore::remove(const std::string &key) { m_backend->remove(key); }
Status KvFileStore::flush()
{
    if (!m_backend->flush())
        return fail(QStringLiteral("write failed: ") + path());
    return {};
}
bool KvFileStore::hasPendingWrite() const { return m_backend->hasPendingWrite(); }
void KvFileStore::setWriteDelay(std::chrono::milliseconds delay) { m_backend->timer().setInterval(delay); }

} // namespace qv::wallet
