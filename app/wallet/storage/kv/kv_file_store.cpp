#include "app/wallet/storage/kv/kv_file_store.h"

#include "platform/log.h"
#include "platform/private_file.h"

#include <QFile>
#include <QFileInfo>

namespace {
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

KvFileStore::KvFileStore(QString path, QObject *parent) : QObject(parent), m_path(std::move(path))
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(kDefaultWriteDelay);
    connect(&m_timer, &QTimer::timeout, this, [this] { flush(); });
}

KvFileStore::~KvFileStore()
{
    if (m_dirty)
        flush();
}

bool KvFileStore::load()
{
    m_data = Json::object();
    if (std::optional<Json> main = readObject(m_path)) {
        m_data = std::move(*main);
        return true;
    }
    if (std::optional<Json> backup = readObject(backupPath())) {
        qv::log::line(u"[KvStore] ", QStringLiteral("main file unreadable, using the backup"));
        m_data = std::move(*backup);
        m_dirty = true; // rewrite the main file from the backup
        m_timer.start();
        return true;
    }
    return !QFileInfo::exists(m_path) && !QFileInfo::exists(backupPath());
}

Json KvFileStore::value(const std::string &key) const
{
    const auto it = m_data.find(key);
    return it == m_data.end() ? Json() : *it;
}

std::optional<QString> KvFileStore::text(const std::string &key) const
{
    const auto it = m_data.find(key);
    if (it == m_data.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

void KvFileStore::set(const std::string &key, Json value)
{
    m_data[key] = std::move(value);
    m_dirty = true;
    m_timer.start();
}

void KvFileStore::remove(const std::string &key)
{
    if (m_data.erase(key) == 0)
        return;
    m_dirty = true;
    m_timer.start();
}

bool KvFileStore::flush()
{
    m_timer.stop();
    if (!m_dirty)
        return true;
    const QByteArray bytes = QByteArray::fromStdString(m_data.dump());
    // Main file first, then the backup: one of the two always holds a whole state.
    if (!qv::writePrivateFile(m_path, bytes) || !qv::writePrivateFile(backupPath(), bytes)) {
        qv::log::line(u"[KvStore] ", QStringLiteral("write failed: %1").arg(m_path));
        return false;
    }
    m_dirty = false;
    return true;
}
