/*
 * Ties the calls to the program's windows. In the main window a router sits in the session's
 * handler slot and passes each signal to the controller, which controllerFor() builds on first
 * need together with its ports. For a call window, buildCallWindow() gathers settings, user, token
 * source and engine client into a model and puts a page on it. These objects are kept in the
 * WindowContext. The router has to be installed before the session is made, since the session
 * takes the handler it finds then.
 */
#include "app/call/call_feature.h"

#include "app/call/call_controller.h"
#include "app/call/call_window_page.h"
#include "app/call/session_call_port.h"
#include "app/core/json/json.h"
#include "app/core/l10n/app_strings.h"
#include "app/im/im_client.h"
#include "app/im/session/session_services.h"
#include "app/media/media_url_helper.h"
#include "app/ui/app_snack_bar.h"
#include "platform/app_config.h"
#include "platform/log.h"
#include "platform/window_context.h"
#include "platform/window_manager.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>

namespace {

// The window's slot for the messenger's call handler: the session takes the
// window's NullCallSignalHandler when it is made, so this one, placed there
// first, hands every call signal on to the window's call controller.
class CallSignalRouter : public NullCallSignalHandler
{
public:
    explicit CallSignalRouter(WindowContext &window) : m_window(&window) {}
    void handleSignal(const QString &content, const QString &fromUid, int typeu) override
    {
        // Looked up for each signal instead of being stored: the router exists before the session
        // that the controller needs. With no window or no controller the base handler takes the
        // signal.
        if (CallController *calls = m_window ? CallFeature::controllerFor(*m_window) : nullptr)
            calls->handleSignal(content, fromUid, typeu);
        else
            NullCallSignalHandler::handleSignal(content, fromUid, typeu);
    }
    void handledOnOtherDevice(const QString &peerUid, int typeu) override
    {
        if (CallController *calls = m_window ? CallFeature::controllerFor(*m_window) : nullptr)
            calls->handledOnOtherDevice(peerUid, typeu);
        else
            NullCallSignalHandler::handledOnOtherDevice(peerUid, typeu);
    }

private:
    QPointer<WindowContext> m_window;
};

// The main window's call objects, in construction order.
struct MainWindowCalls
{
    std::unique_ptr<SessionCallPort> session;
    std::unique_ptr<WindowManagerCallHost> windows;
    // Last, so it is destroyed first: it holds references to the two objects above.
    std::unique_ptr<CallController> controller;
};

// The call window's own objects: its engine client and its model.
struct CallWindowObjects
{
    std::unique_ptr<LumivorAv> engine;
    // Declared after the engine, so it goes first; its dependencies hold a plain pointer to that
    // engine.
    std::unique_ptr<CallWindowModel> model;
};

} // namespace

namespace CallFeature {

void installSignalRouter(WindowContext &mainWindow)
{
    if (mainWindow.find<NullCallSignalHandler>()) {
        // A session already holds the window's handler: it stays (replacing it would leave the session a dead one).
        qv::log::line(qv::log::call(), u"[Call] ", QStringLiteral("call signals: the session was made before the call router"));
        return;
    }
    // Stored under the base type, the one looked up above; under its own type the router would not
    // be found there.
    mainWindow.set<NullCallSignalHandler>(std::make_unique<CallSignalRouter>(mainWindow));
}

CallController *controllerFor(WindowContext &mainWindow)
{
    // Without a window manager no call window could be opened, so there is no controller and
    // callers must handle null.
    if (!WindowManager::instance())
        return nullptr;
    auto &calls = mainWindow.ensure<MainWindowCalls>([&mainWindow] {
        auto c = std::make_unique<MainWindowCalls>();
        SessionServices &session = SessionServices::forWindow(mainWindow);
        c->session = std::make_unique<SessionCallPort>(session, ImClient::instance());
        c->windows = std::make_unique<WindowManagerCallHost>(*WindowManager::instance());
        // Made without a Qt parent, because the struct alone owns it. It runs on the default
        // clock, the system one.
        c->controller = std::make_unique<CallController>(*c->session, *c->windows);
        return c;
    });
    return calls.controller.get();
}

CallTokenSource meetingCallTokens()
{
    // The lambda captures nothing and takes its parameters by value, so they live in the
    // coroutine's frame for the whole request even if the source is dropped meanwhile. The base
    // address is read anew for each token.
    return [](QString nickname, QString peerUid, QString ownUid, bool video) -> QCoro::Task<std::optional<CallToken>> {
        const QString base = AppConfig::instance().text(QStringLiteral("meeting.base"));
        QNetworkRequest request(QUrl(base + QStringLiteral("/api/call/token")));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        request.setRawHeader("Accept", "application/json");
        Json body = Json::object();
        body["user_id"] = qv::json::utf8(ownUid);
        body["peer_id"] = qv::json::utf8(peerUid);
        body["nickname"] = qv::json::utf8(nickname);
        body["media"] = video ? "video" : "audio";
        // Both objects live in the frame across the await. The reply is declared later and so
        // deleted first, before the manager, which is its parent and would otherwise delete it
        // too.
        auto network = std::make_unique<QNetworkAccessManager>();
        std::unique_ptr<QNetworkReply> reply(co_await network->post(request, QByteArray::fromStdString(qv::json::dump(body))));
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // A request that got no HTTP answer has no status attribute and reads as 0, which fails
        // the range as well.
        if (reply->error() != QNetworkReply::NoError || status < 200 || status > 299) {
            qv::log::line(qv::log::call(), u"[Call] ", QStringLiteral("call token: status=%1").arg(status));
            co_return std::nullopt;
        }
        const std::optional<Json> json = qv::json::parseObject(QString::fromUtf8(reply->readAll()));
        if (!json)
            co_return std::nullopt;
        const auto success = json->find("success");
        const Json *data = qv::json::find(*json, {"data"});
        // `success` has to be a real JSON true: the text "true" or the number 1 is refused. The
        // type is tested before get<bool>() reads the value.
        if (success == json->end() || !success->is_boolean() || !success->get<bool>() || !data || !data->is_object())
            co_return std::nullopt;
        CallToken token;
        token.token = qv::json::text(*data, {"token"});
        token.wsUrl = qv::json::text(*data, {"wsUrl", "url"});
        co_return token;
    };
}

QWidget *buildCallWindow(WindowContext &window, const QString &argumentsJson,
                         std::function<QCoro::Task<bool>()> closeSelf, RtcRoomFactory rooms)
{
    CallWindowArgs args = CallWindowArgs::fromJsonText(argumentsJson);
    SessionServices &session = SessionServices::forWindow(window);
    CallWindowModel::Deps deps;
    deps.clock = &CallClock::system();
    // With nobody signed in, deps.user keeps its default and no Authorization header is added
    // further down.
    if (session.user()) {
        const UserEntity &u = *session.user();
        deps.user = CallUser{u.userUid, u.nickname, u.token};
    }
    deps.rooms = std::move(rooms);
    deps.callToken = meetingCallTokens();
    AppConfig &config = AppConfig::instance();
    deps.mediaHost = config.text(QStringLiteral("call.media_host"));
    // An empty media host falls back to the IM host.
    if (deps.mediaHost.isEmpty())
        deps.mediaHost = config.text(QStringLiteral("im.host"));
    deps.closeSelf = std::move(closeSelf);

    // Engine and model are kept with the window, not the page, so they do not depend on the
    // returned widget's lifetime.
    auto &objects = window.ensure<CallWindowObjects>([] { return std::make_unique<CallWindowObjects>(); });
    objects.engine = std::make_unique<LumivorAv>(window.engine(), CallClock::system());
    objects.engine->port = config.integer(QStringLiteral("call.media_port"), LumivorAv::kPort);
    // Has to be set before `deps` is moved into the model on the next line. `args` is passed
    // without a move because the avatar below still needs its peerUid.
    deps.engine = objects.engine.get();
    objects.model = std::make_unique<CallWindowModel>(args, std::move(deps));

    QVariantMap headers;
    if (session.user())
        headers.insert(QStringLiteral("Authorization"), session.user()->token);
    const QString avatar = args.peerUid.isEmpty() ? QString() : MediaUrlHelper::avatarUrl(args.peerUid);
    auto *page = new CallWindowPage(*objects.model, &window.engine()->textures(), avatar, headers);
    // Started last, once the page has been built on the model.
    objects.model->start();
    return page;
}

} // namespace CallFeature

namespace CallActions {

QCoro::Task<void> start(QWidget *context, CallController &controller, QString peerName, QString peerUid, int voipType)
{
    // Both can be destroyed while the call is being started, so they are guarded before the await
    // and tested after it.
    QPointer<QWidget> guard(context);
    QPointer<CallController> calls(&controller);
    const bool started = co_await controller.startCall(peerName, peerUid, voipType);
    if (started || !guard || !calls)
        co_return;
    // The phase tells the failures apart: startCall() leaves a running call untouched, so any
    // phase but Idle means one is in progress, while its other failures end in Idle.
    AppSnackBar::show(guard, AppStrings::s(calls->phase() != CallPhase::Idle ? QStringLiteral("call.inProgress")
                                                                             : QStringLiteral("call.startFailed")));
}

} // namespace CallActions
