/*
 * Runs one TCP link that carries text messages as length-prefixed UTF-8 frames. connectSocket()
 * tries a new socket under a timeout and adopts it once connected; incoming bytes then pass
 * through the frame reader to the message callback, and sendMsg() writes in the same format. Any
 * end of the link goes through doneHandler(), which drops the socket and calls the done callback.
 * A sequence number, raised by each attempt and each ending, lets late signals and running read
 * loops see that their link is no longer current.
 */
#include "app/im/tcp_socket_manager.h"

#include "platform/log.h"

#include <QScopeGuard>
#include <QTcpSocket>
#include <QTimer>
#include <QtEndian>

#include <memory>

namespace {
const QString kTcpSocketManagerTag = QStringLiteral("【IMCORE-TCP】");
}

TcpSocketManager::TcpSocketManager(QObject *parent)
    : QObject(parent)
{
}

TcpSocketManager::~TcpSocketManager()
{
    if (m_socket) {
        // Disconnected first, because abort() can emit disconnected() at once and would run
        // doneHandler() and its callback during destruction. The socket itself is deleted as a
        // child object.
        m_socket->disconnect(this);
        m_socket->abort();
    }
}

// Only stores the target and the callbacks; no connection is opened until connectSocket().
void TcpSocketManager::init(const QString &host, int port, MessageCallback onMessage, DoneCallback onDone)
{
    m_host = host;
    m_port = port;
    m_onMessage = std::move(onMessage);
    m_onDone = std::move(onDone);
}

void TcpSocketManager::connectSocket(const QString &host, int port, std::function<void()> onSuccess,
                                     std::function<void(const QString &)> onFailure)
{
    if (!host.isEmpty())
        m_host = host;
    if (port > 0)
        m_port = port;
    // With a link already held, the new host and port are remembered for later, but no attempt
    // starts and neither callback runs.
    if (m_socket)
        return;

    // Example: this attempt has number 5 and doneHandler() raises the counter to 6. When the
    // socket then connects, 5 no longer matches and it is thrown away without calling either
    // callback.
    const int seq = ++m_connectSeq;
    auto *socket = new QTcpSocket(this);
    auto *timer = new QTimer(socket);
    timer->setSingleShot(true);
    // Shared by the copies of the lambdas below, so the first of connected, error and timeout
    // settles the attempt and the others return.
    auto settled = std::make_shared<bool>(false);
    QPointer<TcpSocketManager> self(this);

    // Has to run before adopt(), since it removes every connection from the socket to this object,
    // including the lasting ones made there. Before an abort it also keeps the socket's own
    // signals from coming back in.
    auto finish = [socket, timer, settled, this]() {
        *settled = true;
        timer->stop();
        socket->disconnect(this);
    };

    connect(socket, &QTcpSocket::connected, this, [=, this]() {
        if (*settled)
            return;
        finish();
        if (seq != m_connectSeq) {
            qv::log::debugLine(qv::log::im(), kTcpSocketManagerTag, m_tag + QStringLiteral(": stale connect discarded"));
            socket->abort();
            socket->deleteLater();
            return;
        }
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        adopt(socket);
        // Set before the success callback, so that the callback can send right away.
        m_connected = true;
        qv::log::debugLine(qv::log::im(), kTcpSocketManagerTag, m_tag + QStringLiteral(": connected to %1:%2").arg(m_host).arg(m_port));
        if (onSuccess)
            onSuccess();
    });

    auto fail = [=, this](const QString &error) {
        if (*settled)
            return;
        finish();
        socket->abort();
        socket->deleteLater();
        if (seq != m_connectSeq)
            return;
        qv::log::debugLine(qv::log::im(), kTcpSocketManagerTag, m_tag + QStringLiteral(": connect failed: ") + error);
        if (onFailure)
            onFailure(error);
        // The failure callback may have destroyed the manager, so `self` is tested before members
        // are touched again.
        if (self && self->m_socket) {
            QTcpSocket *held = self->m_socket;
            self->m_socket.clear();
            held->disconnect(self);
            held->abort();
            held->deleteLater();
        }
        if (self)
            self->m_connected = false;
    };

    connect(socket, &QAbstractSocket::errorOccurred, this, [=]() { fail(socket->errorString()); });
    connect(timer, &QTimer::timeout, this, [=]() { fail(QStringLiteral("connect timed out")); });
    timer->start(connectTimeoutMs);
    socket->connectToHost(m_host, quint16(m_port));
}

void TcpSocketManager::adopt(QTcpSocket *socket)
{
    m_socket = socket;
    // Bytes left from an earlier link would be taken for the start of this one's first frame and
    // put the stream out of step.
    m_frames.clear();
    connect(socket, &QTcpSocket::readyRead, this, &TcpSocketManager::onReadyRead);
    connect(socket, &QAbstractSocket::errorOccurred, this, &TcpSocketManager::onSocketError);
    connect(socket, &QAbstractSocket::disconnected, this, &TcpSocketManager::doneHandler);
}

bool TcpSocketManager::sendMsg(const QString &text)
{
    if (!m_connected || !m_socket)
        return false;
    const QByteArray body = text.toUtf8();
    // The frame is a 4-byte big-endian length followed by the text. "hi" becomes 00 00 00 02 68
    // 69, six bytes in all. The length counts UTF-8 bytes, not characters.
    QByteArray frame(4, Qt::Uninitialized);
    qToBigEndian<qint32>(qint32(body.size()), frame.data());
    frame.append(body);
    const qint64 written = m_socket->write(frame);
    if (written != frame.size())
        return false;
    m_socket->flush();
    // True means the socket took the whole frame, not that the other side has received it.
    return true;
}

void TcpSocketManager::onReadyRead()
{
    QTcpSocket *socket = m_socket;
    if (!socket || sender() != socket)
        return;
    m_frames.append(socket->readAll());

    if (onReadBegin)
        onReadBegin();
    // Copied: a callback may replace the member while the read runs.
    const std::function<void()> readEnd = onReadEnd;
    // The guard runs the end callback on each way out of the loop, so it still pairs with
    // onReadBegin when the link ends halfway.
    const auto ended = qScopeGuard([&readEnd] {
        if (readEnd)
            readEnd();
    });
    // One read may bring several frames or part of one, so frames are taken until the reader needs
    // more; the remainder waits for the next read.
    for (;;) {
        const FrameReader::Result frame = m_frames.next();
        if (frame.status == FrameReader::Status::NeedMore)
            return;
        if (frame.status == FrameReader::Status::Invalid) {
            // The stream is out of step and cannot be resynchronised: end the
            // link so that the re-login starts from a fresh connection.
            qv::log::debugLine(qv::log::im(), kTcpSocketManagerTag, m_tag + QStringLiteral(": invalid frame length %1, closing").arg(frame.length));
            doneHandler();
            return;
        }
        if (frame.status == FrameReader::Status::NotUtf8) {
            qv::log::debugLine(qv::log::im(), kTcpSocketManagerTag, m_tag + QStringLiteral(": frame is not valid UTF-8, dropped"));
            // The length was valid, so the next frame starts where expected and only this message
            // is lost.
            continue;
        }
        // Taken before each message, because doneHandler() raises the counter. A change afterwards
        // means that the remaining frames belong to an ended link.
        const int seq = m_connectSeq;
        if (m_onMessage)
            m_onMessage(frame.text);
        // The handler may have ended this link (kick-out, refused login).
        if (seq != m_connectSeq || m_socket != socket)
            return;
    }
}

void TcpSocketManager::onSocketError()
{
    if (m_socket && sender() == m_socket)
        qv::log::debugLine(qv::log::im(), kTcpSocketManagerTag, m_tag + QStringLiteral(": socket error: ") + m_socket->errorString());
    doneHandler();
}

// Also stops an attempt still in progress, which finds its number outdated. The done callback runs
// even when no socket was held.
void TcpSocketManager::doneHandler()
{
    ++m_connectSeq;
    m_connected = false;
    m_frames.clear();
    if (QTcpSocket *socket = m_socket) {
        // The member is cleared and the signals are cut before abort(), so an error followed by a
        // disconnect is reported once. deleteLater() is needed because this often runs inside one
        // of the socket's own signals.
        m_socket.clear();
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
    // Last, when the old link is fully put away, so the callback may start a new connection.
    if (m_onDone)
        m_onDone();
}
