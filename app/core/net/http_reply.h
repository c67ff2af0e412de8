#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QNetworkReply>
#include <QString>

#include <memory>

// What every HTTP client of the program does with a reply once the request is
// sent: wait for it without blocking, read its status and body, and delete it
// later (never while a signal of it may still be on the stack).
namespace qv::http {

struct ReplyDeleter
{
    void operator()(QNetworkReply *reply) const
    {
        if (reply)
            reply->deleteLater();
    }
};
using ReplyPtr = std::unique_ptr<QNetworkReply, ReplyDeleter>;

struct Exchange
{
    int status = 0;  // 0: no reply came (transport error or time-out; see error)
    QByteArray body; // the body as it came, whatever the status
    QString error;   // with status 0: "timed out" or the transport's error text
    bool completed() const { return status != 0; }
    bool is2xx() const { return status >= 200 && status <= 299; }
};

// Resumes once `reply` has finished (at once when it already has).
QCoro::Task<> finished(QNetworkReply *reply);

// The HTTP status of a finished reply, 0 when none came.
int statusOf(const QNetworkReply *reply);

// Waits for `reply` and reads what came back. A request aborted by its transfer
// time-out reads as "timed out". The caller keeps the reply (in a ReplyPtr
// declared after its access manager, so the reply goes first).
QCoro::Task<Exchange> exchange(QNetworkReply *reply);

// A value for a multipart header as a browser's form encoder writes it: line
// breaks and quotes escaped so a name cannot end the header early.
QByteArray formEncode(const QString &text);

} // namespace qv::http
