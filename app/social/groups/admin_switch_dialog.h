#pragma once

// The owner's list of admins: a member search and one switch per member. The
// list starts with the candidates it is given; a query runs `search` 280 ms
// after the last edit and only the newest query's answer is shown (clearing
// the field shows the candidates again at once). A switch calls `setAdmin`;
// while it waits every switch is disabled, and only a reply of "1" changes the
// row (in the candidates and in the search results) and marks the dialog
// changed. "Done" closes it with that mark; closing it otherwise gives none.
//
// Main thread.

#include "app/im/api/api_records.h"
#include "app/social/groups/group_rules.h"
#include "app/ui/app_search_field.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QTimer;
class QVBoxLayout;

class AdminSwitchDialog : public QWidget
{
    Q_OBJECT
public:
    using Search = std::function<QCoro::Task<QList<GroupMemberInfo>>(QString query)>;
    using SetAdmin = std::function<QCoro::Task<std::optional<QString>>(GroupMemberInfo member, bool isAdmin)>;
    // The name a row shows for a member.
    using NameOf = std::function<QString(const GroupMemberInfo &member)>;

    AdminSwitchDialog(QList<GroupMemberInfo> members, QString token, Search search, SetAdmin setAdmin,
                      NameOf nameOf, QWidget *parent = nullptr);

    const QList<GroupMemberInfo> &base() const { return m_base; }
    const QList<GroupMemberInfo> &searchResults() const { return m_searchResults; }
    const QList<GroupMemberInfo> &visibleRows() const { return m_query.isEmpty() ? m_base : m_searchResults; }
    const QString &query() const { return m_query; }
    bool changed() const { return m_changed; }
    bool searching() const { return m_searching; }
    const std::optional<QString> &busyUid() const { return m_busyUid; }
    AppSearchField *searchField() const { return m_field; }

    // What an edit of the search field does.
    void onSearchChanged(const QString &text);
    // What a row's switch does.
    QCoro::Task<void> switchChanged(GroupMemberInfo row, bool value);

    int debounceMs = GroupRules::kAdminSearchDebounceMs;

signals:
    void done(bool changed);

private:
    QCoro::Task<void> runSearch(QString query);
    void rebuildRows();

    QList<GroupMemberInfo> m_base;
    QList<GroupMemberInfo> m_searchResults;
    QString m_query;
    bool m_changed = false;
    bool m_searching = false;
    std::optional<QString> m_busyUid;
    int m_searchSeq = 0;
    QString m_token;
    Search m_search;
    SetAdmin m_setAdmin;
    NameOf m_nameOf;
    AppSearchField *m_field;
    QTimer *m_timer;
    QVBoxLayout *m_rows;
    QWidget *m_empty;
    QWidget *m_list;
    QString m_pendingQuery;
};

// Shows the dialog over the window of `context`: "Done" answers whether an
// admin changed, any other close none.
QCoro::Task<std::optional<bool>> showAdminSwitchDialog(QWidget *context, QList<GroupMemberInfo> members, QString token,
                                                       AdminSwitchDialog::Search search,
                                                       AdminSwitchDialog::SetAdmin setAdmin,
                                                       AdminSwitchDialog::NameOf nameOf, int debounceMs);
