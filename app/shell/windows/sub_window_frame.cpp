/*
 * Talks to the host side of a secondary window to set its frame and title, show it, and close it.
 * Both public coroutines guard the window with a QPointer, because it can be destroyed while they
 * wait for the channel. Presenting ends by showing the window even when the channel fails, and
 * closing falls back to hiding when the channel is missing or silent.
 */
#include "app/shell/windows/sub_window_frame.h"

#include "platform/engine.h"
#include "platform/host_window.h"
#include "platform/log.h"
#include "platform/window_context.h"
#include "platform/window_manager.h"

#include <QCoroSignal>
#include <QPointer>

namespace SubWindowApp {

namespace {

// One method call with a time limit: none when it did not answer in time.
class TimedCall : public QObject
{
    Q_OBJECT
public:
    void answer(MethodResult result)
    {
        // The result is stored before the signal, since the coroutine woken by the signal reads
        // it.
        m_result = std::move(result);
        emit done();
    }
    MethodResult result() const { return m_result; }

signals:
    void done();

private:
    MethodResult m_result;
};

QCoro::Task<std::optional<MethodResult>> invokeWithin(QPointer<Engine> engine, QString channel, QString method,
                                                      QVariant arguments, std::chrono::milliseconds timeout)
{
    // Without an engine the call counts as a missing channel at once, so the caller takes its
    // fallback without waiting for the timeout.
    if (!engine)
        co_return MethodResult::missingChannel(channel);
    // The coroutine owns the call object and the reply handler holds only a weak pointer. After a
    // timeout the object dies with the coroutine, and a late reply finds a null target and is
    // dropped.
    auto call = std::make_shared<TimedCall>();
    QPointer<TimedCall> target(call.get());
    engine->invokeMethod(channel, method, arguments, [target](MethodResult result) {
        if (target)
            target->answer(std::move(result));
    });
    const auto answered = co_await qCoro(call.get(), &TimedCall::done, timeout);
    if (!answered)
        co_return std::nullopt;
    co_return call->result();
}

} // namespace

QCoro::Task<void> presentPhoneWindow(WindowContext &window, QString title, SubWindowArgs::Frame frame)
{
    // The window and its engine are watched separately, because either may be gone after a wait.
    QPointer<WindowContext> guard(&window);
    QPointer<Engine> engine(window.engine());
    const QVariantMap frameArgs{{QStringLiteral("width"), frame.width},
                                {QStringLiteral("height"), frame.height},
                                {QStringLiteral("minWidth"), frame.minWidth},
                                {QStringLiteral("minHeight"), frame.minHeight}};
    const QString channel = chromeChannel();
    const QString setFrame = QStringLiteral("setPhoneFrame");
    const QString setTitle = QStringLiteral("setTitle");
    const QVariantMap titleArgs{{QStringLiteral("title"), title}};
    // This starting value stands when there is no engine, which leads to the same fallback as a
    // host without the channel.
    MethodResult result = MethodResult::missingChannel(channel);
    if (engine)
        result = co_await engine->invokeMethod(channel, setFrame, frameArgs);
    if (!guard)
        co_return;
    // The title is sent only after the frame was accepted. Its answer replaces the frame's, so the
    // checks below report whichever call failed last.
    if (result.kind() == MethodResult::Kind::Success && engine) {
        result = co_await engine->invokeMethod(channel, setTitle, titleArgs);
        if (!guard)
            co_return;
    }
    if (result.kind() == MethodResult::Kind::MissingChannel) {
        qv::log::line(qv::log::shell(), u"[SubWindow] ", QStringLiteral("chrome 通道不可用（非 macOS），按插件默认窗口显示"));
        // Without the channel the title is set directly on the host window.
        if (HostWindow *host = window.window())
            host->setWindowTitle(title);
    } else if (!result.isSuccess()) {
        qv::log::line(qv::log::shell(), u"[SubWindow] ", QStringLiteral("presentPhoneWindow: %1 %2")
                                           .arg(result.errorCode(), result.errorMessage()));
    }
    // The manager is preferred for showing; the host window is used only when no manager exists.
    if (WindowManager *manager = WindowManager::instance())
        manager->show(window.id());
    else if (HostWindow *host = window.window())
        host->show();
}

QCoro::Task<void> closeSelfWindow(WindowContext &window, std::chrono::milliseconds timeout)
{
    QPointer<WindowContext> guard(&window);
    const QString id = window.id();
    const QString channel = chromeChannel();
    const QString close = QStringLiteral("close");
    const QVariant noArguments;
    const std::optional<MethodResult> answer = co_await invokeWithin(window.engine(), channel, close, noArguments, timeout);
    if (answer && answer->isSuccess())
        co_return; // the host closes the window
    // An error from an existing channel is logged and the window stays open; only a missing
    // channel or a timeout goes on to hide it.
    if (answer && answer->kind() != MethodResult::Kind::MissingChannel) {
        qv::log::line(qv::log::shell(), u"[SubWindow] ", QStringLiteral("close: %1 %2").arg(answer->errorCode(), answer->errorMessage()));
        co_return;
    }
    if (!answer)
        qv::log::line(qv::log::shell(), u"[SubWindow] ", QStringLiteral("chrome close 超时，改 hide"));
    if (!guard)
        co_return;
    // The id was copied before the wait, and it is used both for hiding and for the log line when
    // no window was hidden.
    WindowManager *manager = WindowManager::instance();
    if (!manager || !manager->hide(id))
        qv::log::line(qv::log::shell(), u"[SubWindow] ", QStringLiteral("hide 失败: no window %1").arg(id));
}

} // namespace SubWindowApp

#include "sub_window_frame.moc"
