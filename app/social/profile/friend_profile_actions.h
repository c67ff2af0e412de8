#pragma once

// What the friend profile dialog and the contacts pane share: the friend's
// moments thumbnails and hide relations (read once at the start, failures
// swallowed), relation changes that move the switches only after the service
// accepted them, the mute switch, deleting the friend after a confirmation,
// the remark editor, calls, moments and the avatar preview through the
// profile hooks. One per shown profile, a child of its widget: results that
// arrive after the widget went away are dropped.
//
// Main thread.

#include "app/core/models/friend_entity.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class FriendService;
class ProfilePort;

// How many 40 px thumbnails with 4 px gaps fit in `width`: 0 below 40 (and for
// NaN), else floor((width + 4) / 44) clamped to 0..4.
int friendMomentsThumbFitCount(double width);

class FriendProfileActions : public QObject
{
    Q_OBJECT
public:
    static constexpr int kAlarmTypeFriend = 4;

    // `owner` shows the dialogs and snack bars; the actions live as its child.
    FriendProfileActions(ProfilePort &session, FriendEntity friendEntity, QWidget *owner);

    // The freshest copy: the roster's entry with the same uid, else the one given.
    FriendEntity friendEntity() const;
    // Remark not empty and not the nickname.
    static bool remarkIsSet(const FriendEntity &f);
    QString token() const;

    std::optional<bool> hideMyFromTarget() const { return m_hideMyFromTarget; }
    std::optional<bool> hideTargetFromMe() const { return m_hideTargetFromMe; }
    bool relationKnown() const { return m_hideMyFromTarget && m_hideTargetFromMe; }
    bool relationSaving() const { return m_relationSaving; }
    bool deleting() const { return m_deleting; }
    const QStringList &momentThumbs() const { return m_momentThumbs; }
    bool thumbsLoaded() const { return m_thumbsLoaded; }
    ProfilePort *session() const { return m_session; }
    FriendService &friends() const { return *m_friends; }

    // Both loads, without waiting for either.
    void start();
    QCoro::Task<void> loadMomentThumbs();
    QCoro::Task<void> loadRelation();
    // `mine`: "hide my moments from them", else "hide theirs from me".
    QCoro::Task<void> updateRelation(bool mine, bool value);
    bool isMuted() const;
    QCoro::Task<void> setMuted(bool muted);
    // Confirms, deletes, reloads the roster, closes the profile dialog it sits
    // in, then calls `onDeleted`.
    QCoro::Task<void> deleteFriend(std::function<void()> onDeleted = {});
    // The remark editor; the roster is reloaded after a save.
    QCoro::Task<void> editRemark();

    // Tools (uishots): shows these thumbnails and relation as loaded; the
    // service's answers are ignored from then on.
    void setFixture(QStringList thumbs, std::optional<bool> hideMyFromTarget, std::optional<bool> hideTargetFromMe);

    void copyUid();
    void openMoments();
    void startCall(bool video);
    void showAvatarPreview();

signals:
    // Any state above changed, or the session did.
    void changed();

private:
    QPointer<ProfilePort> m_session;
    FriendService *m_friends;
    QPointer<QWidget> m_owner;
    FriendEntity m_friend;
    FriendEntity m_shown;
    bool m_shownMuted = false;
    std::optional<bool> m_hideMyFromTarget;
    std::optional<bool> m_hideTargetFromMe;
    bool m_relationSaving = false;
    bool m_deleting = false;
    QStringList m_momentThumbs;
    bool m_thumbsLoaded = false;
    bool m_fixture = false;
};
