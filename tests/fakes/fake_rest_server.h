#pragma once

#include "app/core/json/json.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QUrlQuery>

#include <functional>
#include <optional>

class QTcpSocket;

// A scripted stand-in for the IM server's web API and the account services,
// on 127.0.0.1, port 0, speaking enough HTTP/1.1 for QNetworkAccessManager
// (Content-Length bodies, keep-alive).
//
// - `rest_post` envelopes are answered by (processor, job, action) from a table
//   the test fills; every envelope is recorded with its raw body text, so tests
//   can check the exact key order.
// - Multipart uploads to any other servlet under the web base are recorded
//   (fields, part names, file names, sizes, headers) and answered per servlet.
// - Anything else (the account services' routes, "auth_capabilities") is
//   answered by method and path.
// Every request is recorded. Replies can be delayed.
//
//   FakeRestServer rest;
//   rest.listen();
//   rest.pointConfigHere();   // web.base, account.origin, partner.origin -> this server
//   rest.onEnvelope(1008, 5, 7, FakeRestServer::envelopeReply(true, "1"));
//   rest.onUpload("BigFileUploader", [](auto &) { return FakeRestServer::Reply{404, "gone"}; });
//   rest.route("GET", "/api/auth/v1/email/supported", FakeRestServer::json({{"enabled", true}}));
class FakeRestServer : public QObject
{
    Q_OBJECT
public:
    struct Reply
    {
        int status = 200;
        QByteArray body;
        int delayMs = 0; // wait this long before answering
        QByteArray contentType = "application/json; charset=utf-8";
    };
    static Reply json(const Json &body, int status = 200);
    // {"success": success, "returnValue": returnValue[, "code": code]}
    static Reply envelopeReply(bool success, const Json &returnValue = nullptr, std::optional<int> code = std::nullopt);

    struct Request
    {
        QByteArray method;
        QByteArray target;                    // as sent: path and query
        QString path;                         // decoded path
        QUrlQuery query;
        QMap<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;

        QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
        bool hasHeader(const QByteArray &name) const { return headers.contains(name.toLower()); }
        QString param(const QString &key) const { return query.queryItemValue(key, QUrl::FullyDecoded); }
        std::optional<Json> json() const { return qv::json::parse(body); }
    };

    struct Envelope
    {
        Request request;
        QByteArray rawBody;   // the body exactly as sent
        Json body;            // the decoded body (null when it did not parse)
        int processorId = 0;
        int jobDispatchId = 0;
        int actionId = 0;
        Json token;           // null, or the token text
        QString newData;      // the newData text
        // newData decoded as JSON (none when it is not JSON text).
        std::optional<Json> newDataJson() const { return qv::json::parse(newData); }
    };

    struct Part
    {
        QByteArray name;
        QByteArray fileName;  // empty for plain fields
        bool isFile = false;
        QMap<QByteArray, QByteArray> headers; // names in lower case
        QByteArray data;
    };

    struct Upload
    {
        Request request;
        QString servlet;
        QList<Part> parts;    // in the order sent

        QStringList partNames() const;
        QString field(const QByteArray &name) const;  // a plain field's value ("" when absent)
        const Part *file() const;                     // the first file part, or null
    };

    using Handler = std::function<Reply(const Request &)>;
    using EnvelopeHandler = std::function<Reply(const Envelope &)>;
    using UploadHandler = std::function<Reply(const Upload &)>;

    explicit FakeRestServer(QObject *parent = nullptr);
    ~FakeRestServer() override;
    Q_DISABLE_COPY(FakeRestServer)

    // On 127.0.0.1; port 0 picks a free one.
    bool listen(quint16 port = 0);
    quint16 port() const { return m_server.serverPort(); }
    QString origin() const;   // "http://127.0.0.1:<port>"
    QString webBase() const;  // origin + "/lumivorchat-pro"
    // Sets "web.base", "account.origin" and "partner.origin" to this server.
    void pointConfigHere() const;

    // --- scripting ---------------------------------------------------------------
    void onEnvelope(int processorId, int jobDispatchId, int actionId, const Reply &reply);
    void onEnvelope(int processorId, int jobDispatchId, int actionId, EnvelopeHandler handler);
    Reply unroutedEnvelope = envelopeReply(false, "no handler");

    void onUpload(const QString &servlet, const Reply &reply);
    void onUpload(const QString &servlet, UploadHandler handler);
    Reply unroutedUpload{200, "ok", 0, "text/plain"};

    // Exact method ("GET", "POST") and decoded path, e.g. "/api/token/refresh".
    void route(const QByteArray &method, const QString &path, const Reply &reply);
    void route(const QByteArray &method, const QString &path, Handler handler);
    Reply fallback{404, "not found", 0, "text/plain"};
    // False: requests, envelopes and uploads are answered but not recorded
    // (a long-running server would otherwise keep every upload in memory).
    bool keepRecords = true;

    // --- reading requests -----------------------------------------------------------
    // Requests larger than these are refused with 400 and the connection closed.
    static constexpr qsizetype kMaxHeaderBytes = 64 * 1024;
    static constexpr qsizetype kMaxBodyBytes = 256LL * 1024 * 1024;
    enum class Take { Incomplete, Complete, Bad };
    // Takes the first whole request off `buffer` into `request`. Bad: a
    // Content-Length that is not plain decimal digits or is above
    // kMaxBodyBytes, or a header longer than kMaxHeaderBytes.
    static Take takeRequest(QByteArray &buffer, Request &request);
    static QList<Part> parseMultipart(const Request &request);

    // --- what came in ------------------------------------------------------------
    const QList<Request> &requests() const { return m_requests; }
    const QList<Envelope> &envelopes() const { return m_envelopes; }
    QList<Envelope> envelopes(int processorId, int jobDispatchId, int actionId) const;
    const QList<Upload> &uploads() const { return m_uploads; }
    int requestCount(const QByteArray &method, const QString &path) const;
    void clearRecords();

Q_SIGNALS:
    void requestReceived(const FakeRestServer::Request &request);

private:
    Reply dispatch(const Request &request);
    void onReadyRead(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const Reply &reply);

    QTcpServer m_server;
    QMap<std::tuple<int, int, int>, EnvelopeHandler> m_envelopeHandlers;
    QMap<QString, UploadHandler> m_uploadHandlers;
    QMap<QPair<QByteArray, QString>, Handler> m_routes;
    QList<Request> m_requests;
    QList<Envelope> m_envelopes;
    QList<Upload> m_uploads;
    QMap<QTcpSocket *, QByteArray> m_buffers;
};
