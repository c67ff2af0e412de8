/*
 * Cuts length-prefixed packets out of a connection's byte buffer and reads their type and relay
 * fields, turning bad input into a result value instead of a failure.
 */
#include "tools/devserver/dev_im_input.h"

#include <QtEndian>

namespace DevImInput {

Take takeFrame(QByteArray &buffer, QByteArray &body)
{
    if (buffer.size() < 4)
        return Take::Incomplete;
    const qint32 n = qFromBigEndian<qint32>(buffer.constData());
    if (n < 0 || n > kMaxFrame)
        return Take::Bad;
    // The sum is made in qsizetype; with n = 10, a buffer of 13 bytes stays untouched until the
    // fourteenth arrives.
    if (buffer.size() < qsizetype(n) + 4)
        return Take::Incomplete;
    body = buffer.mid(4, n);
    buffer.remove(0, qsizetype(n) + 4);
    return Take::Frame;
}

int packetType(const Json &packet)
{
    const qint64 type = qv::json::integer(packet, {"type"}, -1);
    return type >= 0 && type <= 255 ? int(type) : -1;
}

std::optional<Relay> readRelay(const QString &text)
{
    const std::optional<Json> relay = qv::json::parseObject(text);
    if (!relay)
        return std::nullopt;
    return Relay{qv::json::text(*relay, {"to"}), qv::json::integer(*relay, {"ou"}, -1), qv::json::text(*relay, {"d"})};
}

} // namespace DevImInput
