#pragma once

#include "app/core/json/json.h"

#include <QString>

#include <optional>
#include <string>

// Options of a packet built by the client.
struct ProtocolOptions
{
    bool QoS = false;
    std::optional<QString> fingerPrint;
    qint64 typeu = -1;
};

// One packet of the IM link, written as a JSON object whose keys follow the
// field order below. The server's id is "0".
struct Protocol
{
    bool bridge = false;
    // Number fields are 64-bit: a peer may send any integer that JSON carries.
    qint64 type = 0;
    std::optional<QString> dataContent;
    QString from = QStringLiteral("-1");
    QString to = QStringLiteral("-1");
    std::optional<QString> fp;
    bool QoS = false;
    std::optional<qint64> retryCount;
    qint64 sm = -1;
    qint64 typeu = -1;

    Protocol() = default;
    // A packet built by the client: bridge false, sm -1, no retryCount. A QoS
    // packet without a fingerprint gets a generated one.
    Protocol(qint64 type, std::optional<QString> dataContent, QString from, QString to, ProtocolOptions options = {});

    // All ten keys in order; none values are written as null.
    Json toJson() const;
    // The wire text: compact UTF-8 JSON without the none-valued keys.
    std::string toWireText() const;

    // Reads a packet object. "type", "retryCount", "sm" and "typeu" must be
    // numbers when present (floats truncate); anything else fails the read.
    static std::optional<Protocol> fromJson(const Json &object);

    // Current time in ms followed by the shortest text of a random double in [0, 1).
    static QString genFingerPrint();
    // The fingerprint of time `msSinceEpoch` and `random` in [0, 1), in plain digits.
    static QString fingerPrintOf(qint64 msSinceEpoch, double random);
};

// Drops the top-level keys whose value is null.
Json withoutNoneValues(const Json &object);
