#pragma once

// The administration rows of the group info panel: the all-member mute
// (owner and admins), and for the owner the adding-friend restriction, the
// admins, the auto-clear period, the transfer of ownership and the
// dismissal. It keeps the three settings as the panel shows them (from the
// details, changed optimistically where the rows switch at once) and reports
// through the panel; it lives as long as the panel, which hands it the
// panel's shared data and steps.
//
// Main thread.

#include "app/im/api/api_records.h"
#include "app/social/groups/group_rules.h"

#include <QObject>

#include <qcoro/qcorotask.h>

#include <optional>

struct GroupPanelData;
class GroupPanelSteps;

class GroupAdminActions : public QObject
{
    Q_OBJECT
public:
    GroupAdminActions(GroupPanelData &data, GroupPanelSteps &steps, QObject *parent);

    bool muteAll() const { return m_muteAll; }
    bool noAddFriend() const { return m_noAddFriend; }
    int retentionDays() const { return m_retentionDays; }
    // The settings of freshly read details (all off without them).
    void apply(const std::optional<GroupInfo> &info);

    QCoro::Task<void> toggleMuteAll(bool value);
    QCoro::Task<void> toggleNoAddFriend(bool value);
    QCoro::Task<void> manageAdmins();
    QCoro::Task<void> pickAutoClear();
    QCoro::Task<void> transferOwner();
    QCoro::Task<void> dismissGroup();

    int adminSearchDebounceMs = GroupRules::kAdminSearchDebounceMs;

private:
    GroupPanelData &m_data;
    GroupPanelSteps &m_steps;
    bool m_muteAll = false;
    bool m_noAddFriend = false;
    int m_retentionDays = 0;
};
