/*
 * Wires two sides so that a whole call runs without a network or real media. ring() starts a call
 * on side a; the relay carries the signals to b's controller, and each controller asks its
 * WindowHost for a window, which builds and starts a model on the spot. The model's media calls go
 * through LumivorAv and the side's Engine to a FakeLavHost, which raises events on the linked
 * host. Relay messages arrive on a later turn, so a test calls settle() after a step before it
 * checks the other side.
 */
#pragma once

// Two sides of a call in one process, as two `make run` profiles would hold it:
// per user a call controller (over the loopback IM relay), a call window opened
// by it (CallWindowModel over its own engine channel), a scripted media engine
// host on that channel, and one shared fake RTC bus for the LiveKit line. All on
// one ManualCallClock.

#include "app/call/call_signaling.h"
#include "app/call/call_window_model.h"
#include "app/call/livekit_call.h"
#include "fakes/rtc/fake_rtc_room.h"
#include "call_fakes.h"
#include "platform/engine.h"
#include "platform/texture_registry.h"

#include <QImage>

// The media engine's side of "com.kw/lumivor_av" in one call window, linked to the
// other window's: a request, accept, reject, cancel or close reaches the other side
// as the engine's events would.
class FakeLavHost : public QObject
{
public:
    // The handler captures this, so the engine must not call it once the host is gone.
    FakeLavHost(Engine &engine, QString account) : account(std::move(account)), m_engine(engine)
    {
        engine.setMethodCallHandler(QString::fromLatin1(LumivorAv::kChannel),
                                    [this](const MethodCall &call, MethodReply reply) { handle(call, reply); });
    }

    QString account;
    // Linked both ways by CallHarness. While null, peerUp() is false and no event leaves this
    // host.
    FakeLavHost *peer = nullptr;
    bool loggedIn = false;
    bool answerLogin = true;  // false: the media server never confirms the login
    bool micFails = false;
    bool cameraFails = false;
    // Set on both hosts by finishAccept() and cleared on both by "close"; "shutdown" clears only
    // its own.
    bool inCall = false;
    QStringList calls;        // method names in order
    // Counts successful starts only; a start refused by micFails still appears in calls.
    int audioStarts = 0;

    // The account travels as a number: "1001" arrives as 1001, and text that is no number as 0.
    void event(int id, const QString &from)
    {
        m_engine.invokeApplicationMethod(QString::fromLatin1(LumivorAv::kChannel), QStringLiteral("onEvent"),
                                         QVariantMap{{"eventId", id}, {"fromAccount", from.toLongLong()}});
    }
    void level(double value)
    {
        m_engine.invokeApplicationMethod(QString::fromLatin1(LumivorAv::kChannel), QStringLiteral("onAudioLevel"),
                                         QVariantMap{{"level", value}});
    }
    int count(const QString &method) const { return int(calls.count(method)); }

private:
    struct Picture : TextureSource
    {
        QImage image;
        QImage copyPixelBuffer() const override { return image; }
    };

    bool peerUp() const { return peer && peer->loggedIn; }

    // Logs the method before acting on it, so refused calls are counted too. A missing type reads
    // as 0 and is treated like any type other than 2.
    void handle(const MethodCall &call, MethodReply reply)
    {
        const QString &m = call.method;
        const int type = call.arguments.toMap().value("type").toInt();
        calls.append(m);
        if (m == u"login") {
            reply(MethodResult::success(0));
            // The reply is 0 either way. With answerLogin off, loggedIn stays false, so a later
            // "request" or "accept" gets -1.
            if (answerLogin) {
                loggedIn = true;
                event(23, account);
                // The peer may have accepted before this side logged in; this login is what its
                // accept was waiting for.
                if (peer && peer->m_pendingAccept)
                    peer->finishAccept();
            }
        } else if (m == u"request") {
            // Only answers the caller; no event goes to the peer.
            reply(MethodResult::success(loggedIn ? 0 : -1));
        } else if (m == u"accept") {
            // As the engine does, an accept waits until the other side is known to
            // the media server; then it answers and the other side hears "accepted".
            if (!loggedIn)
                return reply(MethodResult::success(-1));
            // An accept still waiting is answered with -4 before the new one takes its place, so
            // no reply is lost.
            dropPendingAccept();
            m_pendingAccept = reply;
            m_acceptType = type;
            if (peerUp())
                finishAccept();
        } else if (m == u"reject") {
            dropPendingAccept();
            if (peerUp())
                peer->event(type == 2 ? 10 : 11, account);
            reply(MethodResult::success(0));
        } else if (m == u"cancel") {
            dropPendingAccept();
            if (peerUp())
                peer->event(5, account);
            reply(MethodResult::success(0));
        } else if (m == u"close") {
            dropPendingAccept();
            // Since inCall is cleared on both hosts below, a later "close" from the other side
            // sends no second event.
            if (peerUp() && inCall)
                peer->event(18, account);
            inCall = false;
            if (peer)
                peer->inCall = false;
            reply(MethodResult::success(0));
        } else if (m == u"shutdown") {
            // The peer gets no event, but from now on its accepts wait until this side logs in
            // again.
            dropPendingAccept();
            loggedIn = false;
            inCall = false;
            reply(MethodResult::success(true));
        } else if (m == u"startAudio") {
            if (micFails)
                return reply(MethodResult::error("mic_denied", "麦克风未授权，请在系统设置中允许后重试"));
            ++audioStarts;
            reply(MethodResult::success(true));
        } else if (m == u"startVideo") {
            if (cameraFails)
                return reply(MethodResult::error("camera_unavailable", "no camera"));
            // Each start registers a new pair of textures; the different fills let a test tell
            // remote from local.
            auto remote = std::make_shared<Picture>();
            remote->image = QImage(640, 480, QImage::Format_RGB32);
            remote->image.fill(QColor(0xFF2E7D32));
            auto local = std::make_shared<Picture>();
            local->image = QImage(640, 480, QImage::Format_RGB32);
            local->image.fill(QColor(0xFF1565C0));
            const qint64 r = m_engine.textures().registerTexture(remote);
            const qint64 l = m_engine.textures().registerTexture(local);
            reply(MethodResult::success(QVariantMap{{"remoteTextureId", r}, {"localTextureId", l}}));
        } else {
            // Unknown method names succeed as well, so a misspelt one shows up only in calls.
            reply(MethodResult::success(m == u"configure" ? QVariant(0) : QVariant(true)));
        }
    }

    void dropPendingAccept()
    {
        if (!m_pendingAccept)
            return;
        // Taken out and cleared before it is called, because the reply may lead straight back into
        // handle().
        MethodReply reply = std::move(m_pendingAccept);
        m_pendingAccept = nullptr;
        reply(MethodResult::success(-4));
    }

    // Needs a waiting accept on this host and a linked peer; both callers check that first.
    void finishAccept()
    {
        MethodReply reply = std::move(m_pendingAccept);
        m_pendingAccept = nullptr;
        // Both flags are set before the reply and the event, so whatever reacts to them finds the
        // call up.
        inCall = peer->inCall = true;
        reply(MethodResult::success(0));
        peer->event(m_acceptType == 2 ? 7 : 8, account);
    }

    Engine &m_engine;
    MethodReply m_pendingAccept;
    // Kept from the accept itself, as the event that needs it may be sent only when the peer logs
    // in.
    int m_acceptType = 1;
};

class CallHarness
{
public:
    struct Side;

    // The windows a side's controller opens: each is a CallWindowModel at once.
    class WindowHost : public CallWindowHost
    {
    public:
        // Only stores the references: the side is still being constructed and its later members do
        // not exist yet.
        WindowHost(CallHarness &h, Side &side) : m_h(h), m_side(side) {}
        QString createWindow(const QString &argumentsJson) override;
        QStringList windowIds() const override { return m_open; }
        void closeWindow(const QString &id)
        {
            // A second close of the same id emits nothing. The model stays alive, as the call can
            // come from inside it.
            if (m_open.removeAll(id))
                emit windowsChanged();
        }

    private:
        CallHarness &m_h;
        Side &m_side;
        QStringList m_open;
        int m_next = 0;
    };

    // Member order matters: the controller takes session and windows, and host and av take the
    // engine, so those come first. The model is last and is therefore destroyed before the objects
    // it points to.
    struct Side
    {
        Side(CallHarness &h, const QString &uid)
            : uid(uid), session(h.relay, uid), windows(h, *this), controller(session, windows, h.clock),
              host(engine, uid), av(&engine, h.clock)
        {
        }
        QString uid;
        FakeCallPort session;
        WindowHost windows;
        CallController controller;
        Engine engine{QStringLiteral("call")};
        FakeLavHost host;
        LumivorAv av;
        std::unique_ptr<CallWindowModel> model;
        QString windowId;
        bool windowClosed = false;
        bool tokenFails = false;
        // Adds up over all windows of the side; createWindow() does not reset it.
        int closeAttempts = 0;

        // Valid only after the first window was opened; a new window replaces the model, so do not
        // keep the reference.
        CallWindowModel &m() { return *model; }
    };

    // The clock, relay and bus stand before the sides, which use them while being constructed and
    // must be destroyed first.
    ManualCallClock clock;
    LoopbackRelay relay;
    FakeRtcBus bus;
    // Another LiveKit backend and server address than the bus (empty: the bus).
    RtcRoomFactory rooms;
    // Read when a token is asked for, whereas rooms is read when a window opens and must be set
    // before ring().
    QString liveKitUrl;
    Side a{*this, QStringLiteral("1001")};
    Side b{*this, QStringLiteral("2002")};

    CallHarness()
    {
        relay.controllers.insert(a.uid, &a.controller);
        relay.controllers.insert(b.uid, &b.controller);
        // Each record sent now counts twice, once for the sender and once for the peer.
        relay.deliverRecords = true;
        a.host.peer = &b.host;
        b.host.peer = &a.host;
        // Only b needs a friend entry: a passes the name "Bob" to startCall() itself.
        b.session.friends.insert(a.uid, QStringLiteral("Alice"));
    }

    void settle() { clock.advance(0); }
    // A rings B with a call of `voipType`; both windows are up afterwards.
    bool ring(int voipType = 0)
    {
        if (!QCoro::waitFor(a.controller.startCall(QStringLiteral("Bob"), b.uid, voipType)))
            return false;
        // Delivers the invite, without which b has no window yet.
        settle();
        return a.model && b.model && b.controller.phase() == CallPhase::Incoming;
    }
    CallTokenSource tokens(Side &side)
    {
        return [this, &side](QString, QString peerUid, QString ownUid, bool) -> QCoro::Task<std::optional<CallToken>> {
            // Checked at each request, so a test can switch it while the window is open.
            if (side.tokenFails)
                co_return std::nullopt;
            CallToken token;
            // Issued by the bus even when liveKitUrl names another address.
            token.token = bus.issueToken(buildCallRoomName(ownUid, peerUid), ownUid);
            token.wsUrl = liveKitUrl.isEmpty() ? bus.url() : liveKitUrl;
            co_return token;
        };
    }
    CallWindowModel::Deps deps(Side &side)
    {
        CallWindowModel::Deps d;
        d.clock = &clock;
        d.engine = &side.av;
        d.rooms = rooms ? rooms : bus.factory();
        d.callToken = tokens(side);
        d.user = CallUser{side.uid, side.uid == a.uid ? QStringLiteral("Alice") : QStringLiteral("Bob"), "tok"};
        d.mediaHost = QStringLiteral("127.0.0.1");
        Side *s = &side;
        d.closeSelf = [s]() -> QCoro::Task<bool> {
            ++s->closeAttempts;
            // Set before closeWindow(), whose signal may make the controller react at once.
            s->windowClosed = true;
            s->windows.closeWindow(s->windowId);
            co_return true;
        };
        return d;
    }
};

inline QString CallHarness::WindowHost::createWindow(const QString &argumentsJson)
{
    const QString id = m_side.uid + QStringLiteral("-w") + QString::number(++m_next);
    // Listed and named before start(), so a model that closes itself while starting finds its id.
    // The first window of side a is "1001-w1".
    m_open.append(id);
    m_side.windowId = id;
    m_side.windowClosed = false;
    // Destroys the model of the side's previous window, if there was one.
    m_side.model = std::make_unique<CallWindowModel>(CallWindowArgs::fromJsonText(argumentsJson), m_h.deps(m_side));
    m_side.model->start();
    emit windowsChanged();
    return id;
}
