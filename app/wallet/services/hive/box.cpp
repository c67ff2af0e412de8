/*
 * Loads a whole box file into memory at construction and rewrites the whole file on each change.
 * The key list holds the order and the hash holds the encoded values, and both must list the same
 * keys. Values stay encoded until get() decodes them, which is why one that cannot be decoded
 * still survives a rewrite.
 */
#include "app/wallet/services/hive/box.h"

#include "app/wallet/services/hive/box_codec.h"
#include "platform/log.h"
#include "platform/private_file.h"

#include <QFile>
#include <QtEndian>

namespace qv::wallet {

// File layout: the magic "QVBX", a format byte (1), then entries of
//   u32 key length, UTF-8 key, u32 value length, encoded value.
namespace {
constexpr char kMagic[] = "QVBX";
constexpr char kFormat = 1;

void putU32(QByteArray &out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}
} // namespace

Box::Box(QString name, QString path) : m_name(std::move(name)), m_path(std::move(path))
{
    load();
}

void Box::load()
{
    QFile file(m_path);
    // A file that cannot be opened, such as one not yet created, leaves the box empty.
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    if (bytes.size() < 5 || !bytes.startsWith(kMagic) || bytes.at(4) != kFormat) {
        qv::log::debugLine(qv::log::wallet(), u"[Box] ", QStringLiteral("%1: not a box file, starting empty").arg(m_name));
        return;
    }
    // Entries start after the 4 magic bytes and the format byte. Key "a" with a 3-byte value takes
    // 4 + 1 + 4 + 3 = 12 bytes, so the next entry would start at 17.
    qsizetype pos = 5;
    const auto u32 = [&](quint32 &v) {
        if (bytes.size() - pos < 4)
            return false;
        v = qFromLittleEndian<quint32>(bytes.constData() + pos);
        pos += 4;
        return true;
    };
    while (pos < bytes.size()) {
        quint32 keyLen = 0, valueLen = 0;
        // The length is compared with the bytes left before `pos` moves, so a damaged length
        // cannot carry it past the end.
        if (!u32(keyLen) || keyLen > quint32(bytes.size() - pos))
            break;
        const QString key = QString::fromUtf8(bytes.constData() + pos, qsizetype(keyLen));
        pos += qsizetype(keyLen);
        if (!u32(valueLen) || valueLen > quint32(bytes.size() - pos))
            break;
        const QByteArray value = bytes.mid(pos, qsizetype(valueLen));
        pos += qsizetype(valueLen);
        // A key repeated in the file keeps the place of its first entry and takes the value of its
        // last.
        if (!m_values.contains(key))
            m_keys.append(key);
        m_values.insert(key, value);
    }
    if (pos < bytes.size())
        qv::log::debugLine(qv::log::wallet(), u"[Box] ", QStringLiteral("%1: damaged tail dropped").arg(m_name));
}

std::optional<BoxValue> Box::get(const QString &key) const
{
    const auto it = m_values.constFind(key);
    if (it == m_values.cend())
        return std::nullopt;
    return boxcodec::decode(*it);
}

Status Box::save(const QStringList &keys, const QHash<QString, QByteArray> &values)
{
    QByteArray out(kMagic, 4);
    out.append(kFormat);
    for (const QString &key : keys) {
        const QByteArray k = key.toUtf8();
        const QByteArray &v = values[key];
        putU32(out, quint32(k.size()));
        out.append(k);
        putU32(out, quint32(v.size()));
        out.append(v);
    }
    QString error;
    if (!qv::writePrivateFile(m_path, out, &error))
        return fail(error);
    return {};
}

Status Box::put(const QString &key, const BoxValue &value)
{
    // The change is made on copies and saved first; the members are replaced after the write
    // succeeds, so memory and file agree when it fails.
    QStringList keys = m_keys;
    QHash<QString, QByteArray> values = m_values;
    // An existing key keeps its place in the order; just its value is replaced.
    if (!values.contains(key))
        keys.append(key);
    values.insert(key, boxcodec::encode(value));
    if (Status saved = save(keys, values); !saved)
        return saved;
    m_keys = std::move(keys);
    m_values = std::move(values);
    return {};
}

Status Box::remove(const QString &key)
{
    // An absent key counts as success and leaves the file unwritten.
    if (!m_values.contains(key))
        return {};
    QStringList keys = m_keys;
    QHash<QString, QByteArray> values = m_values;
    keys.removeOne(key);
    values.remove(key);
    if (Status saved = save(keys, values); !saved)
        return saved;
    m_keys = std::move(keys);
    m_values = std::move(values);
    return {};
}

Status Box::clear()
{
    // Writes a file of just the 5 header bytes, which loads as an empty box.
    if (Status saved = save({}, {}); !saved)
        return saved;
    m_keys.clear();
    m_values.clear();
    return {};
}

} // namespace qv::wallet
