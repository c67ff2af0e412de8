#pragma once

// What the development server's IM side reads from a client: frames of a
// 4-byte big-endian length and UTF-8 JSON, and the fields of one packet read
// leniently (a number of any size or form never becomes undefined behaviour).

#include "app/core/json/json.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace DevImInput {

constexpr qint32 kMaxFrame = 1 << 20;

enum class Take { Incomplete, Frame, Bad };

// Takes the first whole frame off `buffer` into `body`; Bad for a length below
// zero or above kMaxFrame (the connection is then closed).
Take takeFrame(QByteArray &buffer, QByteArray &body);

// The packet's "type" read leniently; -1 (unknown) when it is missing or
// outside 0..255 (a type such as 1e300 or "2" is no undefined conversion).
int packetType(const Json &packet);

// A desktop's relayed message ("to", "ou", "d" of a typeu-53 body).
struct Relay
{
    QString to;
    qint64 typeu = -1;
    QString body;
};
std::optional<Relay> readRelay(const QString &text);

} // namespace DevImInput
