#pragma once

// A friend's profile as a dialog (showFriendProfileDialog): identity (avatar,
// name, id with copy, nickname line when a remark is set, bio), message /
// voice / video actions, a card with the id, the remark and the moments strip,
// a card with the mute switch and, once the relation is known, the two
// moments hide switches, and the delete button. Rebuilt on every change of
// the session or of its actions.
//
// Main thread.

#include "app/core/models/friend_entity.h"

#include <QWidget>

#include <functional>

class FriendProfileActions;
class ProfileChromeDialogFrame;
class ProfilePort;
class QVBoxLayout;

// The thumbnails row of the dialog: skeletons before the load, "No posts yet"
// when there are none, else up to the fitting count of 40 px pictures.
class FriendMomentsThumbStrip : public QWidget
{
    Q_OBJECT
public:
    explicit FriendMomentsThumbStrip(FriendProfileActions &actions, QWidget *parent = nullptr);
    // What the strip shows now: "skeleton", "empty" or "thumbs", and how many tiles.
    QString state() const { return m_state; }
    int tileCount() const { return m_tiles; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();
    // The width the row leaves for the strip (it sits at the row's right end).
    int availableWidth() const;

    FriendProfileActions &m_actions;
    QString m_state;
    int m_tiles = -1;
    int m_fit = -1;
    bool m_watching = false;
};

class FriendProfilePanel : public QWidget
{
    Q_OBJECT
public:
    FriendProfilePanel(ProfilePort &session, FriendEntity friendEntity,
                       std::function<void(const FriendEntity &)> onOpenChat, QWidget *parent = nullptr);

    FriendProfileActions &actions() const { return *m_actions; }

private:
    void rebuild();
    void buildIdentity(const FriendEntity &f);
    void buildActions(const FriendEntity &f);
    void buildRows(const FriendEntity &f);
    void buildSwitches();

    FriendProfileActions *m_actions;
    std::function<void(const FriendEntity &)> m_onOpenChat;
    QWidget *m_body = nullptr;
    QVBoxLayout *m_column = nullptr;
};

// The dialog: 400 wide and (window height × 0.74) clamped to 520..640 high.
ProfileChromeDialogFrame *showFriendProfileDialog(QWidget *context, ProfilePort &session,
                                                  const FriendEntity &friendEntity,
                                                  std::function<void(const FriendEntity &)> onOpenChat);
