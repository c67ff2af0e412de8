#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>

#include <memory>
#include <utility>

class QNetworkAccessManager;

// One HTTP exchange of the account-service clients.
namespace AccountHttp {

struct Reply
{
    int status = 0;     // 0: the request did not complete (see error)
    QByteArray body;
    QString error;      // the transport error, or the time-out
    bool completed() const { return status != 0; }
};

using Headers = QList<std::pair<QByteArray, QByteArray>>;

// GET when `method` is "GET" (no body), else POST with `body`. `timeoutMs` > 0
// ends a request that stalls that long.
QCoro::Task<Reply> send(std::shared_ptr<QNetworkAccessManager> nam, QByteArray method, QString url, Headers headers,
                        QByteArray body = {}, int timeoutMs = 0);

} // namespace AccountHttp
