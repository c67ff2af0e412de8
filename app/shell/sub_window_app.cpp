/*
 * Starts a secondary window, picks its page by route and asks the host over the frame channel to
 * size, title and close it. The path through run is arguments, theme and session, then the page,
 * then one turn of the event loop, then presentation. The window can go away during a wait, so the
 * coroutines hold QPointers and test them before using it again. A missing channel is told apart
 * from other errors, since it leads to a fallback while the others are only logged.
 */
#include "app/shell/sub_window_app.h"

#include "app/core/l10n/app_strings.h"
#include "app/core/models/dapp_info.h"
#include "app/core/theme/theme_controller.h"
#include "app/ui/theme_look.h"
#include "app/shell/dapp_windows.h"
#include "app/shell/moments_shell.h"
#include "app/shell/placeholder_page.h"
#include "app/shell/session_port.h"
#include "platform/engine.h"
#include "platform/host_window.h"
#include "platform/log.h"
#include "platform/window_context.h"
#include "platform/window_manager.h"
#ifdef QV_HAVE_CALLS
#include "app/call/call_feature.h"
#endif
#ifdef QV_HAVE_WEB_RTC_ROOM
#include "app/rtc/webrtc/web_rtc_room.h"
#endif

#include <QCoroSignal>
#include <QCoroTimer>
#include <QPointer>
#include <QTimer>

namespace SubWindowApp {

namespace {

// One method call with a time limit: none when it did not answer in time.
class TimedCall : public QObject
{
    Q_OBJECT
public:
    void answer(MethodResult result)
    {
        // The result is stored before the signal, because the waiting coroutine may resume inside
        // the emit and read it at once.
        m_result = std::move(result);
        emit done();
    }
    MethodResult result() const { return m_result; }

signals:
    void done();

private:
    MethodResult m_result;
};

// Turns a callback reply into something that can be awaited with a limit. It gives the host's
// result, missingChannel when there is no engine, or nullopt when the time runs out;
// closeSelfWindow goes on to hide the window in the last two cases.
QCoro::Task<std::optional<MethodResult>> invokeWithin(QPointer<Engine> engine, QString channel, QString method,
                                                      QVariant arguments, std::chrono::milliseconds timeout)
{
    if (!engine)
        co_return MethodResult::missingChannel(channel);
    auto call = std::make_shared<TimedCall>();
    // The callback holds a QPointer and not the shared pointer, so a reply after the timeout finds
    // the call deleted with the coroutine and is dropped.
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

#ifdef QV_HAVE_CALLS
// The call window closes itself like every secondary window (hidden when the
// host does not answer).
QCoro::Task<bool> closeCallWindow(QPointer<WindowContext> window)
{
    if (window)
        co_await closeSelfWindow(*window);
    // The answer is true even when the window was already gone or could only be hidden.
    co_return true;
}
#endif

} // namespace

QWidget *buildPage(const Json &args, WindowContext *window)
{
    const QString route = SubWindowArgs::route(args);
    if (route == u"dapp") {
        // The record is checked before the window, so the null that DappWindows::buildPage returns
        // for a bad record does not arise here.
        const Json *record = qv::json::find(args, {"dapp"});
        if (!record || !record->is_object())
            return PlaceholderPage::message(QStringLiteral("dapp"), AppStrings::s(QStringLiteral("sub.missingArgs")));
        if (window)
            return DappWindows::buildPage(args, *window);
        // Without a window (tests): the container the page would be.
        const DappInfo dapp = DappInfo::fromJson(*record);
        const bool trusted = !qv::json::boolean(args, {"untrusted_web"});
        const DappContainerKind kind = resolveDappContainerKind(dapp, trusted);
        if (kind == DappContainerKind::web3Wallet)
            return new PlaceholderPage(QStringLiteral("web3-dapp-host"), dapp.name);
        return new PlaceholderPage(kind == DappContainerKind::web2Bridge ? QStringLiteral("dapp-webview-bridge")
                                                                        : QStringLiteral("dapp-webview"),
                                   dapp.name);
    }
    if (route == u"moments") {
        if (window)
            return MomentsShell::windowPage(*window);
        return new PlaceholderPage(QStringLiteral("moments"), AppStrings::s(QStringLiteral("moments.windowTitle")));
    }
    if (route == u"call") {
#ifdef QV_HAVE_CALLS
        if (window) {
            // The close callback may run after the window is gone, so it carries a guard that
            // closeCallWindow tests.
            QPointer<WindowContext> guard(window);
            RtcRoomFactory rooms;
#ifdef QV_HAVE_WEB_RTC_ROOM
            rooms = WebRtcRoom::factory();
#endif
            return CallFeature::buildCallWindow(*window, qv::json::dumpText(args), [guard] { return closeCallWindow(guard); },
                                                std::move(rooms));
        }
#endif
        // Reached without a window, or in builds without QV_HAVE_CALLS.
        return new PlaceholderPage(QStringLiteral("call"), SubWindowArgs::titleFor(args));
    }
    return PlaceholderPage::message(QStringLiteral("unknown-route"),
                                    AppStrings::f(QStringLiteral("sub.unknownRoute"), {{QStringLiteral("route"), route}}));
}

QCoro::Task<void> presentPhoneWindow(WindowContext &window, QString title, SubWindowArgs::Frame frame)
{
    QPointer<WindowContext> guard(&window);
    QPointer<Engine> engine(window.engine());
    const QVariantMap frameArgs{{QStringLiteral("width"), frame.width},
                                {QStringLiteral("height"), frame.height},
                                {QStringLiteral("minWidth"), frame.minWidth},
                                {QStringLiteral("minHeight"), 480.0}};
    const QString channel = chromeChannel();
    const QString setFrame = QStringLiteral("setPhoneFrame");
    const QString setTitle = QStringLiteral("setTitle");
    const QVariantMap titleArgs{{QStringLiteral("title"), title}};
    // Starting from missingChannel makes a window without an engine take the same path as a host
    // without the channel.
    MethodResult result = MethodResult::missingChannel(channel);
    if (engine)
        result = co_await engine->invokeMethod(channel, setFrame, frameArgs);
    if (!guard)
        co_return;
    if (result.kind() == MethodResult::Kind::Success && engine) {
        // The title goes out only after the frame succeeded, and its answer replaces the frame's,
        // so the checks below judge whichever call ran last.
        result = co_await engine->invokeMethod(channel, setTitle, titleArgs);
        if (!guard)
            co_return;
    }
    if (result.kind() == MethodResult::Kind::MissingChannel) {
        qv::log::line(u"[SubWindow] ", QStringLiteral("chrome 通道不可用（非 macOS），按插件默认窗口显示"));
        if (HostWindow *host = window.window())
            host->setWindowTitle(title);
    } else if (!result.isSuccess()) {
        qv::log::line(u"[SubWindow] ", QStringLiteral("presentPhoneWindow: %1 %2")
                                           .arg(result.errorCode(), result.errorMessage()));
    }
    // Success, a missing channel and other errors all arrive here, so a failed frame or title call
    // does not keep the window from being shown.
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
    const std::optional<MethodResult> answer = co_await invokeWithin(window.engine(), channel, close, {}, timeout);
    if (answer && answer->isSuccess())
        co_return; // the host closes the window
    // Any other error means that the host did answer, so the window stays as it is; only a missing
    // channel or a timeout goes on to hide it.
    if (answer && answer->kind() != MethodResult::Kind::MissingChannel) {
        qv::log::line(u"[SubWindow] ", QStringLiteral("close: %1 %2").arg(answer->errorCode(), answer->errorMessage()));
        co_return;
    }
    if (!answer)
        qv::log::line(u"[SubWindow] ", QStringLiteral("chrome close 超时，改 hide"));
    if (!guard)
        co_return;
    WindowManager *manager = WindowManager::instance();
    if (!manager || !manager->hide(id))
        qv::log::line(u"[SubWindow] ", QStringLiteral("hide 失败: no window %1").arg(id));
}

QCoro::Task<void> run(WindowContext &window)
{
    QPointer<WindowContext> guard(&window);
    const Json args = SubWindowArgs::parse(window.arguments());

    auto &theme = window.ensure<ThemeController>([&] { return std::make_unique<ThemeController>(window.preferences()); });
    // The theme is loaded and attached before the page is built, so its widgets find the right
    // colours from the start.
    theme.load();
    ThemeLook::instance().attach(&theme);

    if (SessionPort *session = SessionPort::of(window)) {
        // The page is built after this wait, so it starts with whatever session was restored.
        co_await session->restoreForSubWindow();
        if (!guard)
            co_return;
    }

    const QString title = SubWindowArgs::titleFor(args);
    if (HostWindow *host = window.window()) {
        host->setWindowTitle(title);
        host->setPage(buildPage(args, &window));
    }
    const SubWindowArgs::Frame frame = SubWindowArgs::frameFor(args);
    // After the first frame.
    const std::chrono::milliseconds nextTurn(0);
    // A zero wait still hands control to the event loop once, and the window can go away
    // meanwhile.
    co_await QCoro::sleepFor(nextTurn);
    if (!guard)
        co_return;
    co_await presentPhoneWindow(window, title, frame);
}

} // namespace SubWindowApp

#include "sub_window_app.moc"
