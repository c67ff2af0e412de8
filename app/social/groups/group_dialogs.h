#pragma once

// The small dialogs of the group screens, each in a ProfileChromeDialogFrame
// over the window of `context`, each answering none when closed without a
// choice:
// - promptGroupText: one text field (one line, or `maxLines` lines) limited to
//   `maxLength` characters; Save (or Enter on one line) answers the text trimmed.
// - pickFriendsToInvite: the candidates with check boxes; "Invite (n)" is
//   enabled once one is chosen and answers the chosen, in candidate order.
// - pickNewOwner: the candidates; a click answers that member.
// - pickAutoClearPeriod: Off, 3 days, 1 week, 1 month; answers the days.
//
// Main thread.

#include "app/core/models/friend_entity.h"
#include "app/im/api/api_records.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

QCoro::Task<std::optional<QString>> promptGroupText(QWidget *context, QString title, QString hint, QString initial,
                                                    int maxLength, int maxLines = 1);
QCoro::Task<std::optional<QList<FriendEntity>>> pickFriendsToInvite(QWidget *context, QList<FriendEntity> candidates,
                                                                     QString token);
// `nameOf` names each candidate.
QCoro::Task<std::optional<GroupMemberInfo>> pickNewOwner(QWidget *context, QList<GroupMemberInfo> candidates,
                                                          QString token,
                                                          std::function<QString(const GroupMemberInfo &)> nameOf);
QCoro::Task<std::optional<int>> pickAutoClearPeriod(QWidget *context);
