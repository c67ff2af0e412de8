/*
 * Runs one visit to a room: socket events, connection changes and a poll timer all end in
 * refreshDue(), and the owner answers by fetching a snapshot and applying it. The socket's state
 * picks the poll interval, and gift events are passed on at once instead of waiting for a refresh.
 * Two flags steer shutdown: leaving stops new polling and event refreshes, disposed also silences
 * the socket callbacks and makes resumed coroutines give up.
 */
#include "app/live/room/room_visit.h"

#include "app/core/json/json.h"
#include "app/core/l10n/app_strings.h"
#include "app/live/meeting/meeting_api.h"
#include "app/live/room/voice_room_ws_service.h"
#include "platform/log.h"

RoomVisit::RoomVisit(MeetingSummary meeting, QString userId, QString nickname, QString avatarUrl, QString apiBase,
                         QString wsLogTag, QObject *parent)
    : QObject(parent)
    , m_meeting(std::move(meeting))
    , m_userId(std::move(userId))
    , m_nickname(std::move(nickname))
    , m_avatar(std::move(avatarUrl))
    , m_wsTag(std::move(wsLogTag))
    , m_api(std::make_unique<MeetingApi>(apiBase))
{
    // Single shot, so a burst of events ends in one refresh; the poll timer keeps repeating.
    m_refreshDebounce.setSingleShot(true);
    connect(&m_refreshDebounce, &QTimer::timeout, this, &RoomVisit::refreshDue);
    connect(&m_pollTimer, &QTimer::timeout, this, &RoomVisit::refreshDue);
}

RoomVisit::~RoomVisit()
{
    dispose();
}

// --- the snapshot ----------------------------------------------------------------------

void RoomVisit::setSnapshot(std::optional<VoiceRoomSnapshot> snapshot, std::optional<int> seenMessages)
{
    m_snapshot = std::move(snapshot);
    if (seenMessages)
        m_seenMessages = *seenMessages;
}

void RoomVisit::applySnapshot(VoiceRoomSnapshot next)
{
    const int count = int(next.messages.size());
    const int previous = m_seenMessages;
    // The seen count and the snapshot are both updated before any signal, so a slot reads the new
    // state. From 12 seen to 15 messages chatGrew() follows; from 15 to 10 it does not, and 10
    // becomes the new base.
    m_seenMessages = count;
    m_snapshot = std::move(next);
    emit changed();
    if (count > previous)
        emit chatGrew();
}

QCoro::Task<std::optional<VoiceRoomSnapshot>> RoomVisit::fetchSnapshot()
{
    QPointer<RoomVisit> self(this);
    const auto fetched = co_await m_api->getVoiceRoomSnapshot(m_meeting.id, m_userId);
    // The visit may be deleted during the wait, so self is tested before alive(), which reads a
    // member. The other coroutines here that use members after a wait follow the same order.
    if (!self || !alive() || !fetched.ok() || !fetched.value())
        co_return std::nullopt;
    co_return *fetched.value();
}

// --- the socket and polling ------------------------------------------------------------

VoiceRoomRealtimeService *RoomVisit::socket() const
{
    return m_ws;
}

void RoomVisit::startPolling()
{
    if (m_leaving || !alive())
        return;
    // Starting a running timer restarts it with the new interval: by default 6000 ms with the
    // socket up and 4000 ms without, which also applies before the first connection.
    m_pollTimer.start(m_wsConnected ? timing.pollConnectedMs : timing.pollDisconnectedMs);
}

void RoomVisit::stopPolling()
{
    m_pollTimer.stop();
    m_refreshDebounce.stop();
}

void RoomVisit::releaseSocket()
{
    if (!m_ws)
        return;
    // The callbacks are cleared before closing, so a socket being replaced or dropped cannot
    // report its own closing to this visit.
    m_ws->onConnectionChanged = nullptr;
    m_ws->onEvent = nullptr;
    m_ws->close();
    m_ws->deleteLater();
}

void RoomVisit::connectSocket()
{
    releaseSocket();
    auto *ws = new VoiceRoomRealtimeService(m_api->baseUrl(), m_meeting.id, m_userId, this);
    ws->onEvent = [this](const VoiceRoomRealtimeEvent &e) { onWsEvent(e.event, e.payload.get()); };
    ws->onConnectionChanged = [this](bool connected) {
        if (!alive())
            return;
        // The state is recorded even while leaving, but only a visit that is staying adjusts its
        // polling.
        m_wsConnected = connected;
        if (m_leaving)
            return;
        startPolling();
        // Events may have been missed while the socket was down, so a new connection asks for a
        // snapshot without waiting for the next poll.
        if (connected)
            emit refreshDue();
    };
    m_ws = ws;
    ws->connectSocket();
}

void RoomVisit::onWsEvent(const QString &event, const Json *payload)
{
    if (!alive())
        return;
    qv::log::debugLine(qv::log::live(), m_wsTag, QStringLiteral("event=") + event);
    // Reported before the leaving check, so a gift that arrives during leaving still reaches the
    // listeners.
    if (const auto gift = DesktopGiftEvent::fromRoomEvent(m_wsTag, event, payload))
        emit giftEvent(*gift);
    if (m_leaving)
        return;
    // Each event restarts the wait: with 120 ms, events at 0, 50 and 100 ms give one refresh at
    // about 220 ms.
    m_refreshDebounce.start(timing.refreshDebounceMs);
}

void RoomVisit::beginLeaving()
{
    // Set before the socket closes, because its callbacks stay attached here and a connection
    // change would otherwise restart polling.
    m_leaving = true;
    m_refreshDebounce.stop();
    if (m_ws)
        m_ws->close();
}

void RoomVisit::dispose()
{
    // Makes a second call harmless, as the destructor calls this again after an explicit dispose.
    if (m_disposed)
        return;
    m_disposed = true;
    m_leaving = true;
    stopPolling();
    releaseSocket();
}

// --- gifts and chat ----------------------------------------------------------------------

std::optional<DesktopCatalogGift> RoomVisit::resolveCatalogGift(const QString &giftId) const
{
    for (const DesktopCatalogGift &g : m_giftCatalog) {
        if (g.id == giftId)
            return g;
    }
    return std::nullopt;
}

QCoro::Task<void> RoomVisit::loadGiftCatalog()
{
    QPointer<RoomVisit> self(this);
    const std::optional<VoiceRoomGiftCatalogPayload> catalog = co_await fetchGiftCatalog();
    // When nothing was fetched the catalogue already held is kept and no signal is sent.
    if (!self || !alive() || !catalog)
        co_return;
    m_giftCatalog = catalog->gifts;
    emit giftCatalogChanged();
}

QCoro::Task<std::optional<VoiceRoomGiftCatalogPayload>> RoomVisit::fetchGiftCatalog()
{
    QPointer<RoomVisit> self(this);
    const auto payload = co_await m_api->fetchVoiceRoomGiftCatalog();
    if (!self || !alive())
        co_return std::nullopt;
    // An empty catalogue counts as unavailable and falls through to the price list.
    if (payload && !payload->gifts.isEmpty())
        co_return payload;
    const auto prices = co_await m_api->fetchVoiceRoomGiftPrices();
    if (!self || !alive() || !prices || prices->isEmpty())
        co_return std::nullopt;
    co_return VoiceRoomGiftCatalogPayload{desktopCatalogFromPrices(*prices), {}};
}

QCoro::Task<VoiceRoomGiftSendResult> RoomVisit::sendGift(QString giftId, QString giftName, QString receiverId)
{
    // No member is used after this wait, so the answer is returned without a check that the visit
    // still exists.
    co_return co_await m_api->sendVoiceRoomGift(m_meeting.id, m_userId, m_nickname, m_avatar, giftId, giftName,
                                                receiverId);
}

bool RoomVisit::mayOpenGiftSheet()
{
    // Before the first snapshot the setting is unknown, and the sheet may open.
    if (m_snapshot && !m_snapshot->giftsEnabled) {
        emit toast(AppStrings::s(QStringLiteral("live.giftsDisabled")));
        return false;
    }
    return true;
}

QCoro::Task<bool> RoomVisit::sendChat(QString text, bool asHost)
{
    text = text.trimmed();
    // One message at a time: a second call during a send returns false without a toast.
    if (text.isEmpty() || m_sendingChat)
        co_return false;
    if (m_snapshot && m_snapshot->chatMuted && !asHost) {
        emit toast(AppStrings::s(QStringLiteral("live.chatMuted")));
        co_return false;
    }
    QPointer<RoomVisit> self(this);
    // Set before the wait, and announced so that views can show the sending state; it is cleared
    // on success and on failure alike while the visit lives.
    m_sendingChat = true;
    emit changed();
    const bool ok = co_await m_api->sendVoiceRoomMessage(m_meeting.id, m_userId, m_nickname, m_avatar, text);
    if (!self || !alive())
        co_return false;
    m_sendingChat = false;
    emit changed();
    if (!ok) {
        emit toast(AppStrings::s(QStringLiteral("live.sendFailed")));
        co_return false;
    }
    co_return true;
}
