/*
 * Carries method calls between the host and the application through two maps from channel name to
 * handler, one for each direction. Both directions go through dispatch(), which queues the call,
 * checks its arguments, looks up the handler and passes it a reply that works once. Failures on
 * the way come back as a MethodResult through the same callback, so a caller has one place to
 * handle the outcome. The coroutine overload of invokeMethod() is built on the callback overload
 * and resumes its caller when the answer arrives.
 */
#include "platform/engine.h"

#include "platform/texture_registry.h"

#include "platform/log.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>

#include <memory>

MethodResult MethodResult::success(QVariant value)
{
    MethodResult r;
    r.m_kind = Kind::Success;
    r.m_value = std::move(value);
    return r;
}

MethodResult MethodResult::error(QString code, QString message, QVariant details)
{
    MethodResult r;
    r.m_kind = Kind::Error;
    r.m_code = std::move(code);
    r.m_message = std::move(message);
    r.m_details = std::move(details);
    return r;
}

MethodResult MethodResult::notImplemented()
{
    MethodResult r;
    r.m_kind = Kind::NotImplemented;
    return r;
}

MethodResult MethodResult::missingChannel(const QString &channel)
{
    MethodResult r;
    r.m_kind = Kind::MissingChannel;
    r.m_message = QStringLiteral("No handler on channel ") + channel;
    return r;
}

// Containers are checked recursively, so one foreign value deep inside refuses the whole: {"a":
// [1, QUrl]} goes from map to list to the QUrl, which falls to the default case. Empty lists and
// maps pass, and so does an invalid QVariant, which stands for null.
bool isCodecValue(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Double:
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return true;
    case QMetaType::QStringList:
        return true;
    case QMetaType::QVariantList: {
        const auto list = value.toList();
        return std::all_of(list.cbegin(), list.cend(), isCodecValue);
    }
    case QMetaType::QVariantMap: {
        const auto map = value.toMap();
        return std::all_of(map.cbegin(), map.cend(), isCodecValue);
    }
    default:
        return false;
    }
}

Engine::Engine(QString windowId, QObject *parent)
    : QObject(parent), m_windowId(std::move(windowId)), m_textures(std::make_unique<TextureRegistry>())
{
}

Engine::~Engine() = default;

void Engine::setMethodCallHandler(const QString &channel, MethodHandler handler)
{
    // One handler per channel: a second registration replaces the first. An empty std::function
    // tests false and removes the entry.
    if (handler)
        m_handlers.insert(channel, std::move(handler));
    else
        m_handlers.remove(channel);
}

bool Engine::hasHandler(const QString &channel) const
{
    return m_handlers.contains(channel);
}

void Engine::invokeMethod(const QString &channel, const QString &method, const QVariant &arguments,
                          MethodReply onResult)
{
    dispatch(&Engine::m_handlers, channel, method, arguments, std::move(onResult));
}

void Engine::setApplicationHandler(const QString &channel, MethodHandler handler)
{
    if (handler)
        m_appHandlers.insert(channel, std::move(handler));
    else
        m_appHandlers.remove(channel);
}

bool Engine::hasApplicationHandler(const QString &channel) const
{
    return m_appHandlers.contains(channel);
}

void Engine::invokeApplicationMethod(const QString &channel, const QString &method, const QVariant &arguments,
                                     MethodReply onResult)
{
    // dispatch() calls onResult without testing it, and calling an empty std::function throws, so
    // a missing callback becomes one that does nothing.
    if (!onResult)
        onResult = [](MethodResult) {};
    dispatch(&Engine::m_appHandlers, channel, method, arguments, std::move(onResult));
}

// `side` selects the handler map. The lookup happens in the queued lambda, not at the time of the
// call: a handler installed in between is found, and one removed in between gives a
// missing-channel result.
void Engine::dispatch(HandlerMap Engine::*side, const QString &channel, const QString &method,
                      const QVariant &arguments, MethodReply onResult)
{
    QPointer<Engine> guard(this);
    // No context object: a call whose engine is gone still gets its answer.
    QTimer::singleShot(0, [guard, side, channel, method, arguments, onResult = std::move(onResult)]() {
        if (!guard) {
            onResult(MethodResult::missingChannel(channel));
            return;
        }
        if (!isCodecValue(arguments)) {
            onResult(MethodResult::error(QStringLiteral("invalid-argument"),
                                         QStringLiteral("arguments are not codec values")));
            return;
        }
        const HandlerMap &handlers = (*guard).*side;
        const auto it = handlers.constFind(channel);
        if (it == handlers.cend()) {
            onResult(MethodResult::missingChannel(channel));
            return;
        }
        // Each call is answered once; a second answer is a handler bug and is dropped.
        auto answered = std::make_shared<bool>(false);
        // The handler may copy the reply, and each copy of a std::function copies its captures;
        // the shared flag makes all copies count as one. It is set before onResult runs, so a
        // second reply made from inside onResult is dropped as well.
        MethodReply reply = [answered, onResult, channel, method](MethodResult result) {
            if (*answered) {
                qv::log::line(qv::log::platform(), u"[Engine] ", QStringLiteral("second reply dropped for %1.%2").arg(channel, method));
                return;
            }
            *answered = true;
            onResult(std::move(result));
        };
        // The copy keeps the closure alive while it runs, even if its map entry is replaced or
        // removed.
        const MethodHandler handler = it.value(); // the handler may replace itself
        handler(MethodCall{method, arguments}, std::move(reply));
    });
}

QCoro::Task<MethodResult> Engine::invokeMethod(QString channel, QString method, QVariant arguments)
{
    struct State {
        bool done = false;
        MethodResult result;
        std::coroutine_handle<> waiter;
    };
    // Both the callback and the coroutine hold this state, so it lives until the later of the two
    // lets go. The coroutine goes on only once the handler replies.
    auto state = std::make_shared<State>();
    invokeMethod(channel, method, arguments, [state](MethodResult r) {
        state->result = std::move(r);
        state->done = true;
        // The result is stored before this point because resume() continues the coroutine inside
        // this call, and await_resume() reads it at once. With no waiter yet, `done` makes
        // await_ready() skip the suspension.
        if (state->waiter)
            state->waiter.resume();
    });

    struct Awaiter {
        std::shared_ptr<State> state;
        bool await_ready() const noexcept { return state->done; }
        void await_suspend(std::coroutine_handle<> h) noexcept { state->waiter = h; }
        MethodResult await_resume() { return std::move(state->result); }
    };
    // A named awaiter: g++ 12 destroys a temporary awaiter in a co_await
    // expression twice, which would release `state` once too often.
    Awaiter awaiter{state};
    MethodResult result = co_await awaiter;
    co_return result;
}
