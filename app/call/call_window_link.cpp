/*
 * Carries method calls between a call window and the main window over a channel that bind()
 * creates from the call id; until then call() and sendAndWait() give a missing-channel result and
 * send() drops its message.
 */
#include "app/call/call_window_link.h"

#include "app/call/call_controller.h"
#include "platform/window_channel.h"

#include <QPointer>

CallWindowLink::CallWindowLink(QString callId, CallClock &clock) : m_callId(std::move(callId)), m_clock(clock) {}

CallWindowLink::~CallWindowLink()
{
    // Drops the closure bind() installed, and with it whatever the caller's onCall captured,
    // before the channel itself is destroyed.
    if (m_channel)
        m_channel->setMethodCallHandler({});
}

void CallWindowLink::bind(std::function<void(const MethodCall &)> onCall)
{
    m_channel = std::make_unique<WindowChannel>(CallController::channelName(m_callId));
    m_channel->setMethodCallHandler([onCall = std::move(onCall)](const MethodCall &call, MethodReply reply) {
        onCall(call);
        reply(MethodResult::success());
    });
}

QCoro::Task<MethodResult> CallWindowLink::call(QString method)
{
    if (!m_channel)
        co_return MethodResult::missingChannel(CallController::channelName(m_callId));
    co_return co_await m_channel->invokeMethod(method);
}

void CallWindowLink::send(const QString &method, const QVariantMap &args)
{
    if (m_channel)
        m_channel->invokeMethod(method, args, [](MethodResult) {});
}

QCoro::Task<std::optional<MethodResult>> CallWindowLink::sendAndWait(QString method, QVariantMap args, int ms)
{
    if (!m_channel)
        co_return MethodResult::missingChannel(CallController::channelName(m_callId));
    auto latch = std::make_unique<CallLatch>();
    auto result = std::make_shared<MethodResult>();
    QPointer<CallLatch> target(latch.get());
    // The reply may come after the wait timed out and the coroutine's latch is gone: the shared
    // result still gives it a place to write, and the null QPointer skips complete().
    m_channel->invokeMethod(method, args, [target, result](MethodResult r) {
        *result = std::move(r);
        if (target)
            target->complete();
    });
    const bool answered = co_await waitForLatch(m_clock, target, ms);
    if (!answered)
        co_return std::nullopt;
    co_return *result;
}
