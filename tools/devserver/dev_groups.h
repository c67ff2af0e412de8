#pragma once

#include "app/core/json/json.h"
#include "app/core/sqlite/sqlite.h"
#include "fakes/fake_rest_server.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class DevStore;

// The group administration of the development server: processor 1016's
// details and member queries (job 25, actions 8 and 9) and its management
// requests (job 24: rename, alias, announcement, remove and leave, invite,
// transfer, dismiss, adding-friend restriction, marking and unmarking shared
// materials, auto-clear period, all-member mute, admins).
//
// Groups and their members are the store's; the settings, admins and aliases
// live in tables of its own in the same SQLite file. Replies are those of the
// IM server: "1" done, "2" the caller may not do this (owner-only actions of a
// non-owner, admin actions of a plain member), "3" the target is not a member,
// "4" a request that makes no sense (a blank name, the owner leaving), and an
// unsuccessful reply for a caller who is not in the group. The operator named in a request must be
// the caller.
class DevGroups
{
public:
    // `uidOfToken`: the signed-in user of an IM access token, none when invalid.
    using Authenticate = std::function<std::optional<QString>(const QString &token)>;

    DevGroups(DevStore &store, Authenticate authenticate);
    ~DevGroups();

    bool open(const QString &database);
    const QString &lastError() const { return m_db.lastError(); }
    void install(FakeRestServer &rest);

    std::function<void(const QString &)> log;
    // Tells a group what changed: a notice in its chat from `operatorUid` to
    // its members and to `alsoTo` (a member who just left it; a removed
    // member is not told: their client finds it at its next roster read).
    // The text is the notice as every member reads it, in Chinese like the
    // server's "already friends" notice, names filled in; clients show it as
    // it comes.
    std::function<void(const QString &gid, const QString &operatorUid, const QString &text,
                       const QStringList &alsoTo)>
        tell;

    struct Settings
    {
        QString notice;
        QString noticeUid;
        qint64 noticeTimeMs = 0;
        bool muteAll = false;
        bool noAddFriend = false;
        int retentionDays = 0;
    };
    Settings settings(const QString &gid);
    bool isAdmin(const QString &gid, const QString &uid);
    QString aliasOf(const QString &gid, const QString &uid);

private:
    using Reply = FakeRestServer::Reply;
    using Envelope = FakeRestServer::Envelope;

    Reply handle(const Envelope &e, int job, int action);
    Reply info(const QString &me, const Json &d);
    Reply members(const QString &me, const Json &d);
    Reply rename(const QString &me, const Json &d);
    Reply alias(const QString &me, const Json &d);
    Reply notice(const QString &me, const Json &d);
    Reply remove(const QString &me, const Json &d);
    Reply invite(const QString &me, const Json &d);
    Reply transfer(const QString &me, const Json &d);
    Reply dismiss(const QString &me, const Json &d);
    Reply share(const QString &me, const Json &d, bool mark);
    Reply setting(const QString &me, const Json &d, const char *column, const char *key, bool ownerOnly);
    Reply setAdmin(const QString &me, const Json &d);

    // The members of `gid` in the order the lists show them: the owner, the
    // admins, then the others by uid.
    QStringList orderedMembers(const QString &gid);
    bool ensureSettingsRow(const QString &gid);
    void say(const QString &line) const;
    // A member's name as the group shows it: the alias in the group, else the nickname.
    QString nameIn(const QString &gid, const QString &uid);
    QString namesIn(const QString &gid, const QStringList &uids);
    void tellGroup(const QString &gid, const QString &operatorUid, const QString &text, const QStringList &alsoTo = {});

    DevStore &m_store;
    Authenticate m_authenticate;
    qv::sqlite::Database m_db;
};
