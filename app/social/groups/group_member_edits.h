#pragma once

// The membership and profile edits of the group info panel: invite, remove,
// leave, the user's alias, the group's name and its announcement. Each sends
// one management request through the panel's service, reports the reply
// through the panel and reloads it after success; it lives as long as the
// panel.
//
// Main thread.

#include "app/im/api/api_records.h"

#include <QObject>

#include <qcoro/qcorotask.h>

class GroupInfoPanel;

class GroupMemberEdits : public QObject
{
    Q_OBJECT
public:
    explicit GroupMemberEdits(GroupInfoPanel &panel);

    QCoro::Task<void> inviteMembers();
    QCoro::Task<void> removeMember(GroupMemberInfo member);
    QCoro::Task<void> exitGroup();
    QCoro::Task<void> editMyNickname();
    QCoro::Task<void> editGroupName();
    QCoro::Task<void> editGroupNotice();

private:
    GroupInfoPanel &m_panel;
};
