#pragma once

// The member grid of the group info panel: one cell per loaded member
// (avatar, display name, "Owner" under the owner's name, a red minus badge on
// removable members in remove mode), then the "Invite" cell and, for
// managers, the cell that enters or leaves remove mode, laid out by
// GroupRules::gridLayout() for the width; below, "See more members" while
// fewer members are loaded than the total. While the first page loads it
// shows a progress ring, with no members "No member info".
//
// Main thread.

#include "app/im/api/api_records.h"
#include "app/social/groups/group_rules.h"

#include <QHash>
#include <QList>
#include <QWidget>

#include <functional>

class AppButton;

class GroupMembersBlock : public QWidget
{
    Q_OBJECT
public:
    struct Input
    {
        bool loadingMembers = true;
        QList<GroupMemberInfo> members;
        QString myUid;
        QString token;
        bool editMode = false;
        GroupRules::Roles roles;
        QString ownerUid;
        bool loadingMore = false;
        int total = -1;
        // The name each member goes by, by uid (GroupRules::shownName()); a
        // member without one shows GroupRules::displayName().
        QHash<QString, QString> names;
    };
    struct Callbacks
    {
        std::function<void()> invite;
        std::function<void()> toggleEditMode;
        std::function<void(const GroupMemberInfo &)> remove;
        std::function<void()> loadMore;
    };

    GroupMembersBlock(Input input, Callbacks callbacks, QWidget *parent = nullptr);

    // The member cells in list order, the action cells, the more button (null when hidden).
    QList<QWidget *> memberCells() const { return m_memberCells; }
    QList<QWidget *> actionCells() const { return m_actionCells; }
    AppButton *moreButton() const { return m_more; }
    GroupRules::GridLayout layoutNow() const { return GroupRules::gridLayout(width()); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void place(int width);
    int gridHeight(int width) const;

    Input m_input;
    Callbacks m_callbacks;
    QList<QWidget *> m_memberCells;
    QList<QWidget *> m_actionCells;
    AppButton *m_more = nullptr;
    QWidget *m_status = nullptr; // progress ring or "No member info"
};
