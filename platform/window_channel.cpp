/*
 * Connects same-named objects within one process through a shared table that each end joins on
 * construction and leaves on destruction. invokeMethod() picks the other end, posts the call to a
 * later turn of the event loop and runs that end's handler there, with a reply that counts once.
 * The coroutine overload wraps the callback one and suspends until the reply arrives. Setting a
 * first handler announces the end to the others through peerBound.
 */
#include "platform/window_channel.h"

#include "platform/log.h"

#include <QList>
#include <QMultiHash>
#include <QPointer>
#include <QTimer>

#include <coroutine>
#include <memory>

namespace {

// The ends that exist, by channel name (UI thread).
QMultiHash<QString, WindowChannel *> &ends()
{
    static QMultiHash<QString, WindowChannel *> map;
    return map;
}

} // namespace

WindowChannel::WindowChannel(QString name, QObject *parent) : QObject(parent), m_name(std::move(name))
{
    ends().insert(m_name, this);
}

WindowChannel::~WindowChannel()
{
    ends().remove(m_name, this);
}

void WindowChannel::setMethodCallHandler(MethodHandler handler)
{
    // Only going from no handler to a handler counts as binding; replacing or removing one is
    // silent.
    const bool binds = handler && !m_handler;
    m_handler = std::move(handler);
    if (!binds)
        return;
    // A copy of the list, held by guarded pointers: a receiver may create or destroy ends, which
    // would invalidate iteration over the table itself.
    QList<QPointer<WindowChannel>> others;
    for (WindowChannel *end : ends().values(m_name))
        if (end != this)
            others.append(end);
    for (const QPointer<WindowChannel> &end : others)
        if (end) // a receiver may drop another end
            emit end->peerBound();
}

bool WindowChannel::isPeerBound() const
{
    const WindowChannel *other = peer();
    return other && other->m_handler;
}

WindowChannel *WindowChannel::peer() const
{
    // QMultiHash lists the newest entry first, so with more than two ends the most recently
    // created other one is chosen.
    const QList<WindowChannel *> all = ends().values(m_name);
    for (WindowChannel *end : all)
        if (end != this)
            return end;
    return nullptr;
}

void WindowChannel::invokeMethod(const QString &method, const QVariant &arguments, MethodReply onResult)
{
    const QString name = m_name;
    // The other end is taken now: a message leaves even when this end is dropped
    // right after sending it.
    QPointer<WindowChannel> other(peer());
    QPointer<WindowChannel> self(this);
    // No context object: a call whose ends are gone still gets its answer.
    QTimer::singleShot(0, [self, other, name, method, arguments, onResult = std::move(onResult)]() mutable {
        // Also reached when the end taken at call time has since been destroyed: a replacement of
        // the same name then gets the call.
        if (!other && self)
            other = self->peer(); // the other end came up after the call was made
        if (!other || !other->m_handler) {
            if (onResult)
                onResult(MethodResult::missingChannel(name));
            return;
        }
        // Checked after the handler, so a call with bad arguments and no listener is answered with
        // "missing channel".
        if (!isCodecValue(arguments)) {
            if (onResult)
                onResult(MethodResult::error(QStringLiteral("invalid-argument"),
                                         QStringLiteral("arguments are not codec values")));
            return;
        }
        // Shared by all copies of the reply, so whichever copy is called first answers and later
        // ones are only logged.
        auto answered = std::make_shared<bool>(false);
        MethodReply reply = [answered, onResult, name, method](MethodResult result) {
            if (*answered) {
                qv::log::line(qv::log::platform(), u"[WindowChannel] ", QStringLiteral("second reply dropped for %1.%2").arg(name, method));
                return;
            }
            *answered = true;
            if (onResult)
                onResult(std::move(result));
        };
        // The call runs on a copy, because setMethodCallHandler() inside the handler would
        // otherwise destroy the function being executed.
        const MethodHandler handler = other->m_handler; // the handler may replace itself
        handler(MethodCall{method, arguments}, std::move(reply));
    });
}

QCoro::Task<MethodResult> WindowChannel::invokeMethod(QString method, QVariant arguments)
{
    struct State {
        bool done = false;
        MethodResult result;
        std::coroutine_handle<> waiter;
    };
    // Held by both the reply callback and the awaiter, since the answer arrives after this
    // function has suspended.
    auto state = std::make_shared<State>();
    invokeMethod(method, arguments, [state](MethodResult r) {
        state->result = std::move(r);
        state->done = true;
        // Result and done are set before this, because resume() runs the waiting coroutine at once
        // and it moves the result out.
        if (state->waiter)
            state->waiter.resume();
    });
    struct Awaiter {
        std::shared_ptr<State> state;
        bool await_ready() const noexcept { return state->done; }
        void await_suspend(std::coroutine_handle<> h) noexcept { state->waiter = h; }
        MethodResult await_resume() { return std::move(state->result); }
    };
    // A named awaiter (see Engine::invokeMethod).
    Awaiter awaiter{state};
    MethodResult result = co_await awaiter;
    co_return result;
}
