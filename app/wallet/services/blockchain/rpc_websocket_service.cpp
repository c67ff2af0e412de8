/*
 * Runs JSON-RPC requests over one WebSocket and pairs each reply with the request that has its id.
 * A request registers itself as pending, writes its frame and sleeps on a latch that either the
 * matching message or its timer opens. Frames written before the connection is up are queued and
 * flushed once it opens. The connection state is shared between the service and its running tasks,
 * while socket callbacks hold it weakly. Closing is final: a closed state never connects again.
 */
#include "app/wallet/services/blockchain/rpc_websocket_service.h"

#include "app/wallet/services/network/await_latch.h"
#include "platform/log.h"

#include <QHash>
#include <QList>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>

namespace qv::wallet {

namespace {

// Shared by the waiting task and the table of pending requests; a reply still empty after the
// wake-up means the timer fired.
struct Pending
{
    std::optional<Json> reply;
    std::function<void()> wake;
};

} // namespace

// Moves from idle to connecting to open, and from any of these to closed. Kept apart from the
// service so that a running task can still use it after the service is gone.
struct RPCWebSocketService::State
{
    QString url;
    QWebSocket *socket = nullptr; // owned; deleted later when closed
    bool closed = false;
    bool connecting = false;
    bool open = false;
    QList<QByteArray> queued; // frames written before the connection opened
    QHash<qint64, std::shared_ptr<Pending>> pending;

    ~State() { dropSocket(); }

    void dropSocket()
    {
        if (!socket)
            return;
        QWebSocket *s = socket;
        socket = nullptr;
        // Signals are cut before abort(), otherwise the abort could call back into onClose().
        QObject::disconnect(s, nullptr, nullptr, nullptr);
        s->abort();
        // Deletion is deferred because this may run inside one of the socket's own signal
        // handlers.
        s->deleteLater();
    }

    // Serves a server close, a socket error and the service's own close(). Pending entries stay in
    // place, so their tasks wait until their timers fire.
    void onClose()
    {
        closed = true;
        connecting = false;
        open = false;
        queued.clear();
        dropSocket();
    }

    void onMessage(const QByteArray &frame)
    {
        const std::optional<Json> message = qv::json::parse(frame);
        if (!message || !message->is_object())
            return;
        // Messages without an id, such as subscription notifications, answer no request and are
        // ignored.
        const auto it = message->find("id");
        if (it == message->end())
            return;
        bool ok = false;
        const qint64 id = qv::json::toText(*it).toLongLong(&ok);
        if (!ok)
            return;
        // Taking the entry out of the table means a second message with the same id finds nothing.
        const std::shared_ptr<Pending> p = pending.take(id);
        if (!p)
            return; // not pending (any more): dropped
        // The reply is stored before the wake-up, since the woken task reads it to tell an answer
        // from a timeout.
        p->reply = *message;
        p->wake();
    }

    static void ensureConnected(const std::shared_ptr<State> &self)
    {
        if (self->socket || self->connecting || self->closed)
            return;
        self->connecting = true;
        auto *s = new QWebSocket();
        self->socket = s;
        // A strong pointer here would form a cycle, as the state owns the socket and the socket
        // owns these handlers.
        const std::weak_ptr<State> weak = self;
        QObject::connect(s, &QWebSocket::connected, s, [weak] {
            const auto st = weak.lock();
            if (!st || !st->socket)
                return;
            st->connecting = false;
            st->open = true;
            // Queued frames go out in the order they were written, and the queue is left empty.
            const QList<QByteArray> frames = std::exchange(st->queued, {});
            for (const QByteArray &f : frames)
                st->socket->sendBinaryMessage(f);
        });
        QObject::connect(s, &QWebSocket::textMessageReceived, s, [weak](const QString &text) {
            if (const auto st = weak.lock())
                st->onMessage(text.toUtf8());
        });
        QObject::connect(s, &QWebSocket::binaryMessageReceived, s, [weak](const QByteArray &data) {
            if (const auto st = weak.lock())
                st->onMessage(data);
        });
        QObject::connect(s, &QWebSocket::disconnected, s, [weak] {
            if (const auto st = weak.lock())
                st->onClose();
        });
        QObject::connect(s, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), s, [weak](QAbstractSocket::SocketError) {
            if (const auto st = weak.lock()) {
                qv::log::entry(qv::log::wallet(), qv::log::Level::Debug, u"[Wallet] ", QStringLiteral("RPC websocket ") + st->url + QStringLiteral(" error: ")
                          + (st->socket ? st->socket->errorString() : QString()));
                st->onClose();
            }
        });
        // Opened last, with the handlers already attached, so that no early signal is missed.
        s->open(QUrl(self->url));
    }

    Status write(const std::shared_ptr<State> &self, const Json &request)
    {
        if (closed)
            return fail(QStringLiteral("Bad state: socket has beed discounected"));
        ensureConnected(self);
        // Checked again because an error raised while opening would already have closed the state.
        if (closed)
            return fail(QStringLiteral("Bad state: socket has beed discounected"));
        const QByteArray frame = QByteArray::fromStdString(qv::json::dump(request));
        if (open && socket)
            socket->sendBinaryMessage(frame);
        else
            queued.append(frame);
        return {};
    }
};

RPCWebSocketService::RPCWebSocketService(QString url) : m_url(std::move(url)), m_state(std::make_shared<State>())
{
    // The state has its own copy of the URL because its messages may be built after the service is
    // destroyed.
    m_state->url = m_url;
}

RPCWebSocketService::~RPCWebSocketService()
{
    close();
}

std::unique_ptr<RPCWebSocketService> RPCWebSocketService::connect(QString url)
{
    // The constructor is private, which std::make_unique could not call.
    return std::unique_ptr<RPCWebSocketService>(new RPCWebSocketService(std::move(url)));
}

void RPCWebSocketService::close()
{
    m_state->onClose();
}

bool RPCWebSocketService::isClosed() const
{
    return m_state->closed;
}

// Registers nothing as pending, so a reply to a frame sent this way is dropped.
Status RPCWebSocketService::add(const Json &request)
{
    return m_state->write(m_state, request);
}

QCoro::Task<Result<RpcReply>> RPCWebSocketService::doRequest(Json request, std::optional<Millis> timeout)
{
    // The task holds the connection state, so it may outlive this object.
    const std::shared_ptr<State> state = m_state;
    bool ok = false;
    const qint64 id = request.is_object() && request.contains("id") ? qv::json::toText(request["id"]).toLongLong(&ok)
                                                                   : 0;
    // Without an integer id a reply could not be matched, so the request is refused before
    // anything is sent.
    if (!ok)
        co_return fail(QStringLiteral("a JSON-RPC request without an integer id"));
    const Millis limit = timeout.value_or(kDefaultTimeout);
    auto pending = std::make_shared<Pending>();
    AwaitLatch done;
    pending->wake = done.opener();
    // Registered before the write so that the reply finds its entry. Ids must be unique among
    // requests in flight: a second one with the same id replaces the first, which then times out.
    state->pending.insert(id, pending);
    const Status written = state->write(state, request);
    if (!written) {
        state->pending.remove(id);
        co_return fail(written.error());
    }
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    // The timer opens the same latch as a reply does, so whichever comes first ends the wait.
    QObject::connect(&timer, &QTimer::timeout, &timer, done.opener());
    timer.start(limit);
    co_await done;
    timer.stop();
    // The entry is compared by identity, so a later request that reused the id keeps its own.
    if (state->pending.value(id) == pending)
        state->pending.remove(id);
    if (!pending->reply) {
        co_return fail(QStringLiteral("TimeoutException after %1 ms: no answer from %2")
                           .arg(limit.count())
                           .arg(state->url));
    }
    // The raw bytes stay empty for WebSocket replies; callers get the decoded body.
    RpcReply reply;
    reply.status = 200;
    reply.body = std::move(pending->reply);
    co_return reply;
}

} // namespace qv::wallet
