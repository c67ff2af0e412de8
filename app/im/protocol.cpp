#include "app/im/protocol.h"

#include <QDateTime>

#include <charconv>
#include <limits>
#include <random>

namespace {

// A packet's integer field: a JSON number (a float truncates toward zero) that
// fits 64 bits. Absent or null leaves `out` empty; any other value fails.
bool readIntField(const Json &object, const char *key, std::optional<qint64> &out)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return true;
    // Only JSON numbers count here: a number as text makes the packet unreadable.
    if (!it->is_number())
        return false;
    out = qv::json::toOptInt(*it);
    return out.has_value();
}

// The text form of whatever value stands under `key`; none when absent or null.
std::optional<QString> readTextField(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    if (auto t = qv::json::toOptText(*it))
        return t;
    return qv::json::dumpText(*it);
}

bool readTrue(const Json &object, const char *key)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_boolean() && it->get<bool>();
}

} // namespace

Protocol::Protocol(qint64 type_, std::optional<QString> dataContent_, QString from_, QString to_, ProtocolOptions options)
    : type(type_)
    , dataContent(std::move(dataContent_))
    , from(std::move(from_))
    , to(std::move(to_))
    , fp(std::move(options.fingerPrint))
    , QoS(options.QoS)
    , typeu(options.typeu)
{
    if (QoS && !fp)
        fp = genFingerPrint();
}

Json Protocol::toJson() const
{
    Json j = Json::object();
    j["bridge"] = bridge;
    j["type"] = type;
    j["dataContent"] = dataContent ? Json(qv::json::utf8(*dataContent)) : Json(nullptr);
    j["from"] = qv::json::utf8(from);
    j["to"] = qv::json::utf8(to);
    j["fp"] = fp ? Json(qv::json::utf8(*fp)) : Json(nullptr);
    j["QoS"] = QoS;
    j["retryCount"] = retryCount ? Json(*retryCount) : Json(nullptr);
    j["sm"] = sm;
    j["typeu"] = typeu;
    return j;
}

std::string Protocol::toWireText() const
{
    return qv::json::dump(withoutNoneValues(toJson()));
}

std::optional<Protocol> Protocol::fromJson(const Json &object)
{
    if (!object.is_object())
        return std::nullopt;
    Protocol p;
    std::optional<qint64> type, retryCount, sm, typeu;
    if (!readIntField(object, "type", type) || !readIntField(object, "retryCount", retryCount)
        || !readIntField(object, "sm", sm) || !readIntField(object, "typeu", typeu))
        return std::nullopt;
    p.bridge = readTrue(object, "bridge");
    p.type = type.value_or(0);
    p.dataContent = readTextField(object, "dataContent");
    p.from = readTextField(object, "from").value_or(QStringLiteral("-1"));
    p.to = readTextField(object, "to").value_or(QStringLiteral("-1"));
    p.fp = readTextField(object, "fp");
    p.QoS = readTrue(object, "QoS");
    p.retryCount = retryCount;
    p.sm = sm.value_or(-1);
    p.typeu = typeu.value_or(-1);
    return p;
}

QString Protocol::genFingerPrint()
{
    // A fresh generator per call, seeded from the system's entropy source.
    std::random_device rd;
    std::mt19937_64 gen((quint64(rd()) << 32) ^ rd());
    const double r = std::generate_canonical<double, std::numeric_limits<double>::digits>(gen);
    return fingerPrintOf(QDateTime::currentMSecsSinceEpoch(), r);
}

QString Protocol::fingerPrintOf(qint64 msSinceEpoch, double random)
{
    if (!(random >= 0.0 && random < 1.0))
        random = 0.0;
    // Plain decimal digits, never exponent notation: the shortest fixed form
    // that reads back as the same double (at most 17 significant digits after
    // the leading zeros of a value no smaller than the generator's 2^-64).
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, random, std::chars_format::fixed);
    const QString digits = res.ec == std::errc() ? QString::fromLatin1(buf, int(res.ptr - buf)) : QStringLiteral("0");
    return QString::number(msSinceEpoch) + digits;
}

Json withoutNoneValues(const Json &object)
{
    Json out = Json::object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it.value().is_null())
            out[it.key()] = it.value();
    }
    return out;
}
