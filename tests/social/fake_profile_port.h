/*
 * Stands in for the profile screens' session so a test can drive them without a server session. A
 * test fills the public fields or calls signIn, the code under test reads them back through the
 * overrides, and the test then checks the counters and recorded strings. Both API clients take
 * their token from the same rest object, so one sign-in serves both. Account, mute and watermark
 * state lives in plain fields; assigning one directly emits no change signal.
 */
#pragma once

// A ProfilePort for tests: a signed-in user and roster the test sets, the
// REST client and moments client pointed at the REST fake, and every session
// call counted or scripted.

#include "app/im/rest/rest_client.h"
#include "app/social/moments/moments_api.h"
#include "app/social/profile/profile_port.h"

#include <functional>
#include <QHash>
#include <QStringList>

class FakeProfilePort : public ProfilePort
{
public:
    // The lambda reads rest.token when it is called, so a token set by a later signIn is seen.
    // Since moments is built from rest, rest has to stay declared before it.
    FakeProfilePort() : moments(rest, [this]() -> std::optional<QString> { return rest.token; }) {}

    // Empty means signed out, the state until signIn is called.
    std::optional<UserEntity> me;
    QList<FriendEntity> roster;
    // Called on each roster read with its count (the server's roster may change between reads).
    std::function<void(int)> onRosterRefresh;
    RestClient rest;
    MomentsApi moments;
    std::optional<QString> mail;
    // Keyed "<alarm type>:<id>".
    QHash<QString, bool> mutes;
    int rosterRefreshes = 0;
    int logouts = 0;
    // Returned by all three profile edits; a false result still leaves the edit in profileEdits.
    bool profileEditResult = true;
    QStringList profileEdits; // "nickname:<text>", "whatsUp:<text>", "avatar:<size>"
    QHash<QString, qint64> watermarks;
    // Returned by the add, agree and reject commands alike, after the command is recorded.
    int commandCode = 0;
    QStringList commands; // "add|<greeting or (none)>|<friend>|<me>", "agree|...", "reject|..."

    // User and token are both in place before the signal, so a slot reading either one sees the
    // new account.
    void signIn(const QString &uid = QStringLiteral("u1"), const QString &nickname = QStringLiteral("Me"))
    {
        UserEntity u;
        u.userUid = uid;
        u.nickname = nickname;
        u.token = QStringLiteral("tok");
        me = u;
        rest.token = u.token;
        emit changed();
    }

    std::optional<UserEntity> user() const override { return me; }
    QList<FriendEntity> friends() const override { return roster; }
    RestClient &restClient() override { return rest; }
    MomentsApi &momentsApi() override { return moments; }
    std::optional<QString> displayMail() const override { return mail; }
    bool isConversationMuted(int alarmType, const QString &id) const override
    {
        return mutes.value(QString::number(alarmType) + QLatin1Char(':') + id);
    }
    QCoro::Task<void> setConversationMuted(int alarmType, QString id, bool muted) override
    {
        mutes.insert(QString::number(alarmType) + QLatin1Char(':') + id, muted);
        emit changed();
        co_return;
    }
    QCoro::Task<void> refreshRosterAndOffline() override
    {
        // Counted before the callback runs, so the first refresh passes 1, and the callback can
        // replace roster before the task completes.
        ++rosterRefreshes;
        if (onRosterRefresh)
            onRosterRefresh(rosterRefreshes);
        co_return;
    }
    QCoro::Task<bool> updateNickname(QString text) override
    {
        profileEdits.append(QStringLiteral("nickname:") + text);
        co_return profileEditResult;
    }
    QCoro::Task<bool> updateWhatsUp(QString text) override
    {
        profileEdits.append(QStringLiteral("whatsUp:") + text);
        co_return profileEditResult;
    }
    QCoro::Task<bool> updateAvatarFromJpeg(QByteArray jpeg) override
    {
        // Keeps only the size: three bytes give "avatar:3".
        profileEdits.append(QStringLiteral("avatar:") + QString::number(jpeg.size()));
        co_return profileEditResult;
    }
    QCoro::Task<void> logout() override
    {
        // Only counted: the user and the token stay set.
        ++logouts;
        co_return;
    }
    qint64 readWatermark(const QString &uid) override { return watermarks.value(uid); }
    void markRead(const QString &uid, qint64 time) override
    {
        // Zero and negative times are ignored; any positive time replaces the stored one, even a
        // later one.
        if (time > 0)
            watermarks.insert(uid, time);
    }
    int sendAddFriendRequest(std::optional<QString> greeting, QString friendUid, QString myUid) override
    {
        // One arg call fills all the places in a single pass, so a "%1" inside a greeting stays as
        // typed. No greeting from u1 to u2 gives "add|(none)|u2|u1".
        commands.append(QStringLiteral("add|%1|%2|%3").arg(greeting.value_or(QStringLiteral("(none)")), friendUid, myUid));
        return commandCode;
    }
    int agreeFriendRequest(QString myNickname, QString myUid, QString requesterUid) override
    {
        commands.append(QStringLiteral("agree|%1|%2|%3").arg(myNickname, myUid, requesterUid));
        return commandCode;
    }
    int rejectFriendRequest(QString myNickname, QString myUid, QString requesterUid) override
    {
        commands.append(QStringLiteral("reject|%1|%2|%3").arg(myNickname, myUid, requesterUid));
        return commandCode;
    }
};
