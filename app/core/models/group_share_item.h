#pragma once

// One shared material of a group, as the server lists it (snake_case keys).

#include "app/core/json/json.h"
#include "app/core/models/chat_message.h"
#include "app/core/models/dapp_info.h"

#include <QString>

#include <optional>

enum class GroupShareTabPhase { loading, error, empty, content };

struct GroupShareItem
{
    qint64 materialId = 0;
    QString srcUid;
    QString msgType; // the message type as decimal text
    QString msgContent;
    qint64 msgTime2 = 0; // ms since the epoch
    QString fingerprint;
    QString parentFp;
    QString nickname;
    QString fileName;
    QString fileMd5;
    qint64 fileLength = 0;

    static GroupShareItem fromJson(const Json &object);

    bool isImage() const { return msgType == QLatin1String("1"); }
    bool isVideo() const { return msgType == QLatin1String("6"); }
    bool isDapp() const { return msgType == QLatin1String("12"); }
    // The fingerprint to locate the message by: the group copy's parent first.
    QString locateFp() const;
    // The DApp of a DApp card; none for anything else or unreadable content.
    std::optional<DappInfo> dappInfo() const;
    ChatMessage toChatMessage(const QString &groupId) const;
};

// The id under which a message is marked as shared material: the trimmed
// parent fingerprint, else the trimmed fingerprint; none when both are empty.
std::optional<QString> groupShareFingerprint(const QString &fingerprint, const std::optional<QString> &parentFp);

// Only the group owner may share, and only pictures, files, short videos and
// DApp cards that have a fingerprint.
bool canAddMessageToGroupShare(const QString &fingerprint, bool isGroup, bool isOwner, int msgType,
                               const std::optional<QString> &parentFp);
