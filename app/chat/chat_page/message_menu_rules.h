#pragma once

// Which entries the message menu offers for a message, and who may recall or
// delete a message for everybody. Pure functions over the message, the
// session's group list, the signed-in uid and the clock.

#include "app/core/models/chat_message.h"
#include "app/core/models/group_entity.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace MessageMenuRules {

// The first group of `groups` with the message's target id as gid; null for a
// one-to-one message or a group that is not in the list.
const GroupEntity *groupOf(const ChatMessage &message, const QList<GroupEntity> &groups);

// The signed-in user owns the message's group.
bool ownsGroupOf(const ChatMessage &message, const QList<GroupEntity> &groups, const QString &myUid);

// A group's owner may recall any message of the group at any age; otherwise
// only the sender, while fewer than 2 whole minutes have passed. A message
// whose send failed (refused by the server, never taken, its upload failed)
// reached nobody: there is nothing to recall.
bool canRevoke(const ChatMessage &message, const QList<GroupEntity> &groups, const QString &myUid, qint64 nowMs,
               bool sendFailed);

// The sender, or for an incoming group message the group's owner.
bool canDeleteForAll(const ChatMessage &message, const QList<GroupEntity> &groups, const QString &myUid);

// Notices (system, recall notice, recall command) open no menu.
bool opensMenu(const ChatMessage &message);

// The menu's entry keys in order ("copy", "scanQr", "saveAs", "forward",
// "favorite", "groupShare", "revoke", "delete"); empty when no menu opens.
// `sendFailed`: the message is marked failed (see canRevoke).
QStringList entryKeys(const ChatMessage &message, const QList<GroupEntity> &groups, const QString &myUid,
                      qint64 nowMs, bool sendFailed);

// The string key of an entry's label.
QString labelKey(const QString &entryKey);

// The string key of the answer of marking a message as group shared: "1"
// added, "2" owner only, "3" not synced, none a network failure, anything else
// a failure.
QString groupShareResultKey(const std::optional<QString> &code);

} // namespace MessageMenuRules
