/*
 * Turns a box value into tagged bytes and back. Encoding walks the value recursively and appends
 * to one buffer; decoding moves a single position forward, and each read checks the bytes left
 * before it takes anything. A failed read travels up through the enclosing lists, maps and
 * records, so a damaged value is refused whole. Writer and reader must change together, since
 * stored boxes hold this form.
 */
#include "app/wallet/services/hive/box_codec.h"

#include <QtEndian>

#include <cstring>

namespace qv::wallet::boxcodec {
namespace {

// These numbers are stored in box files, so changing one would make existing values read as
// another kind. They must stay below kRecordTagBase, where the record tags begin.
enum Tag : quint8 { Null = 0, Int = 1, Double = 2, Bool = 3, Text = 4, DateTime = 5, List = 6, Map = 7 };

// Nesting deeper than this is refused (it never occurs in the wallet's records).
constexpr int kMaxDepth = 32;

void boxCodecPutU32(QByteArray &out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

void putI64(QByteArray &out, qint64 v)
{
    char b[8];
    qToLittleEndian(v, b);
    out.append(b, 8);
}

void putText(QByteArray &out, const QString &s)
{
    const QByteArray utf8 = s.toUtf8();
    // The length counts UTF-8 bytes, not characters: "é" is one character but is written with
    // length 2.
    boxCodecPutU32(out, quint32(utf8.size()));
    out.append(utf8);
}

void write(QByteArray &out, const BoxValue &v)
{
    if (const qint64 *i = v.asInt()) {
        out.append(char(Int));
        putI64(out, *i);
    } else if (const double *d = v.asDouble()) {
        out.append(char(Double));
        qint64 bits;
        // Copies the bit pattern instead of converting the number, so fractions, negative zero and
        // NaN survive; the reader reverses it the same way.
        std::memcpy(&bits, d, 8);
        putI64(out, bits);
    } else if (const bool *b = v.asBool()) {
        out.append(char(Bool));
        out.append(char(*b ? 1 : 0));
    } else if (const QString *s = v.asText()) {
        out.append(char(Text));
        putText(out, *s);
    } else if (const QDateTime *t = v.asDateTime()) {
        out.append(char(DateTime));
        putI64(out, t->toMSecsSinceEpoch());
        // Just a UTC time gets 1. A time with another offset or zone is stored as 0 and comes back
        // as the same instant in local time.
        out.append(char(t->timeSpec() == Qt::UTC ? 1 : 0));
    } else if (const BoxList *l = v.asList()) {
        out.append(char(List));
        boxCodecPutU32(out, quint32(l->size()));
        for (const BoxValue &e : *l)
            write(out, e);
    } else if (const BoxMap *m = v.asMap()) {
        out.append(char(Map));
        boxCodecPutU32(out, quint32(m->size()));
        for (const auto &[k, e] : *m) {
            putText(out, k);
            write(out, e);
        }
    } else if (const BoxRecord *r = v.asRecord()) {
        // The type id is folded into the tag: type 4 is written as 32 + 4 = 36, and the reader
        // subtracts 32 again.
        out.append(char(kRecordTagBase + r->typeId));
        out.append(char(quint8(r->fields.size())));
        for (const auto &[index, e] : r->fields) { // ascending index order
            out.append(char(index));
            write(out, e);
        }
    } else {
        out.append(char(Null));
    }
}

// A forward cursor over one encoded value. After a failed read the position may already have
// moved, so the reader is not used further.
class Reader
{
public:
    explicit Reader(const QByteArray &bytes) : m_bytes(bytes) {}

    bool atEnd() const { return m_pos == m_bytes.size(); }

    std::optional<BoxValue> value(int depth)
    {
        // The outermost value has depth 0, so depth 32 is still read and 33 is refused. This
        // bounds the recursion, and with it the stack, whatever the bytes say.
        if (depth > kMaxDepth)
            return std::nullopt;
        const auto tag = u8();
        if (!tag)
            return std::nullopt;
        switch (*tag) {
        case Null:
            return BoxValue();
        case Int:
            if (auto i = i64())
                return BoxValue(*i);
            return std::nullopt;
        case Double:
            if (auto i = i64()) {
                double d;
                std::memcpy(&d, &*i, 8);
                return BoxValue(d);
            }
            return std::nullopt;
        case Bool:
            if (auto b = u8())
                return BoxValue(*b != 0);
            return std::nullopt;
        case Text:
            if (auto s = text())
                return BoxValue(*s);
            return std::nullopt;
        case DateTime: {
            const auto ms = i64();
            const auto utc = u8();
            if (!ms || !utc)
                return std::nullopt;
            return BoxValue(QDateTime::fromMSecsSinceEpoch(*ms, *utc ? Qt::UTC : Qt::LocalTime));
        }
        case List: {
            const auto n = count();
            if (!n)
                return std::nullopt;
            BoxList list;
            for (quint32 k = 0; k < *n; ++k) {
                auto e = value(depth + 1);
                if (!e)
                    return std::nullopt;
                list.append(std::move(*e));
            }
            return BoxValue(std::move(list));
        }
        case Map: {
            const auto n = count();
            if (!n)
                return std::nullopt;
            BoxMap map;
            for (quint32 k = 0; k < *n; ++k) {
                auto key = text();
                if (!key)
                    return std::nullopt;
                auto e = value(depth + 1);
                if (!e)
                    return std::nullopt;
                // Pairs are appended as they come, so their order is kept and a repeated key stays
                // as a second pair.
                map.emplace_back(std::move(*key), std::move(*e));
            }
            return BoxValue(std::move(map));
        }
        default:
            break;
        }
        // Tags 8 to 31 name no kind and are refused; from 32 up the tag is a record. The type id
        // is not checked against the known ones here, so a record of an unknown type still
        // decodes.
        if (*tag < kRecordTagBase)
            return std::nullopt;
        BoxRecord record;
        record.typeId = quint8(*tag - kRecordTagBase);
        const auto n = u8();
        if (!n)
            return std::nullopt;
        for (int k = 0; k < *n; ++k) {
            const auto index = u8();
            if (!index)
                return std::nullopt;
            auto e = value(depth + 1);
            if (!e)
                return std::nullopt;
            // A field index that occurs twice keeps the later value.
            record.fields.insert_or_assign(*index, std::move(*e));
        }
        return BoxValue(std::move(record));
    }

private:
    std::optional<quint8> u8()
    {
        if (m_bytes.size() - m_pos < 1)
            return std::nullopt;
        return quint8(m_bytes.at(m_pos++));
    }
    std::optional<quint32> u32()
    {
        if (m_bytes.size() - m_pos < 4)
            return std::nullopt;
        const quint32 v = qFromLittleEndian<quint32>(m_bytes.constData() + m_pos);
        m_pos += 4;
        return v;
    }
    // An element count; each element takes at least one byte, so a count beyond
    // the bytes left is refused before anything is allocated.
    std::optional<quint32> count()
    {
        auto n = u32();
        if (!n || *n > quint32(m_bytes.size() - m_pos))
            return std::nullopt;
        return n;
    }
    std::optional<qint64> i64()
    {
        if (m_bytes.size() - m_pos < 8)
            return std::nullopt;
        const qint64 v = qFromLittleEndian<qint64>(m_bytes.constData() + m_pos);
        m_pos += 8;
        return v;
    }
    std::optional<QString> text()
    {
        // Reads a bare length instead of using count(), but applies the same limit: a length of 10
        // with 6 bytes left gives none, and no string is built.
        const auto n = u32();
        if (!n || *n > quint32(m_bytes.size() - m_pos))
            return std::nullopt;
        QString s = QString::fromUtf8(m_bytes.constData() + m_pos, qsizetype(*n));
        m_pos += qsizetype(*n);
        return s;
    }

    // A reference, not a copy: the byte array must outlive the reader, as it does in decode().
    const QByteArray &m_bytes;
    qsizetype m_pos = 0;
};

} // namespace

QByteArray encode(const BoxValue &value)
{
    QByteArray out;
    write(out, value);
    return out;
}

std::optional<BoxValue> decode(const QByteArray &bytes)
{
    Reader reader(bytes);
    auto v = reader.value(0);
    // Leftover bytes make the result none: two zero bytes are a complete null followed by one byte
    // too many.
    if (!v || !reader.atEnd())
        return std::nullopt;
    return v;
}

} // namespace qv::wallet::boxcodec
