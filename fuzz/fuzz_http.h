#pragma once

// A loopback HTTP server for the fuzz targets of the clients that read their
// replies inside their calls: every request is answered with one status and
// body (keep-alive, so a client's connection serves many inputs). The first
// byte of an input chooses the status, the rest is the body.

#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

#include <qcoro/qcorotask.h>

#include <cstddef>
#include <cstdint>

namespace qv::fuzz {

class ReplyServer : public QTcpServer
{
public:
    int status = 200;
    QByteArray body;

    ReplyServer()
    {
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { serve(socket); });
            }
        });
    }

    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(serverPort()); }

    // Status and body of `data`.
    void take(const uint8_t *data, size_t size)
    {
        static const int statuses[] = {200, 201, 400, 401, 404, 500, 503};
        status = size ? statuses[data[0] % (sizeof statuses / sizeof *statuses)] : 200;
        body = size ? QByteArray(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1)) : QByteArray();
    }

private:
    // Answers each whole request (head and Content-Length body) read so far.
    void serve(QTcpSocket *socket)
    {
        QByteArray pending = socket->property("pending").toByteArray() + socket->readAll();
        for (;;) {
            const qsizetype headEnd = pending.indexOf("\r\n\r\n");
            if (headEnd < 0)
                break;
            qsizetype length = 0;
            for (const QByteArray &line : pending.left(headEnd).split('\n')) {
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            }
            if (pending.size() < headEnd + 4 + length)
                break;
            pending.remove(0, headEnd + 4 + length);
            socket->write("HTTP/1.1 " + QByteArray::number(status) + " Fuzz\r\nContent-Type: application/json\r\n"
                          "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: keep-alive\r\n\r\n"
                          + body);
        }
        socket->setProperty("pending", pending);
    }
};

// Runs a client's call to its end (the reply read, whatever it gave).
template<class T>
QCoro::Task<void> discard(QCoro::Task<T> task)
{
    co_await std::move(task);
}

template<class T>
void finish(QCoro::Task<T> &&task)
{
    QCoro::waitFor(discard(std::move(task)));
}

} // namespace qv::fuzz
