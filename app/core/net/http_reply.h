#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QNetworkReply>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <chrono>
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

// A reply its access manager owns too: deleted later when this goes, unless
// the manager went first (its window closed while the request ran) and has
// already deleted it; get() is then null and the reply is not touched again.
class SharedReply
{
public:
    explicit SharedReply(QNetworkReply *reply) : m_reply(reply) {}
    ~SharedReply()
    {
        if (m_reply)
            m_reply->deleteLater();
    }
    SharedReply(const SharedReply &) = delete;
    SharedReply &operator=(const SharedReply &) = delete;
    QNetworkReply *get() const { return m_reply.data(); }

private:
    QPointer<QNetworkReply> m_reply;
};

// Aborts a reply once its time is up, unless stopped first. A reply aborted
// so finishes with OperationCanceledError; fired() tells it from a cancel.
class ReplyDeadline
{
public:
    explicit ReplyDeadline(QNetworkReply *reply, Qt::TimerType type = Qt::CoarseTimer);
    ReplyDeadline(const ReplyDeadline &) = delete;
    ReplyDeadline &operator=(const ReplyDeadline &) = delete;
    void start(std::chrono::milliseconds after) { m_timer.start(after); }
    void stop() { m_timer.stop(); }
    bool fired() const { return m_fired; }

private:
    QTimer m_timer;
    bool m_fired = false;
};

// Resumes once `reply` has finished (at once when it already has).
QCoro::Task<> finished(QNetworkReply *reply);

// Resumes once `reply` has finished or has been deleted (its manager went
// first), at once when it already has finished, else on a later turn of the
// event loop (never inside a signal of the reply). False when it is gone.
QCoro::Task<bool> settled(QNetworkReply *reply);

// The HTTP status of a finished reply, 0 when none came.
int statusOf(const QNetworkReply *reply);

// Whether `received` bytes are the whole body the finished `reply` announced
// (its Content-Length; true when it announced none). A connection closed
// early can end a reply without any error, so a download that keeps its body
// checks this before taking it.
bool bodyComplete(const QNetworkReply *reply, qint64 received);

// Waits for `reply` and reads what came back. A request aborted by its transfer
// time-out reads as "timed out". The caller keeps the reply (in a ReplyPtr
// declared after its access manager, so the reply goes first).
QCoro::Task<Exchange> exchange(QNetworkReply *reply);

// A value for a multipart header as a browser's form encoder writes it: line
// breaks and quotes escaped so a name cannot end the header early.
QByteArray formEncode(const QString &text);

} // namespace qv::http
