#pragma once

// An HTTP/1.1 POST that leaves the client once: it is written on a
// connection of its own ("Connection: close"), and a connection that closes
// before the answer ends the exchange. QNetworkAccessManager sends a request
// again on a new connection when the old one closed before any answer came,
// which would charge a payment twice; requests that must not be repeated go
// through here.

#include "app/web3/dapp/dapp_http.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

namespace DappHttp {

// POSTs `body` to `url` (http or https) once. Redirects are not followed.
// `maybeDelivered` of the reply is false only while nothing of the request
// was written (no connection, a failed TLS handshake, a time-out before the
// connection opened).
QCoro::Task<Reply> postOnce(QString url, Headers headers, QByteArray body, int timeoutMs);

// Larger answers (head and body) are refused.
inline constexpr qsizetype kMaxAnswerBytes = 1024 * 1024;

// An answer read off the bytes that came so far.
struct AnswerRead
{
    enum class State { Incomplete, Complete, Bad };
    State state = State::Incomplete;
    int status = 0;
    QByteArray body;
};

// Reads the final answer (interim 1xx answers are skipped) with its body by
// Content-Length, chunked transfer coding or, without either, up to the close
// of the connection. `closed`: the peer has closed the connection after
// `bytes`; an answer still incomplete then is Bad, as is anything malformed or
// larger than kMaxAnswerBytes.
AnswerRead readAnswer(const QByteArray &bytes, bool closed);

} // namespace DappHttp
