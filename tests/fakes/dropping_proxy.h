#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>

class QTcpSocket;

// A TCP proxy on 127.0.0.1 in front of one upstream port, of the kind that
// loses answers: everything a client sends is passed on, and as soon as the
// upstream starts to answer, both connections are closed and the answer is
// dropped. The upstream has acted on the request; the client never hears of
// it.
//
//   DroppingProxy proxy;
//   proxy.listen(server.port());
//   config web base -> proxy.origin()
//   ... proxy.connections() == 1
class DroppingProxy : public QObject
{
    Q_OBJECT
public:
    explicit DroppingProxy(QObject *parent = nullptr);
    ~DroppingProxy() override;
    Q_DISABLE_COPY(DroppingProxy)

    bool listen(quint16 upstreamPort);
    quint16 port() const { return m_server.serverPort(); }
    QString origin() const; // "http://127.0.0.1:<port>"

    // Client connections accepted so far.
    int connections() const { return m_connections; }
    // Answers dropped so far (one per request the upstream took).
    int dropped() const { return m_dropped; }

private:
    struct Pair
    {
        QPointer<QTcpSocket> client;
        QPointer<QTcpSocket> upstream;
        QByteArray pending; // client bytes sent before the upstream connected
    };
    void onNewConnection();
    void closePair(Pair *pair);

    QTcpServer m_server;
    quint16 m_upstreamPort = 0;
    int m_connections = 0;
    int m_dropped = 0;
    QList<Pair *> m_pairs;
};
