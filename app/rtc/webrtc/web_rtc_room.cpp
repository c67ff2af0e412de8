/*
 * Runs a LiveKit room inside a web page that is never shown, and mirrors its state here.
 * ensurePage() starts the page; run() then sends it numbered operations and waits for the matching
 * "done" message or a time limit. onMessage() sorts what the page sends into answers, events and
 * video frames. Answers and events can carry a snapshot that replaces the participant lists.
 * tearDownPage() ends the page and all waiting operations, and since the room may be deleted
 * during any wait, coroutines check a QPointer before they touch members again.
 */
#include "app/rtc/webrtc/web_rtc_room.h"

#include "app/webview/web_engine_loader.h"
#include "app/webview/web_view.h"
#include "platform/app_config.h"
#include "platform/log.h"

#include <QCoroSignal>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTimer>

using qv::webview::WebView;

namespace {

constexpr auto kTag = u"[RtcRoom] ";
const QString kPageUrl = QStringLiteral("qvapp://rtc/room.html");
const QString kOpPrepare = QStringLiteral("prepare");
const QString kOpConnect = QStringLiteral("connect");
const QString kOpDisconnect = QStringLiteral("disconnect");
const QString kOpMicrophone = QStringLiteral("microphone");
const QString kOpCamera = QStringLiteral("camera");
const QString kOpStats = QStringLiteral("stats");
const QString kClientResource = QStringLiteral(":/webapp/rtc/livekit-client.umd.js");

// Waits, in milliseconds.
constexpr int kPageStartMs = 20'000;
// Each limit bounds how long a caller can wait for the page. When it passes, the operation fails
// and a later answer is ignored.
constexpr int kShortOpMs = 10'000;
constexpr int kConnectMs = 45'000;
constexpr int kDeviceMs = 20'000;
constexpr int kDisconnectMs = 5'000;

// The page's one "create" operation; the others count from 1.
constexpr int kCreateOp = 0;

RtcTrackKind kindOf(const QString &kind)
{
    // Any text other than "video", including a missing one, reads as audio.
    return kind == u"video" ? RtcTrackKind::Video : RtcTrackKind::Audio;
}

RtcPublication publicationOf(const QJsonObject &o)
{
    RtcPublication p;
    p.sid = o.value(u"sid").toString();
    p.kind = kindOf(o.value(u"kind").toString());
    p.source = rtcTrackSourceFrom(o.value(u"source").toString());
    p.muted = o.value(u"muted").toBool();
    p.subscribed = o.value(u"subscribed").toBool();
    // A publication without an "allowed" field counts as allowed; the other flags default to
    // false.
    p.subscriptionAllowed = o.value(u"allowed").toBool(true);
    p.trackId = o.value(u"track").toString();
    return p;
}

RtcParticipant participantOf(const QJsonObject &o)
{
    RtcParticipant p;
    p.identity = o.value(u"identity").toString();
    p.sid = o.value(u"sid").toString();
    p.name = o.value(u"name").toString();
    for (const QJsonValue &pub : o.value(u"publications").toArray())
        p.publications.append(publicationOf(pub.toObject()));
    return p;
}

QJsonObject captureJson(const RtcVideoCapture &c)
{
    return {{QStringLiteral("width"), c.width},
            {QStringLiteral("height"), c.height},
            {QStringLiteral("fps"), c.fps},
            {QStringLiteral("maxBitrate"), c.maxBitrate},
            {QStringLiteral("front"), c.frontCamera}};
}

// Arguments of the page's operations (built outside the coroutines: g++ 12
// fails on braced QJsonObject lists inside them).
QJsonObject serverArgs(const QString &url, const QString &token)
{
    QJsonObject o;
    o.insert(QStringLiteral("url"), url);
    o.insert(QStringLiteral("token"), token);
    return o;
}

QJsonObject switchArgs(bool on)
{
    QJsonObject o;
    o.insert(QStringLiteral("on"), on);
    return o;
}

// Page messages may quote a server address with its access token, or a token itself.
QString withoutSecrets(QString text)
{
    // "access_token=abc&x=1" becomes "access_token=***&x=1": the match stops at an ampersand, a
    // space or a quote, so the rest of the message stays readable.
    static const QRegularExpression param(QStringLiteral("(access_token=)[^&\\s\"']+"));
    static const QRegularExpression jwt(QStringLiteral("eyJ[A-Za-z0-9_-]+\\.[A-Za-z0-9_-]+\\.[A-Za-z0-9_-]+"));
    text.replace(param, QStringLiteral("\\1***"));
    text.replace(jwt, QStringLiteral("***"));
    return text;
}

QUrl &pageOverride()
{
    // Built on first use and shared by all rooms. While it is empty, ensurePage() loads the
    // built-in page.
    static QUrl url;
    return url;
}

} // namespace

// One operation the page was asked for, until it answers or its time is up.
class WebRtcPendingOp : public QObject
{
    Q_OBJECT
public:
    // Turns true once and stays so. The fields below hold the outcome from then on.
    bool done = false;
    bool ok = false;
    QString error;
    QJsonValue value;

    void finish(bool success, const QString &text, const QJsonValue &result = {})
    {
        // The first outcome wins. An answer, a time limit and a closing room can all reach the
        // same operation, and the later ones must not change what the waiter reads.
        if (done)
            return;
        // The fields are filled before the signal, because a waiter resumed by it reads them.
        done = true;
        ok = success;
        error = text;
        value = result;
        emit finished();
    }

    // Finishes on a later turn of the event loop (from destructors).
    void finishLater(const QString &text)
    {
        // The timer is bound to this object, so the text arrives only if someone still holds the
        // operation on that later turn.
        QTimer::singleShot(0, this, [this, text] { finish(false, text); });
    }

    void expireAfter(int ms, const QString &text)
    {
        // Not cancelled when an answer comes first: the expiry then finds `done` set and does
        // nothing.
        QTimer::singleShot(ms, this, [this, text] { finish(false, text); });
    }

    // Takes the shared pointer by value, so the coroutine's frame keeps the operation alive even
    // after the room has dropped it.
    static QCoro::Task<void> wait(std::shared_ptr<WebRtcPendingOp> op)
    {
        // finished() is emitted once. Waiting for it after the fact would never end.
        if (op->done)
            co_return;
        auto ended = qCoro(op.get(), &WebRtcPendingOp::finished); // named: g++ 12 and temporary awaiters
        co_await ended;
    }

signals:
    void finished();
};

WebRtcRoom::WebRtcRoom(RtcRoomOptions options, QString serverUrl, QObject *parent)
    : RtcRoom(parent), m_options(std::move(options)), m_serverUrl(std::move(serverUrl))
{
}

WebRtcRoom::~WebRtcRoom()
{
    // Waiting callers resume later and find the room gone.
    for (const auto &op : std::as_const(m_pending))
        op->finishLater(QStringLiteral("room closed"));
    // The waiting coroutines hold their own pointers, so clearing the table doesn't destroy an
    // operation that someone still waits for.
    m_pending.clear();
    if (m_ready)
        m_ready->finishLater(QStringLiteral("room closed"));
    if (m_view) {
        m_view->handlers().remove(QStringLiteral("rtc"));
        // Deleted later, as the room may be destroyed by a slot that runs inside one of the view's
        // own calls.
        m_view->deleteLater();
    }
}

RtcRoomFactory WebRtcRoom::factory()
{
    return [](const RtcRoomOptions &options) -> std::unique_ptr<RtcRoom> {
        // The address is read each time a room is made. Trimming makes a blank setting count as
        // empty, which lets the address given to connect() through.
        return std::make_unique<WebRtcRoom>(options, AppConfig::instance().text(QStringLiteral("livekit.url")).trimmed());
    };
}

void WebRtcRoom::setPageUrl(const QUrl &page)
{
    pageOverride() = page;
}

bool WebRtcRoom::clientAvailable()
{
    return QFile::exists(kClientResource);
}

QString WebRtcRoom::serverFor(const QString &url) const
{
    return m_serverUrl.isEmpty() ? url : m_serverUrl;
}

QJsonObject WebRtcRoom::optionsJson() const
{
    const RtcRoomOptions &o = m_options;
    return {{QStringLiteral("adaptiveStream"), o.adaptiveStream},
            {QStringLiteral("dynacast"), o.dynacast},
            {QStringLiteral("stopLocalTrackOnUnpublish"), o.stopLocalTrackOnUnpublish},
            {QStringLiteral("camera"), captureJson(o.camera)},
            {QStringLiteral("screenShare"), captureJson(o.screenShare)},
            {QStringLiteral("videoCodec"), o.videoCodec},
            {QStringLiteral("simulcast"), o.simulcast},
            {QStringLiteral("backupCodec"), o.backupCodec},
            {QStringLiteral("audioBitrate"), o.audioBitrate},
            {QStringLiteral("dtx"), o.dtx},
            {QStringLiteral("red"), o.red}};
}

void WebRtcRoom::setState(RtcConnectionState state)
{
    // Repeated settings emit nothing, so the teardown paths can set Disconnected without checking
    // first.
    if (m_state == state)
        return;
    m_state = state;
    emit connectionStateChanged(state);
}

QList<RtcParticipant> WebRtcRoom::remoteParticipants() const
{
    // When the page reports a disconnect, the state changes before the lists are cleared. This
    // check keeps slots of that state change from seeing participants of an ended room.
    if (m_state == RtcConnectionState::Disconnected)
        return {};
    return m_remotes;
}

// --- the page ----------------------------------------------------------------------------------

QCoro::Task<RtcResult> WebRtcRoom::ensurePage()
{
    QPointer<WebRtcRoom> guard(this);
    // The first caller builds the page; others arriving during the start wait on the same
    // operation. A failed start stays in m_ready until tearDownPage() resets it, after which the
    // next call builds a new page.
    if (!m_ready) {
        const QUrl pageUrl = pageOverride().isEmpty() ? QUrl(kPageUrl) : pageOverride();
        // The client file is needed by the built-in page alone, so an overriding page is loaded
        // without this check.
        if (pageOverride().isEmpty() && !clientAvailable())
            co_return RtcResult::failure(
                QStringLiteral("the LiveKit client is not installed (scripts/setup fetches it into third_party/livekit-client)"));
        qv::webview::WebViewOptions options;
        options.javaScriptCanOpenWindows = false;
        options.playbackRequiresGesture = false; // remote audio plays without a click
        options.pageAlwaysVisible = true;        // the page has no view on screen
        options.grantMediaToAppPages = true;
        auto *view = new WebView(options);
        if (!view->isReady()) {
            // m_view and m_ready are still unset here, so a later call tries again from the start.
            delete view;
            co_return RtcResult::failure(QStringLiteral("web engine unavailable: ")
                                         + qv::webview::WebEngineLoader::errorString());
        }
        // A reloaded page would come back without its joined room. The termination handler below
        // ends the room instead.
        view->setReloadOnCrash(false);
        view->setNavigationPolicy([](const QUrl &url, bool) { return url.scheme() == u"qvapp"; });
        view->setNewWindowPolicy([](const QUrl &) { return true; });
        // Set before loading starts, since the handlers below compare m_view with their own view
        // to ignore a page that has been replaced.
        m_view = view;
        m_ready = std::make_shared<WebRtcPendingOp>();
        m_ready->expireAfter(kPageStartMs, QStringLiteral("the room page did not start"));
        view->handlers().add(
            QStringLiteral("rtc"),
            [guard, view](const qv::webview::WebHandlerCall &call, const qv::webview::WebHandlerReply &reply) {
                // Answered before the message is handled, because handling it may tear the page
                // down or lead to the room's deletion.
                reply(QStringLiteral("null"));
                if (guard && guard->m_view == view)
                    guard->onMessage(call.argsJson);
            },
            qv::webview::pageOriginOf(pageUrl));
        QObject::connect(view, &WebView::loadFailed, this, [this, view](const QUrl &, int, const QString &description) {
            if (m_view == view && m_ready)
                m_ready->finish(false, QStringLiteral("the room page did not load: ") + description);
        });
        QObject::connect(view, &WebView::renderProcessTerminated, this, [this, view] {
            if (m_view != view)
                return;
            // Read before the teardown and the state change. A page that dies during connect()
            // emits no disconnected(); connect() itself reports that failure.
            const bool wasUp = m_state == RtcConnectionState::Connected || m_state == RtcConnectionState::Reconnecting;
            tearDownPage();
            setState(RtcConnectionState::Disconnected);
            if (wasUp)
                emit disconnected(QStringLiteral("room page ended"));
        });
        QObject::connect(view, &WebView::consoleMessage, this, [](int level, const QString &message) {
            if (level >= qv::webview::ConsoleWarning)
                qv::log::line(qv::log::rtc(), kTag, QStringLiteral("page: ") + withoutSecrets(message));
        });
        view->load(pageUrl);
    }
    // A local copy, because tearDownPage() resets m_ready while this waits. The outcome is then
    // read from the operation that was waited for, not from a newer page's.
    const std::shared_ptr<WebRtcPendingOp> ready = m_ready;
    co_await WebRtcPendingOp::wait(ready);
    if (!guard)
        co_return RtcResult::failure(QStringLiteral("room closed"));
    if (!ready->ok)
        co_return RtcResult::failure(ready->error);
    co_return RtcResult::success();
}

QCoro::Task<WebRtcRoom::OpResult> WebRtcRoom::run(QString op, QJsonObject args, int timeoutMs)
{
    QPointer<WebRtcRoom> guard(this);
    if (!m_view)
        co_return OpResult{false, QStringLiteral("no room page"), {}};
    // The counter isn't reset with the page, so an answer can't be matched to an operation of an
    // earlier page.
    const int id = m_nextOp++;
    auto pending = std::make_shared<WebRtcPendingOp>();
    pending->expireAfter(timeoutMs, op + QStringLiteral(": no answer from the room page"));
    // Registered before the script runs, so that the answer finds its entry.
    m_pending.insert(id, pending);
    const QString argsText = QString::fromUtf8(QJsonDocument(args).toJson(QJsonDocument::Compact));
    // The arguments are filled in last, so percent signs in an address aren't taken for
    // placeholders. If the page has no qvRtc object the script does nothing, and the time limit
    // ends the wait.
    m_view->runScript(QStringLiteral("window.qvRtc && window.qvRtc.run(%1, '%2', %3);").arg(id).arg(op, argsText));
    co_await WebRtcPendingOp::wait(pending);
    // After a teardown the entry is already gone and this does nothing. The outcome below comes
    // from the coroutine's own pointer, so it can be read even without the room.
    if (guard)
        m_pending.remove(id);
    co_return OpResult{pending->ok, pending->error, pending->value};
}

void WebRtcRoom::tearDownPage()
{
    // Moved out first, so the room's table is empty before any of these operations finishes.
    const QHash<int, std::shared_ptr<WebRtcPendingOp>> pending = std::exchange(m_pending, {});
    if (m_view) {
        m_view->handlers().remove(QStringLiteral("rtc"));
        // Stops load, crash and console signals of the old view from reaching the room before the
        // view is deleted.
        QObject::disconnect(m_view, nullptr, this, nullptr);
        m_view->deleteLater(); // never inside its own handler call
        m_view = nullptr;
    }
    // Waiting callers resume on a later turn, after the room has settled.
    if (m_ready)
        m_ready->finishLater(QStringLiteral("room closed"));
    // Lets the next ensurePage() build a new page.
    m_ready.reset();
    // The identity is kept, so the room can still tell who it was joined as; the rest belongs to
    // the ended connection.
    m_local = RtcParticipant{m_local.identity, {}, {}, {}};
    m_remotes.clear();
    m_frames.clear();
    m_early.clear();
    for (const auto &op : pending)
        op->finishLater(QStringLiteral("room closed"));
}

// --- messages from the page ----------------------------------------------------------------------

void WebRtcRoom::onMessage(const QString &argsJson)
{
    // The arguments come as a JSON array whose first element is the message. Malformed text yields
    // an empty type, which matches no branch and is dropped.
    const QJsonArray args = QJsonDocument::fromJson(argsJson.toUtf8()).array();
    const QJsonObject message = args.isEmpty() ? QJsonObject() : args.first().toObject();
    const QString type = message.value(u"type").toString();
    if (type == u"frame") {
        onFrame(message);
    } else if (type == u"event") {
        onEvent(message);
    } else if (type == u"done") {
        // The default is -1 because 0 is the create operation: an answer without an id must not
        // mark the page as started.
        const int id = message.value(u"id").toInt(-1);
        const bool ok = message.value(u"ok").toBool();
        const QString error = message.value(u"error").toString();
        if (id == kCreateOp) {
            if (m_ready)
                m_ready->finish(ok, error);
        } else if (const auto op = m_pending.value(id)) {
            // The lookup gives null for an unknown id, so an answer that comes after the time
            // limit has no effect.
            op->finish(ok, error, message.value(u"value"));
        }
    } else if (type == u"ready") {
        // A second "ready", or one that comes after the start has failed or timed out, must not
        // create another room.
        if (!m_ready || m_ready->done)
            return;
        if (!message.value(u"client").toBool()) {
            m_ready->finish(false, QStringLiteral("the LiveKit client did not load in the room page"));
            return;
        }
        qv::log::line(qv::log::rtc(), kTag, QStringLiteral("LiveKit client %1 loaded").arg(message.value(u"version").toString()));
        // The page is up once its room is made with this room's options.
        const QJsonObject args{{QStringLiteral("options"), optionsJson()}};
        // The "done" answer with id 0 finishes m_ready, which is what ensurePage() waits for.
        m_view->runScript(QStringLiteral("window.qvRtc.run(%1, 'create', %2);")
                              .arg(kCreateOp)
                              .arg(QString::fromUtf8(QJsonDocument(args).toJson(QJsonDocument::Compact))));
    }
}

void WebRtcRoom::onFrame(const QJsonObject &message)
{
    const QString track = message.value(u"track").toString();
    const QString data = message.value(u"data").toString();
    // The picture comes as a data URL. In "data:image/jpeg;base64,AAAA" the comma is at index 22,
    // so decoding starts at 23.
    const int comma = data.indexOf(QLatin1Char(','));
    // Frames are accepted while connecting, but not after the end, where they would refill the
    // cleared store.
    if (track.isEmpty() || comma < 0 || m_state == RtcConnectionState::Disconnected)
        return;
    const QImage picture = QImage::fromData(QByteArray::fromBase64(data.mid(comma + 1).toLatin1()), "JPEG");
    if (picture.isNull())
        return;
    // One picture is kept per track, the newest. It is stored before the signal, so slots that ask
    // for it get this one.
    m_frames.insert(track, picture);
    emit frameAvailable(track);
}

void WebRtcRoom::applySnapshot(const QJsonValue &snapshot)
{
    // An event or answer without a snapshot leaves the lists as they are.
    if (!snapshot.isObject())
        return;
    const QJsonObject s = snapshot.toObject();
    m_local = participantOf(s.value(u"local").toObject());
    // The lists are replaced, not merged: a participant missing from the snapshot is gone.
    m_remotes.clear();
    for (const QJsonValue &p : s.value(u"remotes").toArray())
        m_remotes.append(participantOf(p.toObject()));
}

void WebRtcRoom::onEvent(const QJsonObject &message, bool replayed)
{
    // Events of a connect still under way are the room's once it succeeds.
    if (m_state == RtcConnectionState::Connecting) {
        // Kept in order of arrival for connect() to replay. If the connect fails, tearDownPage()
        // drops them.
        m_early.append(message);
        return;
    }
    if (m_state != RtcConnectionState::Connected && m_state != RtcConnectionState::Reconnecting)
        return;
    // Applied before the signals, so slots read lists that match the event. A replayed event's
    // snapshot may be older than the one connect() has just applied and would roll the lists back.
    if (!replayed)
        applySnapshot(message.value(u"snapshot"));
    const QString name = message.value(u"name").toString();
    const QString identity = message.value(u"identity").toString();
    const RtcPublication pub = publicationOf(message.value(u"publication").toObject());
    if (name == u"reconnecting") {
        setState(RtcConnectionState::Reconnecting);
        emit reconnecting();
    } else if (name == u"reconnected") {
        setState(RtcConnectionState::Connected);
        emit reconnected();
    } else if (name == u"disconnected") {
        QString reason = message.value(u"reason").toString();
        if (reason.isEmpty())
            reason = QStringLiteral("disconnected");
        qv::log::line(qv::log::rtc(), kTag, QStringLiteral("disconnected: ") + reason);
        // The state and the page are settled before disconnected() is emitted. A disconnect()
        // still waiting for its answer then sees that the room has ended and doesn't emit a second
        // time.
        setState(RtcConnectionState::Disconnected);
        tearDownPage();
        emit disconnected(reason);
    } else if (name == u"participantConnected") {
        emit participantConnected(identity);
    } else if (name == u"participantDisconnected") {
        emit participantDisconnected(identity);
    } else if (name == u"trackSubscribed") {
        emit trackSubscribed(identity, pub);
    } else if (name == u"trackUnsubscribed") {
        // Removes the stored picture first, so a view repainting because of the signal doesn't
        // find it.
        m_frames.remove(pub.trackId);
        emit trackUnsubscribed(identity, pub);
    } else if (name == u"trackMuted") {
        emit trackMuted(identity, pub);
    } else if (name == u"trackUnmuted") {
        emit trackUnmuted(identity, pub);
    } else if (name == u"localTrackPublished") {
        emit localTrackPublished(pub);
    } else if (name == u"localTrackUnpublished") {
        m_frames.remove(pub.trackId);
        emit localTrackUnpublished(pub);
    } else if (name == u"activeSpeakers") {
        QStringList speakers;
        for (const QJsonValue &v : message.value(u"speakers").toArray())
            speakers.append(v.toString());
        emit activeSpeakersChanged(speakers);
    }
}

// --- the room --------------------------------------------------------------------------------------

QCoro::Task<RtcResult> WebRtcRoom::prepareConnection(QString url, QString token)
{
    if (url.isEmpty() || token.isEmpty())
        co_return RtcResult::failure(QStringLiteral("missing url or token"));
    // Once connect() has been called there is nothing left to warm, so this reports success
    // without touching the page.
    if (m_used)
        co_return RtcResult::success();
    QPointer<WebRtcRoom> guard(this);
    const RtcResult page = co_await ensurePage();
    if (!guard)
        co_return RtcResult::failure(QStringLiteral("room closed"));
    if (!page.ok) {
        // Clears the failed start, so that a following connect() gets a new page and not the old
        // error.
        tearDownPage();
        co_return page;
    }
    // No guard check follows, as nothing after this wait uses the room.
    const OpResult prepared = co_await run(kOpPrepare, serverArgs(serverFor(url), token), kShortOpMs);
    Q_UNUSED(prepared) // warming up is best effort: a failure shows on connect
    co_return RtcResult::success();
}

QCoro::Task<RtcResult> WebRtcRoom::connect(QString url, QString token)
{
    QPointer<WebRtcRoom> guard(this);
    // Tested before the input, so a used room refuses every further call. Missing input is
    // rejected before m_used is set, so the caller can try again with the same room.
    if (m_used || m_state != RtcConnectionState::Disconnected)
        co_return RtcResult::failure(QStringLiteral("room already used"));
    if (url.isEmpty() || token.isEmpty())
        co_return RtcResult::failure(QStringLiteral("missing url or token"));
    // Set before the first wait, or a second call made during it would start another join.
    m_used = true;
    setState(RtcConnectionState::Connecting);
    const QString server = serverFor(url);
    // Uses the room, so it may be called only after `guard` has been checked.
    auto fail = [this](const QString &text) {
        qv::log::line(qv::log::rtc(), kTag, QStringLiteral("connect failed: ") + withoutSecrets(text));
        tearDownPage();
        setState(RtcConnectionState::Disconnected);
        return RtcResult::failure(text);
    };
    const RtcResult page = co_await ensurePage();
    if (!guard)
        co_return RtcResult::failure(QStringLiteral("room closed"));
    if (!page.ok)
        co_return fail(page.error);
    if (m_state != RtcConnectionState::Connecting)
        co_return fail(QStringLiteral("connection cancelled"));
    const OpResult joined = co_await run(kOpConnect, serverArgs(server, token), kConnectMs);
    if (!guard)
        co_return RtcResult::failure(QStringLiteral("room closed"));
    // A disconnect() or a page crash during the join has moved the state away from Connecting. The
    // answer is then discarded, even if it reports success.
    if (m_state != RtcConnectionState::Connecting)
        co_return fail(QStringLiteral("connection cancelled"));
    if (!joined.ok)
        co_return fail(joined.error.isEmpty() ? QStringLiteral("could not connect") : joined.error);
    // Applied before the state changes, so slots of connectionStateChanged() can already read who
    // is in the room.
    applySnapshot(joined.value);
    setState(RtcConnectionState::Connected);
    qv::log::line(qv::log::rtc(), kTag, QStringLiteral("connected as %1 with %2 in the room").arg(m_local.identity).arg(m_remotes.size()));
    // Taken out of the member first, since a replayed event may tear the page down and clear
    // m_early during the loop.
    for (const QJsonObject &event : std::exchange(m_early, {})) {
        // Checked for each event, because a slot of the previous one may have deleted the room or
        // the event may have ended it.
        if (!guard || m_state == RtcConnectionState::Disconnected)
            break;
        onEvent(event, true);
    }
    co_return RtcResult::success();
}

QCoro::Task<void> WebRtcRoom::disconnect()
{
    QPointer<WebRtcRoom> guard(this);
    const bool wasUp = m_state == RtcConnectionState::Connected || m_state == RtcConnectionState::Reconnecting;
    // A room still connecting has nothing to leave: the teardown below fails its waiting
    // operations, and connect() returns an error.
    if (m_view && wasUp) {
        co_await run(kOpDisconnect, QJsonObject(), kDisconnectMs);
        if (!guard)
            co_return;
    }
    // The page's own "disconnected" event may have ended the room meanwhile.
    const bool stillUp = m_state == RtcConnectionState::Connected || m_state == RtcConnectionState::Reconnecting;
    tearDownPage();
    setState(RtcConnectionState::Disconnected);
    // Both are needed: `wasUp` rules out a room that never joined, `stillUp` one whose end was
    // already announced during the wait.
    if (wasUp && stillUp)
        emit disconnected(QStringLiteral("client initiated"));
}

QCoro::Task<RtcResult> WebRtcRoom::setMicrophoneEnabled(bool on)
{
    return switchDevice(kOpMicrophone, on);
}

QCoro::Task<RtcResult> WebRtcRoom::setCameraEnabled(bool on)
{
    return switchDevice(kOpCamera, on);
}

QCoro::Task<RtcResult> WebRtcRoom::switchDevice(QString op, bool on)
{
    QPointer<WebRtcRoom> guard(this);
    // Reconnecting is let through, so a switch made during a short outage still goes to the page
    // and fails only if the page reports so or stays silent.
    if (m_state == RtcConnectionState::Disconnected || m_state == RtcConnectionState::Connecting || !m_view)
        co_return RtcResult::failure(QStringLiteral("not connected"));
    const OpResult r = co_await run(op, switchArgs(on), kDeviceMs);
    if (!guard)
        co_return RtcResult::failure(QStringLiteral("room closed"));
    if (!r.ok)
        co_return RtcResult::failure(r.error);
    // The answer's snapshot is applied before returning, so the caller reads the new state of the
    // local tracks without waiting for an event.
    applySnapshot(r.value);
    co_return RtcResult::success();
}

QCoro::Task<QList<RtcTrackStats>> WebRtcRoom::stats()
{
    QList<RtcTrackStats> out;
    if (m_state == RtcConnectionState::Disconnected || m_state == RtcConnectionState::Connecting || !m_view)
        co_return out;
    // From here on only local data is used, so the room may be deleted during the wait. A failed
    // request gives an empty list, just like a room that isn't connected.
    const OpResult r = co_await run(kOpStats, QJsonObject(), kShortOpMs);
    if (!r.ok)
        co_return out;
    for (const QJsonValue &v : r.value.toArray()) {
        const QJsonObject o = v.toObject();
        RtcTrackStats s;
        s.trackId = o.value(u"track").toString();
        s.kind = kindOf(o.value(u"kind").toString());
        s.source = rtcTrackSourceFrom(o.value(u"source").toString());
        s.local = o.value(u"local").toBool();
        s.subscribed = o.value(u"subscribed").toBool();
        // JSON numbers are read as doubles, which hold whole byte counts exactly up to 2^53.
        s.bytesSent = static_cast<qint64>(o.value(u"sent").toDouble());
        s.bytesReceived = static_cast<qint64>(o.value(u"received").toDouble());
        out.append(s);
    }
    co_return out;
}

#include "web_rtc_room.moc"
