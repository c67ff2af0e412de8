#pragma once

// The friend requests the user received (newest first) with accept and
// decline, shown in a 400 × 520 dialog by showFriendRequestsDialog. Opening
// it marks the newest request as seen; the "new" dots keep the watermark as it
// was before this opening. Accepting reloads the roster; there is no busy
// guard (both buttons stay active while a command is under way).
//
// Main thread.

#include "app/im/api/api_records.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

class ProfileChromeDialogFrame;
class FriendService;
class ProfilePort;
class QStackedWidget;
class QVBoxLayout;

class FriendRequestsPanel : public QWidget
{
    Q_OBJECT
public:
    explicit FriendRequestsPanel(ProfilePort &session, QWidget *parent = nullptr);

    const QList<FriendRequestEntity> &requests() const { return m_requests; }
    bool loading() const { return m_loading; }
    qint64 seenWatermark() const { return m_seenWatermark; }
    bool isNew(const FriendRequestEntity &request) const { return request.time > m_seenWatermark; }
    // "loading", "empty" or "list".
    QString state() const;

    // "yyyy-MM-dd HH:mm" in local time; "" for 0 or less.
    static QString formatTime(qint64 ms);

    // Tools (uishots): shows these requests (or the loading state); the
    // service's answer is ignored.
    void setFixture(QList<FriendRequestEntity> requests, qint64 seenWatermark, bool loading = false);

    QCoro::Task<void> load();
    QCoro::Task<void> process(FriendRequestEntity request, bool agree);

signals:
    // The load finished (tests).
    void loaded();

private:
    void rebuild();
    QWidget *buildTile(const FriendRequestEntity &r, const QString &token);
    QWidget *buildAvatar(const FriendRequestEntity &r, const QString &token);
    QLayout *buildTexts(const FriendRequestEntity &r);
    QLayout *buildSide(const FriendRequestEntity &r);

    QPointer<ProfilePort> m_session;
    FriendService *m_friends;
    QList<FriendRequestEntity> m_requests;
    bool m_loading = true;
    qint64 m_seenWatermark = 0;
    bool m_fixture = false;
    QStackedWidget *m_stack = nullptr;
    QVBoxLayout *m_list = nullptr;
};

ProfileChromeDialogFrame *showFriendRequestsDialog(QWidget *context, ProfilePort &session);
