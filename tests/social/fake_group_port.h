#pragma once

// A GroupPort for tests: the signed-in user "u1" ("Me", token "tok") or
// nobody, a roster the test sets, local mutes, the admin flags the group
// reads leave, and roster refreshes counted, with the REST client the test
// points at its fake.

#include "app/im/rest/rest_client.h"
#include "app/social/groups/group_port.h"

#include <QHash>
#include <QPair>

class FakeGroupPort : public GroupPort
{
public:
    RestClient rest;
    bool signedIn = true;
    QList<FriendEntity> roster;
    QHash<QString, bool> mutes; // "<alarm type>:<id>"
    QList<QPair<QString, bool>> admins;
    int refreshes = 0;

    std::optional<UserEntity> user() const override
    {
        if (!signedIn)
            return std::nullopt;
        UserEntity u;
        u.userUid = QStringLiteral("u1");
        u.nickname = QStringLiteral("Me");
        u.token = QStringLiteral("tok");
        return u;
    }
    QList<FriendEntity> friends() const override { return roster; }
    RestClient &restClient() override { return rest; }
    bool isConversationMuted(int type, const QString &id) const override { return mutes.value(key(type, id)); }
    QCoro::Task<void> setConversationMuted(int type, QString id, bool muted) override
    {
        mutes[key(type, id)] = muted;
        co_return;
    }
    void rememberMyGroupAdmin(const QString &gid, bool isAdmin) override { admins.append({gid, isAdmin}); }
    QCoro::Task<void> refreshRosterAndOffline() override
    {
        ++refreshes;
        co_return;
    }

private:
    static QString key(int type, const QString &id) { return QString::number(type) + QLatin1Char(':') + id; }
};
