#pragma once

#include "app/im/frame_reader.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QTcpSocket;

// Owns the one TCP connection to the IM server: connects with a time-out,
// writes one length-prefixed frame per packet and reassembles frames from the
// stream. A frame is a signed 32-bit big-endian body length followed by the
// UTF-8 JSON text of one packet. Main thread only.
class TcpSocketManager : public QObject
{
    Q_OBJECT
public:
    static constexpr int tcpFrameMaxBodyLength = FrameReader::kMaxBodyLength;

    using MessageCallback = std::function<void(const QString &text)>;
    using DoneCallback = std::function<void()>;

    explicit TcpSocketManager(QObject *parent = nullptr);
    ~TcpSocketManager() override;
    Q_DISABLE_COPY(TcpSocketManager)

    void init(const QString &host, int port, MessageCallback onMessage, DoneCallback onDone);

    // Starts a connect attempt unless a socket is already held (then neither
    // callback runs). A close or a newer attempt makes this attempt stale: its
    // result is then discarded without a callback.
    void connectSocket(const QString &host, int port, std::function<void()> onSuccess,
                       std::function<void(const QString &error)> onFailure);

    // Writes one frame; false when not connected or when the write fails.
    bool sendMsg(const QString &text);

    // Link end: drops the socket, forgets buffered bytes, calls the done callback.
    void doneHandler();

    bool isConnected() const { return m_connected; }
    bool hasSocket() const { return !m_socket.isNull(); }
    int connectSeq() const { return m_connectSeq; }
    QString host() const { return m_host; }
    int port() const { return m_port; }

    // Connect time-out of the next attempt, in ms.
    int connectTimeoutMs = 8000;
    // Around the frames of one read: begin before the first is handed to the
    // message callback, end after the last (also when the link ended among
    // them). Nested when a callback runs an event loop that reads again.
    std::function<void()> onReadBegin;
    std::function<void()> onReadEnd;

private:
    void adopt(QTcpSocket *socket);
    void onReadyRead();
    void onSocketError();

    const QString m_tag = QStringLiteral("TcpSocketManager");
    QString m_host;
    int m_port = 0;
    QPointer<QTcpSocket> m_socket;
    bool m_connected = false;
    int m_connectSeq = 0;
    MessageCallback m_onMessage;
    DoneCallback m_onDone;
    FrameReader m_frames;
};
