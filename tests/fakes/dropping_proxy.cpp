/*
 * Pairs every accepted client with an upstream socket of its own and forwards bytes in one
 * direction only. onNewConnection() wires the sockets with lambdas that hold a bare Pair pointer:
 * they buffer until the upstream connects, forward after that, and call closePair() on the first
 * answer or when the client leaves. closePair() can run twice for one Pair, so it checks the
 * QPointers, and the Pairs stay in m_pairs until the destructor.
 */
#include "fakes/dropping_proxy.h"

#include <QHostAddress>
#include <QTcpSocket>

DroppingProxy::DroppingProxy(QObject *parent) : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &DroppingProxy::onNewConnection);
}

DroppingProxy::~DroppingProxy()
{
    for (Pair *pair : std::as_const(m_pairs)) {
        // The sockets go before their Pair, because closing a connected socket can still run a
        // lambda that uses it.
        delete pair->client.data();
        delete pair->upstream.data();
        delete pair;
    }
}

bool DroppingProxy::listen(quint16 upstreamPort)
{
    // Set before listening, since onNewConnection() reads it. Port 0 lets the system choose a free
    // port, so origin() is useful only after listen() succeeds.
    m_upstreamPort = upstreamPort;
    return m_server.listen(QHostAddress::LocalHost, 0);
}

QString DroppingProxy::origin() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

void DroppingProxy::onNewConnection()
{
    while (QTcpSocket *client = m_server.nextPendingConnection()) {
        ++m_connections;
        auto *pair = new Pair;
        pair->client = client;
        pair->upstream = new QTcpSocket(this);
        m_pairs.append(pair);
        QTcpSocket *upstream = pair->upstream;
        connect(client, &QTcpSocket::readyRead, this, [pair] {
            if (!pair->client)
                return;
            const QByteArray bytes = pair->client->readAll();
            if (pair->upstream && pair->upstream->state() == QAbstractSocket::ConnectedState)
                pair->upstream->write(bytes);
            else
                pair->pending += bytes;
        });
        connect(upstream, &QTcpSocket::connected, this, [pair] {
            if (pair->upstream && !pair->pending.isEmpty())
                pair->upstream->write(pair->pending);
            pair->pending.clear();
        });
        // The upstream has taken the request and answers: the answer is lost.
        connect(upstream, &QTcpSocket::readyRead, this, [this, pair] {
            ++m_dropped;
            closePair(pair);
        });
        connect(client, &QTcpSocket::disconnected, this, [this, pair] { closePair(pair); });
        upstream->connectToHost(QHostAddress::LocalHost, m_upstreamPort);
    }
}

void DroppingProxy::closePair(Pair *pair)
{
    // The client sees an orderly close (no reset), as from a proxy that gave up.
    if (pair->client) {
        pair->client->disconnectFromHost();
        pair->client->deleteLater();
    }
    if (pair->upstream) {
        pair->upstream->abort();
        pair->upstream->deleteLater();
    }
}
