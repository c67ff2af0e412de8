#pragma once

// The "New group" dialog: a friend filter and a list of friends with check
// boxes; OK (n) returns the ticked friends in friend-list order, Cancel (or
// closing) returns none.
//
// Main thread.

#include "app/core/models/friend_entity.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class AppButton;
class QAbstractListModel;
class QLabel;
class QLineEdit;
class QListView;

class CreateGroupPanel : public QWidget
{
    Q_OBJECT
public:
    // `myUid`: the signed-in user, never offered (the group gets the user's
    // own member record anyway).
    CreateGroupPanel(QList<FriendEntity> friends, QString myUid, QWidget *parent = nullptr);

    // The friends whose display name holds `query` trimmed (case-sensitive;
    // all of them for an empty query).
    static QList<FriendEntity> filter(const QList<FriendEntity> &friends, const QString &query);

    QLineEdit *searchField() const { return m_search; }
    QListView *list() const { return m_list; }
    QLabel *emptyLabel() const { return m_empty; }
    AppButton *confirmButton() const { return m_confirm; }
    AppButton *cancelButton() const { return m_cancel; }

    const QList<FriendEntity> &shown() const { return m_shown; }
    bool isSelected(const QString &uid) const { return m_selected.contains(uid); }
    void toggle(const QString &uid);
    // The ticked friends in the order of the friend list.
    QList<FriendEntity> selectedFriends() const;

signals:
    // The ticked friends, or none when cancelled or closed.
    void finished(std::optional<QList<FriendEntity>> friends);

public slots:
    void finish(std::optional<QList<FriendEntity>> friends);

private:
    QListView *buildList();
    void buildActions();
    void connectInputs();
    void rebuild();

    QList<FriendEntity> m_friends;
    QList<FriendEntity> m_shown;
    QSet<QString> m_selected;
    QLineEdit *m_search;
    QListView *m_list;
    QAbstractListModel *m_model;
    QLabel *m_empty;
    AppButton *m_confirm;
    AppButton *m_cancel;
    bool m_done = false;
};

// Opens the dialog over the window of `context` and gives the ticked friends,
// or none.
QCoro::Task<std::optional<QList<FriendEntity>>> showCreateGroupDialog(QWidget *context, QList<FriendEntity> friends,
                                                                      QString myUid);
