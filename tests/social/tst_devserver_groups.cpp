/*
 * Runs the client's group calls over REST against a development server started inside the test.
 * Each test gets a new server with its own database, signs users in by taking tokens straight from
 * the server's store, and acts through one GroupApi per user. A change is made by one user and
 * usually read back by another, so a pass shows that the server stored it and not just that it
 * answered. The text replies checked here are "1" for done, "2" for not permitted, and "3" and "4"
 * for two particular refusals in the membership test.
 */
#include "app/im/api/group_api.h"
#include "app/im/api/group_share_api.h"
#include "app/im/rest/rest_client.h"
#include "platform/app_config.h"
#include "testutil/test_main.h"
#include "tools/devserver/dev_server.h"

#include <QCoroTask>
#include <QDateTime>
#include <QTemporaryDir>
#include <QTest>

namespace tst_devserver_groups {

// The development server's group administration through the client's
// GroupApi: the owner makes a member an admin and the member sees it, owner-only
// actions of anyone else are refused with "2", and every setting and edit is
// read back by the members.
class TstDevserverGroups : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls init before and cleanup after each test below, so no test sees the changes of
    // another.
    void init();
    void cleanup();
    void ownerMakesAnAdminWhoSeesIt();
    void ownerOnlyActionsRefuseOthers();
    void editsAndSettingsAreReadBack();
    void membershipTransferAndDismissal();
    void noticesReadAsTheServerWritesThem();

private:
    // One signed-in client. The api is built on *rest, so rest is declared first and is destroyed
    // last; holding it by pointer keeps its address fixed when the User moves.
    struct User
    {
        QString uid;
        std::unique_ptr<RestClient> rest;
        std::unique_ptr<GroupApi> api;
    };
    std::unique_ptr<User> as(const QString &uid);
    template <typename T>
    static T wait(QCoro::Task<T> &&task)
    {
        // Blocks the test while an event loop runs, so network replies still arrive.
        return QCoro::waitFor(std::move(task));
    }
    static QString reply(QCoro::Task<GroupApi::TextResult> &&task)
    {
        const GroupApi::TextResult r = QCoro::waitFor(std::move(task));
        return r.ok() ? r->value_or(QStringLiteral("<none>")) : QStringLiteral("<failed>");
    }

    // One test object serves all the tests, so this directory outlives each server. It is declared
    // before the server and so removed after it.
    QTemporaryDir m_dir;
    std::unique_ptr<DevServer> m_server;
};

// Accounts and a group that a new server already holds; no test creates them. The group starts
// with three members: Alice as its owner, and Bob and Echo as plain members.
static const QString kAlice = QStringLiteral("100001");
static const QString kBob = QStringLiteral("100002");
static const QString kEcho = QStringLiteral("100003");
static const QString kGroup = QStringLiteral("200001");

void TstDevserverGroups::init()
{
    QVERIFY(m_dir.isValid());
    // Static, so the first test uses the folder "1", the next "2", and each starts from an empty
    // path with the server's initial data.
    static int run = 0;
    const QString data = m_dir.filePath(QString::number(++run));
    m_server = std::make_unique<DevServer>();
    QVERIFY(m_server->start({data + QStringLiteral("/db.sqlite"), data + QStringLiteral("/files")}));
    // Points the client at this server's address. It has to follow start and come before the first
    // request, and is repeated for each test because the server is a new one.
    AppConfig::instance().set(QStringLiteral("web.base"), qv::json::toText(m_server->clientConfig()["web.base"]));
}

void TstDevserverGroups::cleanup()
{
    m_server.reset();
}

std::unique_ptr<TstDevserverGroups::User> TstDevserverGroups::as(const QString &uid)
{
    auto u = std::make_unique<User>();
    u->uid = uid;
    u->rest = std::make_unique<RestClient>();
    // The token is issued by the store directly, with no login, and is good for 600000 ms, ten
    // minutes. This needs the running server, so as() can only be called within a test.
    u->rest->token = m_server->store().issueToken(uid, QStringLiteral("access"),
                                                  QDateTime::currentMSecsSinceEpoch() + 600000);
    u->api = std::make_unique<GroupApi>(*u->rest);
    return u;
}

void TstDevserverGroups::ownerMakesAnAdminWhoSeesIt()
{
    auto alice = as(kAlice);
    auto bob = as(kBob);
    // Checked first, so that the flag seen later is known to come from the call below.
    QVERIFY(!wait(bob->api->queryGroupInfo(kGroup, kBob))->myIsAdmin);
    QCOMPARE(reply(alice->api->setGroupAdmin(kAlice, kGroup, kBob, QStringLiteral("Bob"), true)), QStringLiteral("1"));
    const std::optional<GroupInfo> seen = wait(bob->api->queryGroupInfo(kGroup, kBob));
    QVERIFY(seen);
    QVERIFY(seen->myIsAdmin);
    QCOMPARE(seen->gOwnerUserUid, std::optional<QString>(kAlice));
    // Both the order and the count matter here: Bob was made an admin, so he has to come right
    // after the owner and ahead of Echo.
    const GroupMemberPage page = wait(bob->api->queryGroupMembers(kGroup, 20));
    QCOMPARE(page.totalCount, 3);
    QCOMPARE(page.members[0].userUid, kAlice); // the owner, then the admins
    QCOMPARE(page.members[1].userUid, kBob);
    QVERIFY(page.members[1].isAdmin);
    // An admin may mute everyone and remove plain members, not the owner.
    QCOMPARE(reply(bob->api->setMuteAll(kBob, kGroup, true)), QStringLiteral("1"));
    // Read through Alice, so the mute set by Bob is shown to hold for the group and not just for
    // his own view.
    QVERIFY(wait(alice->api->queryGroupInfo(kGroup, kAlice))->muteAll);
    QCOMPARE(reply(bob->api->removeGroupMembers(kBob, QStringLiteral("Bob"), kGroup, {{kGroup, kAlice, {}}})),
             QStringLiteral("2"));
    // The same call by the same admin passes for a plain member, so the refusal above is about the
    // owner as target and not about Bob's rights.
    QCOMPARE(reply(bob->api->removeGroupMembers(kBob, QStringLiteral("Bob"), kGroup, {{kGroup, kEcho, {}}})),
             QStringLiteral("1"));
    // Three members at the start, less Echo. The refused removal must not have counted.
    QCOMPARE(wait(alice->api->queryGroupMembers(kGroup, 20)).totalCount, 2);
}

void TstDevserverGroups::ownerOnlyActionsRefuseOthers()
{
    // The server is new, so Bob is a plain member here, whatever another test made him.
    auto bob = as(kBob);
    const auto refused = [&](QCoro::Task<GroupApi::TextResult> &&task) { return reply(std::move(task)); };
    QCOMPARE(refused(bob->api->setNoAddFriend(kBob, kGroup, true)), QStringLiteral("2"));
    QCOMPARE(refused(bob->api->setMsgRetentionDays(kBob, kGroup, 3)), QStringLiteral("2"));
    QCOMPARE(refused(bob->api->setGroupAdmin(kBob, kGroup, kEcho, QStringLiteral("Echo"), true)), QStringLiteral("2"));
    // Bob names himself as the new owner, so a missing check would hand him the group.
    QCOMPARE(refused(bob->api->transferGroupOwner(kBob, kBob, QStringLiteral("Bob"), kGroup)), QStringLiteral("2"));
    QCOMPARE(refused(bob->api->dismissGroup(kBob, QStringLiteral("Bob"), kGroup)), QStringLiteral("2"));
    // The same request succeeds in the test above, where Bob is an admin.
    QCOMPARE(refused(bob->api->setMuteAll(kBob, kGroup, true)), QStringLiteral("2")); // not an admin
    QCOMPARE(refused(bob->api->modifyGroupName(kBob, QStringLiteral("Bob"), QStringLiteral("Mine"), kGroup)),
             QStringLiteral("2"));
    GroupShareApi share(*bob->rest);
    // Marking a group share sits in another API but follows the same rule.
    QCOMPARE(reply(share.mark(kGroup, QStringLiteral("fp"))), QStringLiteral("2"));
    // The operator named in a request must be the caller.
    QCOMPARE(refused(bob->api->setNoAddFriend(kAlice, kGroup, true)), QStringLiteral("<none>"));
    // The forged request came back without a text, which by itself does not tell whether anything
    // changed, so the owner reads the setting. The refused request with Bob's own name is covered
    // by this as well. The temporary client lives until the end of the statement, long enough for
    // the wait.
    QVERIFY(!wait(as(kAlice)->api->queryGroupInfo(kGroup, kAlice))->noAddFriend);
}

void TstDevserverGroups::editsAndSettingsAreReadBack()
{
    auto alice = as(kAlice);
    auto bob = as(kBob);
    QCOMPARE(reply(alice->api->modifyGroupName(kAlice, QStringLiteral("Alice"), QStringLiteral("Renamed"), kGroup)),
             QStringLiteral("1"));
    // The emoji lies outside the basic plane, a surrogate pair in a QString and four bytes in
    // UTF-8, so it also tests the encoding on the way there and back.
    QCOMPARE(reply(alice->api->modifyGroupNotice(QStringLiteral("Hello 👋"), kAlice, kGroup)), QStringLiteral("1"));
    QCOMPARE(reply(alice->api->setNoAddFriend(kAlice, kGroup, true)), QStringLiteral("1"));
    QCOMPARE(reply(alice->api->setMsgRetentionDays(kAlice, kGroup, 30)), QStringLiteral("1"));
    // Needs no owner's rights: a member edits his own alias.
    QCOMPARE(reply(bob->api->modifyMyNicknameInGroup(QStringLiteral("Bobby"), kGroup, kBob)), QStringLiteral("1"));
    // One read by Bob, made after all the edits, so no later edit may have undone an earlier one.
    // The alias in the result is that of the user who asks, hence Bob and not Alice.
    const std::optional<GroupInfo> info = wait(bob->api->queryGroupInfo(kGroup, kBob));
    QVERIFY(info);
    QCOMPARE(info->gName, std::optional<QString>(QStringLiteral("Renamed")));
    QCOMPARE(info->gNotice, std::optional<QString>(QStringLiteral("Hello 👋")));
    QCOMPARE(info->nicknameInGroup, std::optional<QString>(QStringLiteral("Bobby")));
    QVERIFY(info->noAddFriend);
    QCOMPARE(info->msgRetentionDays, 30);
    // The alias shows in the member list; a search finds it.
    const GroupMemberPage found = wait(alice->api->queryGroupMembers(kGroup, 50, 0, QStringLiteral("bobb")));
    // "bobb" matches "Bobby" but is longer than "Bob", so the hit must come from the alias; the
    // small b shows that case is ignored.
    QCOMPARE(found.members.size(), 1);
    QCOMPARE(found.members[0].nicknameInGroup, std::optional<QString>(QStringLiteral("Bobby")));
    // An empty announcement clears it.
    QCOMPARE(reply(alice->api->modifyGroupNotice(QString(), kAlice, kGroup)), QStringLiteral("1"));
    // A cleared announcement reads as absent, not as an empty string.
    QCOMPARE(wait(bob->api->queryGroupInfo(kGroup, kBob))->gNotice, std::nullopt);
}

void TstDevserverGroups::membershipTransferAndDismissal()
{
    auto alice = as(kAlice);
    auto bob = as(kBob);
    // The owner cannot leave; a member can, and is invited back.
    QCOMPARE(reply(alice->api->removeGroupMembers(kAlice, QStringLiteral("Alice"), kGroup, {{kGroup, kAlice, {}}})),
             QStringLiteral("4"));
    // Leaving is the removal call with the operator as its own target. It needs no admin rights,
    // unlike removing someone else.
    QCOMPARE(reply(bob->api->removeGroupMembers(kBob, QStringLiteral("Bob"), kGroup, {{kGroup, kBob, {}}})),
             QStringLiteral("1"));
    // Someone who is no longer a member gets no group information at all, so the empty result
    // serves as the membership test here and after the invitation.
    QVERIFY(!wait(bob->api->queryGroupInfo(kGroup, kBob)));
    QCOMPARE(reply(alice->api->inviteMembers(kAlice, QStringLiteral("Alice"), kGroup, {{kGroup, kBob, {}}})),
             QStringLiteral("1"));
    QVERIFY(wait(bob->api->queryGroupInfo(kGroup, kBob)));
    // Ownership moves to Bob, who then dismisses the group.
    QCOMPARE(reply(alice->api->transferGroupOwner(kAlice, QStringLiteral("nobody"), QString(), kGroup)),
             QStringLiteral("3"));
    // The attempt with an unknown user must have left Alice as the owner, or this call would be
    // refused with "2".
    QCOMPARE(reply(alice->api->transferGroupOwner(kAlice, kBob, QStringLiteral("Bob"), kGroup)), QStringLiteral("1"));
    QCOMPARE(wait(alice->api->queryGroupInfo(kGroup, kAlice))->gOwnerUserUid, std::optional<QString>(kBob));
    // Alice has just given the group away, so her old rights must be gone at once.
    QCOMPARE(reply(alice->api->dismissGroup(kAlice, QStringLiteral("Alice"), kGroup)), QStringLiteral("2"));
    QCOMPARE(reply(bob->api->dismissGroup(kBob, QStringLiteral("Bob"), kGroup)), QStringLiteral("1"));
    // Asked of the store directly, since Alice did not dismiss the group herself: the dismissal
    // has to take it from the other members too.
    QVERIFY(m_server->store().groupsOf(kAlice).isEmpty());
    QVERIFY(!wait(alice->api->queryGroupInfo(kGroup, kAlice)));
}

// Each change reaches the members as a notice in the group's chat, written the
// way the server writes its "already friends" notice: in Chinese, complete,
// names filled in, for the client to show as it comes.
void TstDevserverGroups::noticesReadAsTheServerWritesThem()
{
    auto alice = as(kAlice);
    auto bob = as(kBob);
    // Echo needs a client of his own because he leaves by himself further down, which reads
    // differently from being removed.
    auto echo = as(kEcho);
    QCOMPARE(reply(alice->api->setGroupAdmin(kAlice, kGroup, kBob, QStringLiteral("Bob"), true)), QStringLiteral("1"));
    QCOMPARE(reply(alice->api->setGroupAdmin(kAlice, kGroup, kBob, QStringLiteral("Bob"), false)), QStringLiteral("1"));
    // The quotation marks in the name must come through JSON unharmed and stand inside the
    // notice's own curly ones.
    QCOMPARE(reply(alice->api->modifyGroupName(kAlice, QStringLiteral("Alice"), QStringLiteral("Trip \"27\""), kGroup)),
             QStringLiteral("1"));
    QCOMPARE(reply(alice->api->modifyGroupNotice(QStringLiteral("Meet at 9: bring maps"), kAlice, kGroup)),
             QStringLiteral("1"));
    // An empty text has a wording of its own, "cleared", instead of an update with nothing after
    // the colon.
    QCOMPARE(reply(alice->api->modifyGroupNotice(QString(), kAlice, kGroup)), QStringLiteral("1"));
    QCOMPARE(reply(alice->api->removeGroupMembers(kAlice, QStringLiteral("Alice"), kGroup, {{kGroup, kEcho, {}}})),
             QStringLiteral("1"));
    // Echo has to be back in the group before he can leave it below.
    QCOMPARE(reply(alice->api->inviteMembers(kAlice, QStringLiteral("Alice"), kGroup, {{kGroup, kEcho, {}}})),
             QStringLiteral("1"));
    QCOMPARE(reply(echo->api->removeGroupMembers(kEcho, QStringLiteral("Echo"), kGroup, {{kGroup, kEcho, {}}})),
             QStringLiteral("1"));
    QCOMPARE(reply(alice->api->transferGroupOwner(kAlice, kBob, QStringLiteral("Bob"), kGroup)), QStringLiteral("1"));

    QStringList notices;
    // Bob only makes REST calls here, so his notices wait in the offline store. Taking them gives
    // the order in which they were stored; other message types and other chats are skipped.
    for (const Json &record : m_server->store().takeOffline(kBob))
        if (qv::json::text(record, {"msg_type"}) == u"90" && qv::json::text(record, {"group_id"}) == kGroup)
            notices << qv::json::text(record, {"msg_content"});
    // One line for each of the nine calls above, in the same order. The list comparison fails on a
    // missing, doubled or swapped notice as well as on a changed character.
    const QStringList expected{
        QStringLiteral("Alice 将 Bob 设为管理员"),
        QStringLiteral("Alice 取消了 Bob 的管理员身份"),
        QStringLiteral("Alice 将群名称改为“Trip \"27\"”"),
        QStringLiteral("Alice 更新了群公告：Meet at 9: bring maps"),
        QStringLiteral("Alice 清空了群公告"),
        QStringLiteral("Alice 将 Echo 移出了群聊"),
        QStringLiteral("Alice 邀请 Echo 加入了群聊"),
        QStringLiteral("Echo 退出了群聊"),
        QStringLiteral("Bob 成为了新群主"),
    };
    QCOMPARE(notices, expected);
}

QV_TEST_MAIN(TstDevserverGroups)

} // namespace tst_devserver_groups

#include "tst_devserver_groups.moc"
