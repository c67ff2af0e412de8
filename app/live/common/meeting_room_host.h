#pragma once

// The one room (voice room or video live room) open over the main window's
// home shell. A room can be minimized: its page is hidden but stays alive
// (sockets, timers and audio keep running) and MinimizedMeetingPill stands in
// for it. Only one room is open at a time: open() refuses while a room is
// open or minimized.
//
// The page sets onHangup to its own leave action when it starts and calls
// close() when it leaves; the pill calls restore() and onHangup.
//
// Main thread. One per main window.

#include "app/ui/app_tap_area.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

class MeetingRoomHostController : public QObject
{
    Q_OBJECT
public:
    explicit MeetingRoomHostController(QObject *parent = nullptr);
    ~MeetingRoomHostController() override;

    QWidget *roomPage() const { return m_roomPage; }
    const QString &title() const { return m_title; }
    bool isVideo() const { return m_isVideo; }
    bool minimized() const { return m_minimized; }
    // The own microphone of the open voice room is off (or the user has none
    // on a seat): the pill shows a crossed-out microphone. Set by the page.
    bool micMuted() const { return m_micMuted; }
    void setMicMuted(bool muted);

    // The open page's leave action (set by the page).
    std::function<QCoro::Task<void>()> onHangup;

    // Takes `page` (the controller owns it until close()). False, with `page`
    // left to the caller, when a room is already open.
    bool open(QWidget *page, const QString &title, bool isVideo);
    void minimize();
    void restore();
    // Removes the page (deleted later) and the pill.
    void close();
    // Awaits onHangup when set.
    QCoro::Task<void> hangup();

signals:
    void changed();
    void micMutedChanged();

private:
    QPointer<QWidget> m_roomPage;
    QString m_title;
    bool m_isVideo = false;
    bool m_minimized = false;
    bool m_micMuted = false;
};

// The capsule that stands in for a minimized room: an icon of the room kind,
// the title over a breathing dot and "room.meetingLive", and a round hang-up
// button. A click on the capsule restores the room.
class MinimizedMeetingPill : public AppTapArea
{
    Q_OBJECT
public:
    explicit MinimizedMeetingPill(MeetingRoomHostController *host, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    // The room kind's icon: a camera, or a microphone (crossed out while muted).
    QString iconName() const;

protected:
    void paintContent(QPainter &p) override;

private:
    QCoro::Task<void> runHangup();

    QPointer<MeetingRoomHostController> m_host;
    class QLabel *m_title = nullptr;
    class QLabel *m_status = nullptr;
    class AppIconButton *m_hangup = nullptr;
};
