#pragma once

#include "app/core/json/json.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QUrlQuery>

#include <functional>
#include <optional>

class QTcpSocket;

// A small HTTP/1.1 server on 127.0.0.1 (port 0) for fakes of REST services:
// one request per connection (every answer closes it), requests recorded as
// they came (raw body text, headers, query in order, arrival time), answers
// from a handler, and scripted faults per path that come before the handler.
class FakeHttpResponder : public QObject
{
    Q_OBJECT
public:
    struct Request
    {
        QByteArray method; // upper case
        QString path;      // without the query
        QList<QPair<QString, QString>> query; // decoded, in order
        QHash<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
        qint64 receivedAtMs = 0; // monotonic clock

        QString queryValue(const QString &key) const;
        std::optional<Json> json() const { return qv::json::parse(body); }
        QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
        // The bearer token of the "Authorization" header; none without one.
        std::optional<QString> bearer() const;
    };

    struct Reply
    {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/json";
        bool drop = false; // close the connection without answering (after the handler ran)
    };
    static Reply json(int status, const Json &body);

    // A scripted fault: answer with a status and body, keep the connection
    // open without answering, close it without answering, or let the handler
    // answer after a delay.
    struct Fault
    {
        enum class Kind { Answer, Hang, Drop, Delay };
        Kind kind = Kind::Answer;
        Reply reply;
        int delayMs = 0;
        static Fault status(int status, const Json &body = Json::object());
        static Fault hang() { return Fault{Kind::Hang, {}, 0}; }
        static Fault drop() { return Fault{Kind::Drop, {}, 0}; }
        static Fault delay(int ms) { return Fault{Kind::Delay, {}, ms}; }
    };

    explicit FakeHttpResponder(QObject *parent = nullptr);
    ~FakeHttpResponder() override;
    Q_DISABLE_COPY(FakeHttpResponder)

    // On 127.0.0.1; port 0 picks a free one.
    bool listen(quint16 port = 0);
    quint16 port() const { return m_server.serverPort(); }
    // "http://127.0.0.1:<port>"
    QString origin() const;

    // Faults for requests to `path`, used front first before the handler answers.
    void scriptFaults(const QString &path, const QList<Fault> &faults);
    void clearFaults() { m_faults.clear(); }

    const QList<Request> &requests() const { return m_requests; }
    QList<Request> requestsTo(const QString &path) const;
    int countTo(const QString &path) const { return int(requestsTo(path).size()); }
    void clearRequests() { m_requests.clear(); }

    // Closes connections held open by Hang faults.
    void releaseHung();

Q_SIGNALS:
    void requestReceived(const QString &path);

protected:
    // The answer to a request no fault took.
    virtual Reply handle(const Request &request) = 0;

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const Reply &reply);

    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QList<QPointer<QTcpSocket>> m_hung;
    QHash<QString, QList<Fault>> m_faults;
    QList<Request> m_requests;
};
