/*
 * Answers the method channel of a secondary window and applies the calls to its HostWindow. A call
 * is first checked against the window's state, then its arguments are read with defaults, and the
 * reply is sent from the same handler. The geometry is worked out apart from any window:
 * phoneFrame() settles the sizes, and placeOnScreen() then positions the frame that results. Web
 * views are silenced both by the "close" call and by aboutToClose, whichever way the window ends.
 * The signal and the channel handler share one closing flag, so calls that come after closing
 * began get an error.
 */
#include "host/sub_window_chrome.h"

#include "platform/host_window.h"
#include "platform/window_context.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLibrary>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include <cmath>
#include <memory>

namespace SubWindowChrome {

namespace {
// Rounds to the nearest pixel where a plain cast would cut off: 358.8 becomes 359.
int toPixels(double v)
{
    return static_cast<int>(std::lround(v));
}
} // namespace

// Width and height are limited separately, so the proportions may change: on a usable area of 1000
// x 800 the limits are 920 x 736, and a request of 390 x 844 gives 390 x 736. The size may end
// below the minimum: a usable height of 500 gives 460 against a minimum of 480. install() settles
// that in favour of the minimum.
PhoneFrame phoneFrame(double w, double h, double minW, double minH, const QRect &visible)
{
    PhoneFrame frame;
    double width = w;
    double height = h;
    double minWidth = minW;
    double minHeight = minH;
    if (!visible.isEmpty()) {
        const double maxW = 0.92 * visible.width();
        const double maxH = 0.92 * visible.height();
        if (maxW > 0)
            width = std::min(w, maxW);
        if (maxH > 0)
            height = std::min(h, maxH);
        // A minimum larger than the screen would push the window off it.
        minWidth = std::min(minWidth, double(visible.width()));
        minHeight = std::min(minHeight, double(visible.height()));
    }
    frame.size = QSize(toPixels(width), toPixels(height));
    frame.minimumSize = QSize(toPixels(minWidth), toPixels(minHeight));
    return frame;
}

QPoint placeOnScreen(const QSize &frame, const QRect &visible)
{
    // Edges are compared through right() and bottom(), which QRect counts as the last pixel
    // inside; both rectangles use the same convention, so no correction by one is needed.
    QRect placed(QPoint(0, 0), frame);
    placed.moveCenter(visible.center());
    if (placed.right() > visible.right())
        placed.moveRight(visible.right());
    if (placed.bottom() > visible.bottom())
        placed.moveBottom(visible.bottom());
    // Left and top must come after right and bottom. With a frame 1200 wide on an area 0..999,
    // centring gives left -100, the right edge rule moves it to -200, and this step brings it to
    // 0.
    if (placed.left() < visible.left())
        placed.moveLeft(visible.left());
    if (placed.top() < visible.top())
        placed.moveTop(visible.top());
    return placed.topLeft();
}

double sizeArgument(const QVariant &arguments, const QString &key, double fallback)
{
    // Tests the stored type, not whether a conversion is possible, so the text "390" gives the
    // fallback, as does a missing key, whose value is an invalid variant.
    if (arguments.typeId() != QMetaType::QVariantMap)
        return fallback;
    const QVariant v = arguments.toMap().value(key);
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return v.toDouble();
    default:
        return fallback;
    }
}

namespace {
using SilenceWebView = void (*)(QObject *);

// The web engine is only in the process once something made a web view; the
// code that stops one is loaded then, from next to the program's libraries.
SilenceWebView webViewSilencer()
{
    // Looked up once per process. The outcome is kept even when it is null, so the first call
    // should come when a web view exists, as silenceWebViews() arranges.
    static const SilenceWebView silence = [] {
        const QString candidates[] = {
            QCoreApplication::applicationDirPath() + QStringLiteral("/../lib/") + QStringLiteral(QV_WEBVIEW_SILENCER_NAME),
            QStringLiteral(QV_WEBVIEW_SILENCER_PATH)};
        // The copy beside the program wins over the configured path. resolve() loads the library
        // on demand and gives null when the file or the symbol is missing, which leads on to the
        // next candidate.
        for (const QString &path : candidates) {
            QLibrary library(path);
            if (auto fn = reinterpret_cast<SilenceWebView>(library.resolve("qv_silence_web_view")))
                return fn; // the module stays loaded: QLibrary does not unload on destruction
        }
        return SilenceWebView(nullptr);
    }();
    return silence;
}
} // namespace

void silenceWebViews(QWidget *root)
{
    if (!root)
        return;
    // Checked by class name through the meta-object, so this code needs no web engine type;
    // subclasses match as well.
    if (root->inherits("QWebEngineView")) {
        if (const SilenceWebView silence = webViewSilencer())
            silence(root);
    }
    const auto children = root->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (QWidget *child : children)
        silenceWebViews(child);
}

void install(WindowContext &window, std::function<QScreen *()> anchorScreen)
{
    // The channel handler can be called after the window is destroyed; QPointer turns null then,
    // where a raw pointer would dangle.
    QPointer<HostWindow> host = window.window();
    // Held by both lambdas, so the flag outlives install() for as long as either of them exists.
    auto closing = std::make_shared<bool>(false);
    QObject::connect(&window, &WindowContext::aboutToClose, host, [host, closing] {
        *closing = true;
        silenceWebViews(host);
    });

    window.engine()->setMethodCallHandler(channelName(), [host, closing, anchorScreen](const MethodCall &call,
                                                                                     MethodReply reply) {
        // Comes before the method name is looked at, so even an unknown method gets "no_window"
        // here and not notImplemented.
        if (!host || *closing) {
            reply(MethodResult::error(QStringLiteral("no_window"), QStringLiteral("window not attached")));
            return;
        }
        if (call.method == u"setPhoneFrame") {
            const double w = sizeArgument(call.arguments, QStringLiteral("width"), 390);
            const double h = sizeArgument(call.arguments, QStringLiteral("height"), 844);
            const double minW = sizeArgument(call.arguments, QStringLiteral("minWidth"), 320);
            const double minH = sizeArgument(call.arguments, QStringLiteral("minHeight"), 480);
            QScreen *screen = anchorScreen ? anchorScreen() : nullptr;
            if (!screen)
                screen = host->screen() ? host->screen() : QGuiApplication::primaryScreen();
            // Without any screen the empty rectangle tells phoneFrame() to apply no limits, and
            // the move below is skipped.
            const QRect visible = screen ? screen->availableGeometry() : QRect();
            const PhoneFrame frame = phoneFrame(w, h, minW, minH, visible);
            host->setMinimumSize(frame.minimumSize);
            host->resize(frame.size.expandedTo(frame.minimumSize));
            if (screen) {
                // Before the first show the frame has no decorations yet; the
                // 8 % margin of phoneFrame() leaves room for them.
                host->move(placeOnScreen(host->frameGeometry().size().expandedTo(host->size()), visible));
            }
            reply(MethodResult::success());
        } else if (call.method == u"setTitle") {
            // Arguments that are no map read as an empty one, so a missing or non-text title
            // clears the window title.
            const QVariant title = call.arguments.toMap().value(QStringLiteral("title"));
            host->setWindowTitle(title.typeId() == QMetaType::QString ? title.toString() : QString());
            reply(MethodResult::success());
        } else if (call.method == u"close") {
            silenceWebViews(host);
            reply(MethodResult::success());
            // Closing waits for the next turn of the event loop, so the reply goes out while the
            // window still exists and the handler is not running during the close. With host as
            // context the timer is dropped if the window goes first.
            QTimer::singleShot(0, host, [host] {
                if (host)
                    host->close();
            });
        } else {
            reply(MethodResult::notImplemented());
        }
    });
}

} // namespace SubWindowChrome
