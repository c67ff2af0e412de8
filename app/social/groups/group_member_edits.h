#pragma once

// The membership and profile edits of the group info panel: invite, remove,
// leave, the user's alias, the group's name and its announcement. Each sends
// one management request through the panel's service, reports the reply
// through the panel and reloads it after success; it lives as long as the
// panel, which hands it the panel's shared data and steps.
//
// Main thread.

#include "app/im/api/api_records.h"

#include <QObject>

#include <qcoro/qcorotask.h>

struct GroupPanelData;
class GroupPanelSteps;

class GroupMemberEdits : public QObject
{
    Q_OBJECT
public:
    GroupMemberEdits(GroupPanelData &data, GroupPanelSteps &steps, QObject *parent);

    QCoro::Task<void> inviteMembers();
    QCoro::Task<void> removeMember(GroupMemberInfo member);
    QCoro::Task<void> exitGroup();
    QCoro::Task<void> editMyNickname();
    QCoro::Task<void> editGroupName();
    QCoro::Task<void> editGroupNotice();

private:
    GroupPanelData &m_data;
    GroupPanelSteps &m_steps;
};
