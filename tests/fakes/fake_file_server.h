#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QUrlQuery>

#include <utility>

class QTcpSocket;

// A scripted stand-in for the IM server's file servlets ("BinaryDownloader",
// "BigFileDownloader", ...) on 127.0.0.1, port 0, speaking just enough HTTP/1.1
// (one request per connection, "Connection: close").
//
// Requests are routed by servlet (the last segment of the path) and query: the
// first route whose servlet matches and whose every given query pair is present
// (values compared after percent-decoding) answers. Anything unrouted gets
// `fallback` (404 by default). Every request is recorded with its headers.
//
//   FakeFileServer files;
//   files.listen();
//   AppConfig::instance().set("web.base", files.webBase());
//   files.serve("BigFileDownloader", {{"file_md5", md5}}, bytes);
//   files.route("BinaryDownloader", {}, {.status = 500, .delayMs = 200});
class FakeFileServer : public QObject
{
    Q_OBJECT
public:
    using Match = QList<std::pair<QString, QString>>;

    struct Reply
    {
        int status = 200;
        QByteArray body;
        int delayMs = 0;       // wait this long before answering
        qint64 dropAfter = -1; // >= 0: announce the whole body, send this many bytes, then close
        QByteArray contentType = "application/octet-stream";
        QByteArray location;   // sent as the "Location" header when not empty (redirects)
    };

    struct Request
    {
        QByteArray method;
        QByteArray target;  // as sent: path and query
        QString path;       // decoded path, e.g. "/lumivorchat-pro/BinaryDownloader"
        QString servlet;    // last path segment
        QUrlQuery query;
        QMap<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;

        // The fully decoded value of a query parameter ("" when absent).
        QString param(const QString &key) const;
        bool hasHeader(const QByteArray &name) const { return headers.contains(name.toLower()); }
        QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
    };

    explicit FakeFileServer(QObject *parent = nullptr);
    ~FakeFileServer() override;
    Q_DISABLE_COPY(FakeFileServer)

    bool listen();
    quint16 port() const { return m_server.serverPort(); }
    // "http://127.0.0.1:<port>/lumivorchat-pro": the value for the "web.base" setting.
    QString webBase() const;
    QString servletUrl(const QString &servlet) const { return webBase() + QLatin1Char('/') + servlet; }

    // --- scripting -------------------------------------------------------------
    // A route with the same servlet and match replaces the earlier one.
    void route(const QString &servlet, const Match &match, const Reply &reply);
    void serve(const QString &servlet, const Match &match, const QByteArray &bytes) { route(servlet, match, {200, bytes}); }
    void clearRoutes() { m_routes.clear(); }
    Reply fallback{404, "not found"};

    // --- what came in ------------------------------------------------------------
    const QList<Request> &requests() const { return m_requests; }
    int requestCount() const { return int(m_requests.size()); }
    // Requests whose decoded path is `path` (e.g. "/lumivorchat-pro/BinaryDownloader").
    int requestCountForPath(const QString &path) const;
    // Requests to `servlet` carrying every pair of `match`.
    int requestCount(const QString &servlet, const Match &match = {}) const;
    void clearRequests() { m_requests.clear(); }

Q_SIGNALS:
    void requestReceived(const FakeFileServer::Request &request);

private:
    struct Route
    {
        QString servlet;
        Match match;
        Reply reply;
    };
    static bool matches(const Request &request, const QString &servlet, const Match &match);
    void onReadyRead(QTcpSocket *socket);
    void answer(QPointer<QTcpSocket> socket, const Reply &reply);

    QTcpServer m_server;
    QList<Route> m_routes;
    QList<Request> m_requests;
    QMap<QTcpSocket *, QByteArray> m_buffers;
};
