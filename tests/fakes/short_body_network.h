#pragma once

#include <QByteArray>
#include <QNetworkAccessManager>

// An access manager whose every request is answered 200 with `body` under a
// Content-Length of `announced`, and finishes without an error: a reply whose
// connection closed before the whole body came, the way the network layer
// sometimes ends one (nothing tells it from a complete reply but the length).
//
//   ShortBodyNetwork cut("AMR", 4000);
//   cache.setNetwork(&cut);
class ShortBodyNetwork : public QNetworkAccessManager
{
    Q_OBJECT
public:
    ShortBodyNetwork(QByteArray body, qint64 announced, QObject *parent = nullptr);

    QByteArray body;
    qint64 announced;
    int requestCount() const { return m_requests; }

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request, QIODevice *outgoing) override;

private:
    int m_requests = 0;
};
