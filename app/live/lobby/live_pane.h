#pragma once

// The Live tab: the meetings the user can see (voice rooms and video live
// rooms) as a grid of cards, filtered between public meetings and the user's
// own; create, instant meeting, join by number, refresh, delete one's own and
// enter a room. Entering hands the room page to the window's room host.
//
// Main thread.

#include "app/rtc/rtc_room.h"
#include "app/live/meeting/meeting_api.h"
#include "app/live/lobby/meeting_lobby_service.h"
#include "app/live/meeting/meeting_records.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class MeetingRoomHostController;
class QGridLayout;
class QLabel;
class QStackedWidget;
class QScrollArea;

// Who is signed in, and the friends who can be invited.
struct LivePaneUser
{
    QString id;
    QString nickname;
    std::function<QList<MeetingInvitee>()> friends;
    std::function<QString(const QString &uid)> avatarUrl;
};

class LivePane : public QWidget
{
    Q_OBJECT
public:
    // `loadNow` false: nothing is fetched until load() (screenshots).
    LivePane(LivePaneUser user, MeetingRoomHostController *host, RtcRoomFactory rooms, QWidget *parent = nullptr,
             QString apiBase = {}, bool loadNow = true);

    // The meetings the filter shows.
    static QList<MeetingSummary> visibleItems(const QList<MeetingSummary> &items, bool mine, const QString &myId);
    // Why a meeting cannot be entered now (a string key), or none.
    static std::optional<QString> enterRefusal(const MeetingSummary &meeting, const QString &myId, qint64 nowMs);
    // A typed meeting number with every run of whitespace removed.
    static QString normalizedMeetingId(const QString &typed);

    QCoro::Task<void> load();
    QCoro::Task<void> enterMeeting(MeetingSummary meeting);
    QCoro::Task<void> joinById(QString typed);
    // The meeting a typed number names, or none after saying why (no number,
    // network error, no such meeting).
    QCoro::Task<std::optional<MeetingSummary>> lookUpMeeting(QString typed);
    QCoro::Task<void> confirmDelete(MeetingSummary meeting);
    void showCreateDialog(const QString &initialName);
    void setMine(bool mine);
    // Shows `items` as if they had been loaded (screenshots; nothing is sent).
    void showItemsForDisplay(QList<MeetingSummary> items);

    const QList<MeetingSummary> &items() const { return m_items; }
    bool loading() const { return m_loading; }
    const std::optional<QString> &error() const { return m_error; }
    MeetingLobbyService &lobby() { return *m_lobby; }

signals:
    void loaded();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // As many columns of tiles of at most the cards' width as fit in `width`.
    static int columnsFor(int width);
    class QHBoxLayout *buildHeader();
    QWidget *buildMessagePage();
    QWidget *buildListPage();
    void rebuild();
    void showJoinDialog();

    LivePaneUser m_user;
    QPointer<MeetingRoomHostController> m_host;
    RtcRoomFactory m_rooms;
    QString m_apiBase;
    MeetingLobbyService *m_lobby;
    QList<MeetingSummary> m_items;
    bool m_loading = true;
    std::optional<QString> m_error;
    bool m_mine = false;
    quint64 m_generation = 0;
    int m_columns = 0; // of the grid on show

    QStackedWidget *m_body = nullptr;
    QLabel *m_message = nullptr;
    QWidget *m_filter = nullptr;
    class QAbstractButton *m_allTab = nullptr;
    class QAbstractButton *m_mineTab = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_grid = nullptr;
    QLabel *m_filterEmpty = nullptr;
};
