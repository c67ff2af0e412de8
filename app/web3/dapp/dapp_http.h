#pragma once

// One HTTP exchange of the DApp clients, with a limit on the whole exchange
// (not only on silence): a request still running after `timeoutMs` is
// aborted and reported as timed out.

#include <QByteArray>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <utility>

class QNetworkAccessManager;

namespace DappHttp {

struct Reply
{
    int status = 0;   // 0: the exchange did not complete (see error)
    QByteArray body;
    QString error;    // transport error or "timed out"
    // The request may have reached the server although no answer came (a
    // time-out or a connection lost after sending): it may have been acted on.
    bool maybeDelivered = false;
    bool completed() const { return status != 0; }
    bool success() const { return status >= 200 && status <= 299; }
};

using Headers = QList<std::pair<QByteArray, QByteArray>>;

// GET when `method` is "GET", else POST with `body`. `nam` must outlive the call.
QCoro::Task<Reply> send(QNetworkAccessManager *nam, QByteArray method, QString url, Headers headers,
                        QByteArray body, int timeoutMs);

} // namespace DappHttp
