#pragma once

// A friend's profile as the right-hand pane of the contacts page: a drag
// strip, the header (avatar, name, nickname line, id, the "more" menu with
// remark, moments permissions and delete), the friend info (remark, phone),
// the moments strip, more info (bio, description, mute) and the quick actions
// (message, voice, video). Shares its actions with the dialog.
//
// Main thread.

#include "app/core/models/friend_entity.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class FriendProfileActions;
class ProfilePort;
class QVBoxLayout;

class FriendProfileDetail : public QWidget
{
    Q_OBJECT
public:
    FriendProfileDetail(ProfilePort &session, FriendEntity friendEntity,
                        std::function<void(const FriendEntity &)> onMessage, std::function<void()> onDeleted = {},
                        QWidget *parent = nullptr);

    FriendProfileActions &actions() const { return *m_actions; }

    // The more menu, opened at the pane's top right; answers the chosen value.
    QCoro::Task<void> showMoreMenu();
    QCoro::Task<void> showPrivacyDialog();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild();
    void sectionTitle(const QString &key, int gap);
    void buildHeader(const FriendEntity &f);
    void buildFriendInfo(const FriendEntity &f);
    void buildMoments();
    void buildMoreInfo(const FriendEntity &f);
    void buildQuickActions(const FriendEntity &f);

    FriendProfileActions *m_actions;
    std::function<void(const FriendEntity &)> m_onMessage;
    std::function<void()> m_onDeleted;
    QVBoxLayout *m_column = nullptr;
};
