/*
 * Simulates a call server inside one process: the bus holds the list of joined members, and the
 * room objects read and change it through their pointer to the bus. A room connects with an issued
 * token, which adds its member; switching a device then edits that member's publications and tells
 * the others in the same room. What other rooms see of joins, leaves and tracks is queued on the
 * event loop, while a room's own state changes and the scripted drops, reconnections and pictures
 * are signalled within the call.
 */
#include "fakes/rtc/fake_rtc_room.h"

#include <QCoroTimer>
#include <QPainter>
#include <QTimer>
#include <QUuid>

#include <chrono>

namespace {

// The picture a freshly enabled fake camera shows: a colour of the identity with its name.
QImage testPicture(const QString &identity)
{
    QImage image(640, 480, QImage::Format_RGB32);
    const uint hue = qHash(identity) % 360;
    image.fill(QColor::fromHsv(int(hue), 160, 200));
    QPainter p(&image);
    p.setPen(Qt::white);
    QFont font = p.font();
    font.setPixelSize(48);
    p.setFont(font);
    p.drawText(image.rect(), Qt::AlignCenter, identity);
    return image;
}

} // namespace

// --- bus ------------------------------------------------------------------------------------

FakeRtcBus::FakeRtcBus(QString url, QObject *parent) : QObject(parent), m_url(std::move(url)) {}

FakeRtcBus::~FakeRtcBus() = default;

QString FakeRtcBus::issueToken(const QString &room, const QString &identity, const QString &name)
{
    // Tokens stay valid after use, and one identity may hold several.
    const QString token = QStringLiteral("fake.") + QUuid::createUuid().toString(QUuid::Id128);
    m_tokens.insert(token, Grant{room, identity, name.isEmpty() ? identity : name});
    return token;
}

std::unique_ptr<RtcRoom> FakeRtcBus::makeRoom(const RtcRoomOptions &options)
{
    ++m_roomsMade;
    m_lastOptions = options;
    return std::make_unique<FakeRtcRoom>(this, options);
}

RtcRoomFactory FakeRtcBus::factory()
{
    // The factory may outlive the bus; the guarded pointer then makes it return null instead of
    // calling into a destroyed object.
    QPointer<FakeRtcBus> self(this);
    return [self](const RtcRoomOptions &options) -> std::unique_ptr<RtcRoom> {
        if (!self)
            return nullptr;
        return self->makeRoom(options);
    };
}

void FakeRtcBus::failConnects(int times, const QString &error)
{
    // A new call replaces what was left of an earlier count. A connect with a wrong URL or token
    // fails before this count is looked at and does not use it up.
    m_failConnects = times;
    m_failConnectError = error;
}

void FakeRtcBus::setConnectError(const QString &identity, const QString &error)
{
    if (error.isEmpty())
        m_connectErrors.remove(identity);
    else
        m_connectErrors.insert(identity, error);
}

void FakeRtcBus::setDeviceError(const QString &identity, const QString &error)
{
    if (error.isEmpty())
        m_deviceErrors.remove(identity);
    else
        m_deviceErrors.insert(identity, error);
}

FakeRtcBus::Member *FakeRtcBus::member(const QString &identity)
{
    // The result points into m_members, so it holds only until the next join or leave; callers
    // that go on after one copy what they need first.
    for (Member &m : m_members)
        if (m.identity == identity)
            return &m;
    return nullptr;
}

const FakeRtcBus::Member *FakeRtcBus::member(const QString &identity) const
{
    for (const Member &m : m_members)
        if (m.identity == identity)
            return &m;
    return nullptr;
}

QList<FakeRtcBus::Member *> FakeRtcBus::othersIn(const QString &roomName, const QString &identity)
{
    QList<Member *> out;
    for (Member &m : m_members)
        if (m.roomName == roomName && m.identity != identity)
            out.append(&m);
    return out;
}

void FakeRtcBus::later(QObject *context, std::function<void()> task)
{
    // The task is discarded if the context is destroyed before it runs. Tasks capture copies,
    // since Member pointers may be stale by then.
    QTimer::singleShot(0, context, std::move(task));
}

QString FakeRtcBus::trackIdOf(const QString &identity, RtcTrackSource source)
{
    // The id depends on nothing but identity and source, so a picture or traffic set before the
    // track is published, or before a rejoin, is found again afterwards.
    return QStringLiteral("TR_%1_%2").arg(identity, rtcTrackSourceName(source));
}

RtcPublication FakeRtcBus::remoteView(const RtcPublication &own)
{
    RtcPublication p = own;
    p.subscribed = true;
    p.subscriptionAllowed = true;
    return p;
}

void FakeRtcBus::join(FakeRtcRoom *room, const Grant &grant)
{
    leave(grant.identity); // one connection per identity, as the server enforces
    Member m;
    m.room = room;
    m.roomName = grant.room;
    m.identity = grant.identity;
    m.name = grant.name;
    // Participants and tracks share one counter: the first joiner of a bus is PA_1 and, if nobody
    // joins in between, its first track is TS_2.
    m.sid = QStringLiteral("PA_%1").arg(m_nextSid++);
    m_members.append(m);
    for (Member *other : othersIn(grant.room, grant.identity)) {
        const QPointer<FakeRtcRoom> target = other->room;
        const QString who = grant.identity;
        later(target, [target, who] {
            if (target)
                emit target->participantConnected(who);
        });
        // The joiner subscribes to what the others already publish.
        for (const RtcPublication &pub : other->publications) {
            const QPointer<FakeRtcRoom> joiner(room);
            const QString owner = other->identity;
            const RtcPublication seen = remoteView(pub);
            later(joiner, [joiner, owner, seen] {
                if (joiner)
                    emit joiner->trackSubscribed(owner, seen);
            });
        }
    }
}

void FakeRtcBus::leave(const QString &identity)
{
    const Member *m = member(identity);
    if (!m)
        return;
    // The copy is needed because removing the entry invalidates m, and the others must still be
    // told of its tracks.
    const Member gone = *m;
    m_members.removeIf([&](const Member &x) { return x.identity == identity; });
    for (Member *other : othersIn(gone.roomName, identity)) {
        const QPointer<FakeRtcRoom> target = other->room;
        const QList<RtcPublication> pubs = gone.publications;
        later(target, [target, identity, pubs] {
            if (!target)
                return;
            for (const RtcPublication &pub : pubs)
                emit target->trackUnsubscribed(identity, remoteView(pub));
            emit target->participantDisconnected(identity);
        });
    }
}

// Announces a fresh track as trackSubscribed; for a known one the muted flag in the copy decides
// between trackMuted and trackUnmuted. The publisher's own room is not told here: setDevice() does
// that.
void FakeRtcBus::publish(const QString &identity, const RtcPublication &publication, bool fresh)
{
    Member *m = member(identity);
    if (!m)
        return;
    for (Member *other : othersIn(m->roomName, identity)) {
        const QPointer<FakeRtcRoom> target = other->room;
        const RtcPublication seen = remoteView(publication);
        later(target, [target, identity, seen, fresh] {
            if (!target)
                return;
            if (fresh)
                emit target->trackSubscribed(identity, seen);
            else if (seen.muted)
                emit target->trackMuted(identity, seen);
            else
                emit target->trackUnmuted(identity, seen);
        });
    }
}

// Takes the member out first, which queues the news for the others, then signals the dropped room
// directly. The room pointer is copied beforehand because leave() removes the entry m points to.
void FakeRtcBus::drop(const QString &identity, const QString &reason)
{
    Member *m = member(identity);
    if (!m)
        return;
    const QPointer<FakeRtcRoom> room = m->room;
    leave(identity);
    if (room) {
        room->setState(RtcConnectionState::Disconnected);
        emit room->disconnected(reason);
    }
}

// Membership is untouched, so the others in the room notice nothing and the participant lists stay
// the same.
void FakeRtcBus::startReconnecting(const QString &identity)
{
    if (Member *m = member(identity); m && m->room) {
        m->room->setState(RtcConnectionState::Reconnecting);
        emit m->room->reconnecting();
    }
}

void FakeRtcBus::finishReconnecting(const QString &identity)
{
    if (Member *m = member(identity); m && m->room) {
        m->room->setState(RtcConnectionState::Connected);
        emit m->room->reconnected();
    }
}

void FakeRtcBus::pushFrame(const QString &identity, const QImage &picture)
{
    const QString track = trackIdOf(identity, RtcTrackSource::Camera);
    // Stored before the signal, so a slot that calls latestFrame() gets the new picture. For an
    // identity that has not joined, the picture is kept and nobody is signalled.
    m_frames.insert(track, picture);
    for (const Member &m : m_members) {
        const Member *owner = member(identity);
        if (m.room && owner && m.roomName == owner->roomName)
            emit m.room->frameAvailable(track);
    }
}

void FakeRtcBus::setActiveSpeakers(const QString &room, const QStringList &identities)
{
    for (const Member &m : m_members)
        if (m.room && m.roomName == room)
            emit m.room->activeSpeakersChanged(identities);
}

void FakeRtcBus::addTraffic(const QString &identity, RtcTrackSource source, qint64 bytes)
{
    // One counter serves both directions: after 100 and then 50 bytes on a published track, the
    // owner's stats show 150 sent and the other rooms' show 150 received.
    m_traffic[trackIdOf(identity, source)] += bytes;
}

QStringList FakeRtcBus::members(const QString &room) const
{
    QStringList out;
    for (const Member &m : m_members)
        if (m.roomName == room)
            out.append(m.identity);
    return out;
}

QStringList FakeRtcBus::rooms() const
{
    QStringList out;
    for (const Member &m : m_members)
        if (!out.contains(m.roomName))
            out.append(m.roomName);
    return out;
}

// --- room -----------------------------------------------------------------------------------

FakeRtcRoom::FakeRtcRoom(FakeRtcBus *bus, RtcRoomOptions options) : m_bus(bus), m_options(std::move(options)) {}

FakeRtcRoom::~FakeRtcRoom()
{
    // If the same identity has since joined through another room object, the entry belongs to that
    // one and must stay.
    if (m_bus && !m_identity.isEmpty()) {
        const FakeRtcBus::Member *m = m_bus->member(m_identity);
        if (m && m->room == this)
            m_bus->leave(m_identity);
    }
}

void FakeRtcRoom::setState(RtcConnectionState state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit connectionStateChanged(state);
}

QCoro::Task<RtcResult> FakeRtcRoom::prepareConnection(QString url, QString token)
{
    // Checks just that both are given; state and m_used stay untouched, so connect() can follow.
    if (url.isEmpty() || token.isEmpty())
        co_return RtcResult::failure(QStringLiteral("missing url or token"));
    co_return RtcResult::success();
}

// Makes the one attempt a room object is allowed, checking URL, token, counted failures and the
// identity's error in that order before joining. With failConnects(2) and good tokens, two
// connects fail and the third goes on to the identity check.
QCoro::Task<RtcResult> FakeRtcRoom::connect(QString url, QString token)
{
    QPointer<FakeRtcRoom> guard(this);
    if (!m_bus)
        co_return RtcResult::failure(QStringLiteral("no server"));
    if (m_used || m_state != RtcConnectionState::Disconnected)
        co_return RtcResult::failure(QStringLiteral("room already used"));
    m_used = true;
    ++m_bus->m_connectAttempts;
    setState(RtcConnectionState::Connecting);
    co_await QCoro::sleepFor(std::chrono::milliseconds(m_bus ? m_bus->m_connectDelayMs : 0));
    // The owner may have destroyed the room during the wait, so none of its members may be touched
    // before this check.
    if (!guard)
        co_return RtcResult::failure(QStringLiteral("room gone"));
    auto fail = [this](const QString &text) {
        setState(RtcConnectionState::Disconnected);
        return RtcResult::failure(text);
    };
    if (!m_bus)
        co_return fail(QStringLiteral("no server"));
    // A disconnect() during the wait has already set Disconnected, and this keeps the attempt from
    // joining after all.
    if (m_state != RtcConnectionState::Connecting)
        co_return fail(QStringLiteral("connection cancelled"));
    if (url != m_bus->m_url)
        co_return fail(QStringLiteral("could not establish signal connection: %1").arg(url));
    const auto grant = m_bus->m_tokens.constFind(token);
    if (grant == m_bus->m_tokens.constEnd())
        co_return fail(QStringLiteral("invalid token"));
    if (m_bus->m_failConnects > 0) {
        --m_bus->m_failConnects;
        co_return fail(m_bus->m_failConnectError);
    }
    if (const QString error = m_bus->m_connectErrors.value(grant->identity); !error.isEmpty())
        co_return fail(error);
    // The identity is set on success only, so an empty one means that this room has never joined.
    // Events queued by join() run after the state below is set.
    m_identity = grant->identity;
    m_bus->join(this, *grant);
    setState(RtcConnectionState::Connected);
    co_return RtcResult::success();
}

QCoro::Task<void> FakeRtcRoom::disconnect()
{
    if (m_bus && !m_identity.isEmpty()) {
        const FakeRtcBus::Member *m = m_bus->member(m_identity);
        if (m && m->room == this)
            m_bus->leave(m_identity);
    }
    // Read before the state changes, so that a repeated call, or one on a room that never
    // connected, emits no disconnected. A call during the connect wait does emit it.
    const bool wasUp = m_state != RtcConnectionState::Disconnected;
    setState(RtcConnectionState::Disconnected);
    if (wasUp)
        emit disconnected(QStringLiteral("client initiated"));
    co_return;
}

// Switching off means muting: a publication, once made, stays listed with its sid, and switching
// on again unmutes it. The others hear of it through the bus later, the own room within this call.
QCoro::Task<RtcResult> FakeRtcRoom::setDevice(RtcTrackSource source, bool on)
{
    if (!m_bus || m_state == RtcConnectionState::Disconnected || m_identity.isEmpty())
        co_return RtcResult::failure(QStringLiteral("not connected"));
    if (const QString error = m_bus->m_deviceErrors.value(m_identity); !error.isEmpty())
        co_return RtcResult::failure(error);
    FakeRtcBus::Member *m = m_bus->member(m_identity);
    if (!m)
        co_return RtcResult::failure(QStringLiteral("not connected"));
    const QString track = FakeRtcBus::trackIdOf(m_identity, source);
    for (RtcPublication &pub : m->publications) {
        if (pub.source != source)
            continue;
        // Muted is the opposite of on: with on true and muted false nothing changes, so no signal
        // goes out.
        if (pub.muted == !on)
            co_return RtcResult::success();
        pub.muted = !on;
        // A copy, because a slot run by the signals below could change the list that pub refers
        // to.
        const RtcPublication changed = pub;
        m_bus->publish(m_identity, changed, false);
        emit changed.muted ? trackMuted(m_identity, changed) : trackUnmuted(m_identity, changed);
        co_return RtcResult::success();
    }
    if (!on)
        co_return RtcResult::success(); // nothing published yet: nothing to switch off
    RtcPublication pub;
    pub.sid = QStringLiteral("TS_%1").arg(m_bus->m_nextSid++);
    pub.kind = source == RtcTrackSource::Camera || source == RtcTrackSource::ScreenShare ? RtcTrackKind::Video
                                                                                       : RtcTrackKind::Audio;
    pub.source = source;
    pub.subscribed = true;
    pub.trackId = track;
    m->publications.append(pub);
    // A picture pushed earlier takes precedence over the test picture.
    if (source == RtcTrackSource::Camera && !m_bus->m_frames.contains(track))
        m_bus->m_frames.insert(track, testPicture(m_identity));
    m_bus->publish(m_identity, pub, true);
    emit localTrackPublished(pub);
    co_return RtcResult::success();
}

QCoro::Task<RtcResult> FakeRtcRoom::setMicrophoneEnabled(bool on)
{
    co_return co_await setDevice(RtcTrackSource::Microphone, on);
}

QCoro::Task<RtcResult> FakeRtcRoom::setCameraEnabled(bool on)
{
    co_return co_await setDevice(RtcTrackSource::Camera, on);
}

RtcParticipant FakeRtcRoom::localParticipant() const
{
    RtcParticipant p;
    p.identity = m_identity;
    if (!m_bus || m_identity.isEmpty())
        return p;
    // After a drop, or when another room object took over the identity, just the identity is
    // filled in.
    if (const FakeRtcBus::Member *m = m_bus->member(m_identity); m && m->room == this) {
        p.sid = m->sid;
        p.name = m->name;
        p.publications = m->publications;
    }
    return p;
}

QList<RtcParticipant> FakeRtcRoom::remoteParticipants() const
{
    QList<RtcParticipant> out;
    if (!m_bus || m_identity.isEmpty() || m_state == RtcConnectionState::Disconnected)
        return out;
    const FakeRtcBus::Member *self = m_bus->member(m_identity);
    if (!self || self->room != this)
        return out;
    for (const FakeRtcBus::Member &m : m_bus->m_members) {
        if (m.roomName != self->roomName || m.identity == m_identity)
            continue;
        RtcParticipant p;
        p.identity = m.identity;
        p.sid = m.sid;
        p.name = m.name;
        for (const RtcPublication &pub : m.publications)
            p.publications.append(FakeRtcBus::remoteView(pub));
        out.append(p);
    }
    return out;
}

QCoro::Task<QList<RtcTrackStats>> FakeRtcRoom::stats()
{
    QList<RtcTrackStats> out;
    if (!m_bus)
        co_return out;
    // Own tracks fill bytesSent and remote ones bytesReceived from the same counter; a track
    // without traffic counts 0.
    for (const RtcPublication &pub : localParticipant().publications) {
        RtcTrackStats s;
        s.trackId = pub.trackId;
        s.kind = pub.kind;
        s.source = pub.source;
        s.local = true;
        s.subscribed = true;
        s.bytesSent = m_bus->m_traffic.value(pub.trackId);
        out.append(s);
    }
    for (const RtcParticipant &p : remoteParticipants()) {
        for (const RtcPublication &pub : p.publications) {
            RtcTrackStats s;
            s.trackId = pub.trackId;
            s.kind = pub.kind;
            s.source = pub.source;
            s.subscribed = pub.subscribed;
            s.bytesReceived = m_bus->m_traffic.value(pub.trackId);
            out.append(s);
        }
    }
    co_return out;
}

QImage FakeRtcRoom::latestFrame(const QString &trackId) const
{
    // An unknown track gives a null image. Room and subscription are not looked at: any track of
    // the bus can be read.
    return m_bus ? m_bus->m_frames.value(trackId) : QImage();
}
