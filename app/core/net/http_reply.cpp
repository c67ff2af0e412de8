/*
 * Waits for network replies in coroutines and reads their outcome. exchange() waits through
 * finished(), then uses statusOf() to decide whether an error text is needed; settled() is for
 * replies that may be deleted during the wait. ReplyDeadline ends a slow reply by aborting it,
 * which lets the waiting coroutine resume.
 */
#include "app/core/net/http_reply.h"

#include "app/core/async/signal_wait.h"

#include <QCoroSignal>
#include <QNetworkRequest>

namespace qv::http {

ReplyDeadline::ReplyDeadline(QNetworkReply *reply, Qt::TimerType type)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(type);
    // With the reply as context object, Qt drops this connection when the reply is deleted, so a
    // late timeout cannot touch it.
    QObject::connect(&m_timer, &QTimer::timeout, reply, [this, reply] {
        // Set before abort(), which can emit finished() at once, so handlers of that signal
        // already see fired() as true.
        m_fired = true;
        reply->abort();
    });
}

QCoro::Task<> finished(QNetworkReply *reply)
{
    if (reply->isFinished())
        co_return;
    auto done = qCoro(reply, &QNetworkReply::finished); // named: g++ 12 and temporary awaiters
    co_await done;
}

QCoro::Task<bool> settled(QNetworkReply *reply)
{
    // Taken before the wait, as the raw pointer may dangle afterwards.
    const QPointer<QNetworkReply> guard(reply);
    if (reply && !reply->isFinished()) {
        auto done = qv::signalOrGone(reply, &QNetworkReply::finished);
        co_await done;
    }
    co_return !guard.isNull();
}

int statusOf(const QNetworkReply *reply)
{
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return status.isValid() ? status.toInt() : 0;
}

bool bodyComplete(const QNetworkReply *reply, qint64 received)
{
    // Qt drops the header when it decompresses a body, whose length then differs.
    bool known = false;
    const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    return !known || length == received;
}

QCoro::Task<Exchange> exchange(QNetworkReply *reply)
{
    co_await finished(reply);
    Exchange out;
    out.status = statusOf(reply);
    out.body = reply->readAll();
    // A 404 has a status and so leaves `error` empty.
    if (out.status == 0)
        out.error = reply->error() == QNetworkReply::OperationCanceledError ? QStringLiteral("timed out")
                                                                            : reply->errorString();
    co_return out;
}

QByteArray formEncode(const QString &text)
{
    QByteArray out = text.toUtf8();
    out.replace("\r\n", "%0D%0A");
    out.replace('\r', "%0D");
    out.replace('\n', "%0A");
    out.replace('"', "%22");
    return out;
}

} // namespace qv::http
