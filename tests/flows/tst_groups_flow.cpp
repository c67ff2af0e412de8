#include "flows/flow_steps.h"
#include "flows/flow_world.h"
#include "testutil/test_main.h"

#include <QImage>
#include <QTest>

#include <memory>

namespace groups_flow {

using namespace qv::flows;

const QString kDevGroup = QStringLiteral("200001");

// A row of the group panel opens `shows`; the panel rebuilds when its details
// arrive, so a click on a row it replaced meanwhile is tried once more.
FlowStep openFromRow(Person &person, const QString &row, const QString &shows)
{
    QV_STEP(person.clickByName(row));
    if (person.waitForName(shows, 3000).ok)
        return {};
    QV_STEP(person.clickByName(row));
    return person.waitForName(shows);
}

// A notice of the server in the chat that shows (part of its text).
Target noticeSaying(const QString &text)
{
    Target t = Target::byName(QStringLiteral("message-notice"), QStringLiteral("chat-message-list"));
    t.text = text;
    t.partial = true;
    return t;
}

// The group's chat from the chats rail, by the name its row shows.
FlowStep openGroupChat(Person &person, const QString &name)
{
    QV_STEP(openRail(person, "nav.chats"));
    QV_STEP(person.clickByText(name, QStringLiteral("chatsList")));
    return person.waitForName(QStringLiteral("chat-message-list"));
}

// The contacts page with the group's panel on the right.
FlowStep openGroupInContacts(Person &person, const QString &name)
{
    QV_STEP(openRail(person, "nav.contacts"));
    QV_STEP(person.clickByText(name, QStringLiteral("contacts-list")));
    return person.waitForName(QStringLiteral("group-members"));
}

// Alice (the owner of the development server's group "Quorvex Dev", with Bob
// and Echo in it) and Bob, friends from the start: a group made from the
// chats rail, a member made admin, a member removed and invited again, a
// shared picture seen by a member, member names that follow a remark, and
// the owner's rename and announcement before a member leaves.
class TstGroupsFlow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void createGroupFromTheRail();
    void makeAMemberAdmin();
    void removeAMemberAndInviteThemAgain();
    void sharedPictureReachesAMember();
    void memberNamesFollowARemark();
    void renameAnnounceAndAMemberLeaves();
    void leftGroupStaysLeftAcrossSignIns();
    void refusedSendStaysFailedAfterRestart();
    void sharedItemJumpsToItsMessage();
    void cleanupTestCase();

private:
    int countOf(const QString &sql, const QVariantList &values) const
    {
        const auto rows = m_world->server().query(sql, values);
        return rows.isEmpty() ? -1 : rows.first().value(0).toInt();
    }
    bool isMember(const QString &gid, const QString &uid) const
    {
        return countOf(QStringLiteral("SELECT COUNT(*) FROM members WHERE gid = ?1 AND uid = ?2"), {gid, uid}) == 1;
    }

    std::unique_ptr<FlowWorld> m_world;
    Person *m_alice = nullptr;
    Person *m_bob = nullptr;
    QString m_aliceUid;
    QString m_bobUid;
    QString m_echoUid;
};

void TstGroupsFlow::initTestCase()
{
    m_world = std::make_unique<FlowWorld>();
    QVERIFY2(m_world->start(), qPrintable(m_world->error()));
    // The development server's own accounts, friends from the start.
    TwoPeople people;
    QV_FLOW(signInTwoPeople(*m_world, people,
                            {.first = QStringLiteral("alice"), .second = QStringLiteral("bob"),
                             .domain = QStringLiteral("example.org"), .friends = false}));
    m_alice = people.first;
    m_bob = people.second;
    m_aliceUid = people.firstUid;
    m_bobUid = people.secondUid;
    m_echoUid = m_world->server().uidOfEmail(QStringLiteral("echo@example.org"));
    QVERIFY(!m_echoUid.isEmpty());
}

void TstGroupsFlow::cleanupTestCase()
{
    m_world.reset();
}

// "Create group" on the chats rail: two friends chosen, the new group's chat
// opens, the server holds the group with the three of them, and the other
// member gets the first message in the new chat. The group is named after
// the members' own names: the owner's private remark for one of them stays
// on the owner's device. Both see the server's notice of the new group.
void TstGroupsFlow::createGroupFromTheRail()
{
    Person &alice = *m_alice;
    Person &bob = *m_bob;
    const QString remark = QStringLiteral("Erin from work");
    QV_FLOW(setRemark(alice, QStringLiteral("Echo"), remark));
    QTRY_COMPARE_WITH_TIMEOUT(countOf(QStringLiteral("SELECT COUNT(*) FROM roster_remarks WHERE owner_uid = ?1"
                                                     " AND friend_uid = ?2 AND remark = ?3"),
                                      {m_aliceUid, m_echoUid, remark}),
                              1, 10000);
    QV_FLOW(openRail(alice, "nav.chats"));
    QV_FLOW(alice.clickByName(QStringLiteral("chatsNewGroup")));
    QV_FLOW(alice.clickByText(QStringLiteral("Bob"), QStringLiteral("createGroupList")));
    QV_FLOW(alice.clickByText(remark, QStringLiteral("createGroupList")));
    QV_FLOW(alice.clickByName(QStringLiteral("createGroupConfirm")));
    QV_FLOW(alice.waitGone(Target::byName(QStringLiteral("createGroupPanel"))));
    QV_FLOW(alice.waitForName(QStringLiteral("chat-composer-field")));

    const auto newGroup = [&] {
        const auto rows = m_world->server().query(
            QStringLiteral("SELECT gid FROM groups_ WHERE owner_uid = ?1 AND gid <> ?2"), {m_aliceUid, kDevGroup});
        return rows.isEmpty() ? QString() : rows.first().value(0).toString();
    };
    QTRY_VERIFY_WITH_TIMEOUT(!newGroup().isEmpty(), 10000);
    const QString gid = newGroup();
    QVERIFY(isMember(gid, m_aliceUid) && isMember(gid, m_bobUid) && isMember(gid, m_echoUid));
    const auto groupName = m_world->server().query(QStringLiteral("SELECT name FROM groups_ WHERE gid = ?1"), {gid});
    QCOMPARE(groupName.value(0).value(0).toString(), QStringLiteral("Alice, Bob, Echo"));
    QV_FLOW(alice.waitForVisible(noticeSaying(QStringLiteral("Alice 创建了群聊，成员：Bob、Echo"))));

    QV_FLOW(alice.clickByName(QStringLiteral("chat-composer-field")));
    QV_FLOW(alice.typeText(QStringLiteral("welcome to the new group")));
    QV_FLOW(alice.pressKey(QStringLiteral("Return")));
    QV_FLOW(openRail(bob, "nav.chats"));
    // The group is named after its members, the owner once.
    QV_FLOW(bob.click(Target::byText(QStringLiteral("Alice, Bob, Echo"), QStringLiteral("chatsList"))));
    Target text = Target::byText(QStringLiteral("welcome to the new group"), QStringLiteral("chat-message-list"));
    text.partial = true;
    QV_FLOW(bob.waitForVisible(text));
    QV_FLOW(bob.waitForVisible(noticeSaying(QStringLiteral("Alice 创建了群聊，成员：Bob、Echo"))));
}

// The owner makes Bob an admin in the group admins dialog; the server holds
// it, the member grid marks him, Bob's panel of the group shows the
// administration section and his chat of the group the server's notice.
void TstGroupsFlow::makeAMemberAdmin()
{
    Person &alice = *m_alice;
    Person &bob = *m_bob;
    QV_FLOW(openGroupInContacts(alice, QStringLiteral("Quorvex Dev")));
    QV_FLOW(openFromRow(alice, QStringLiteral("group-row-admins"), QStringLiteral("group-admins-dialog")));
    const QString bobSwitch = QStringLiteral("group-admin-switch-") + m_bobUid;
    QVERIFY(!isChecked(alice, bobSwitch));
    QV_FLOW(alice.clickByName(bobSwitch));
    QTRY_VERIFY_WITH_TIMEOUT(isChecked(alice, bobSwitch), 10000);
    QV_FLOW(alice.clickByName(QStringLiteral("group-admins-done")));
    QV_FLOW(alice.waitGone(Target::byName(QStringLiteral("group-admins-dialog"))));
    QCOMPARE(countOf(QStringLiteral("SELECT COUNT(*) FROM group_admins WHERE gid = ?1 AND uid = ?2"),
                     {kDevGroup, m_bobUid}),
             1);
    QV_FLOW(alice.waitForVisible(Target::byText(ui("group.adminBadge"), QStringLiteral("group-member-") + m_bobUid)));

    QV_FLOW(openGroupInContacts(bob, QStringLiteral("Quorvex Dev")));
    QV_FLOW(bob.waitForName(QStringLiteral("group-row-mute-all")));
    // Owner-only rows stay with the owner.
    QVERIFY(!bob.sees(Target::byName(QStringLiteral("group-row-transfer"))));
    QV_FLOW(openGroupChat(bob, QStringLiteral("Quorvex Dev")));
    QV_FLOW(bob.waitForVisible(noticeSaying(QStringLiteral("Alice 将 Bob 设为管理员"))));
}

// The owner removes Echo in remove mode (confirmed), then invites Echo back
// from the member grid; the grid and the server follow each step.
void TstGroupsFlow::removeAMemberAndInviteThemAgain()
{
    Person &alice = *m_alice;
    const QString echoCell = QStringLiteral("group-member-") + m_echoUid;
    QV_FLOW(openGroupInContacts(alice, QStringLiteral("Quorvex Dev")));
    QV_FLOW(alice.waitForName(echoCell));
    QV_FLOW(alice.clickByName(QStringLiteral("group-remove-mode")));
    QV_FLOW(alice.waitForVisible(Target::byName(QStringLiteral("group-member-remove-badge"), echoCell)));
    QV_FLOW(alice.clickByName(echoCell));
    QV_FLOW(alice.clickByName(QStringLiteral("group-confirm-ok")));
    QV_FLOW(alice.waitGone(Target::byName(echoCell)));
    QTRY_VERIFY_WITH_TIMEOUT(!isMember(kDevGroup, m_echoUid), 10000);

    QV_FLOW(alice.clickByName(QStringLiteral("group-invite")));
    QV_FLOW(alice.waitForName(QStringLiteral("group-invite-dialog")));
    // Only friends outside the group are offered.
    QVERIFY(!alice.sees(Target::byName(QStringLiteral("group-invite-row-") + m_bobUid)));
    QV_FLOW(alice.clickByName(QStringLiteral("group-invite-row-") + m_echoUid));
    QV_FLOW(alice.clickByName(QStringLiteral("group-invite-ok")));
    QV_FLOW(alice.waitGone(Target::byName(QStringLiteral("group-invite-dialog"))));
    QV_FLOW(alice.waitForName(echoCell));
    QVERIFY(isMember(kDevGroup, m_echoUid));

    // The other members are told of both in the group's chat.
    Person &bob = *m_bob;
    QV_FLOW(openGroupChat(bob, QStringLiteral("Quorvex Dev")));
    QV_FLOW(bob.waitForVisible(noticeSaying(QStringLiteral("Alice 将 Echo 移出了群聊"))));
    QV_FLOW(bob.waitForVisible(noticeSaying(QStringLiteral("Alice 邀请 Echo 加入了群聊"))));
}

// The owner sends a picture to the group and adds it to the group's shared
// materials; a member finds it under the shared photos, and closing them
// leaves the rail working.
void TstGroupsFlow::sharedPictureReachesAMember()
{
    Person &alice = *m_alice;
    Person &bob = *m_bob;
    const QString picture = m_world->scratch() + QStringLiteral("/whiteboard.png");
    QImage image(160, 120, QImage::Format_RGB32);
    image.fill(QColor(240, 200, 60));
    QVERIFY(image.save(picture));

    QV_FLOW(openGroupInContacts(alice, QStringLiteral("Quorvex Dev")));
    QV_FLOW(openFromRow(alice, QStringLiteral("group-send-message"), QStringLiteral("chat-composer")));
    QV_FLOW(alice.clickByName(QStringLiteral("composer-image")));
    QV_FLOW(chooseFile(alice, picture));
    QV_FLOW(alice.clickByName(QStringLiteral("edit-send")));
    const Target thumb = Target::byName(QStringLiteral("chat-image-thumb"), QStringLiteral("chat-message-list"));
    QV_FLOW(alice.waitForVisible(thumb));
    // The menu offers sharing once the picture is on the server.
    QTRY_VERIFY_WITH_TIMEOUT(countOf(QStringLiteral("SELECT COUNT(*) FROM group_messages WHERE gid = ?1"), {kDevGroup})
                                 > 0,
                             15000);
    QV_FLOW(chooseFromMenu(alice, thumb, ui("chat.addToGroupShare")));
    QTRY_COMPARE_WITH_TIMEOUT(countOf(QStringLiteral("SELECT COUNT(*) FROM shares WHERE gid = ?1"), {kDevGroup}), 1,
                              10000);

    QV_FLOW(openGroupInContacts(bob, QStringLiteral("Quorvex Dev")));
    QV_FLOW(bob.clickByName(QStringLiteral("group-info-share")));
    QV_FLOW(bob.waitForName(QStringLiteral("group-share-dialog")));
    // A click opens the picture in the viewer.
    QV_FLOW(bob.clickByName(QStringLiteral("share-item-0-0")));
    QV_FLOW(bob.waitForName(QStringLiteral("image-viewer")));
    QV_FLOW(bob.clickByName(QStringLiteral("image-viewer-close")));
    QV_FLOW(bob.waitGone(Target::byName(QStringLiteral("image-viewer"))));
    QV_FLOW(bob.clickByName(QStringLiteral("dialog-frame-close")));
    QV_FLOW(bob.waitGone(Target::byName(QStringLiteral("group-share-dialog"))));
    // Closed, the shared materials leave the page as it was: the next click
    // on the rail goes where it points.
    QV_FLOW(openRail(bob, "nav.favorites"));
    QV_FLOW(bob.waitForName(QStringLiteral("favorites-page"), 5000));
    // From the chat's group information they open over it, and closing them
    // (Escape) goes back to it; Escape again leaves the chat in front.
    QV_FLOW(openGroupInContacts(bob, QStringLiteral("Quorvex Dev")));
    QV_FLOW(openFromRow(bob, QStringLiteral("group-send-message"), QStringLiteral("chat-composer")));
    QV_FLOW(bob.clickByName(QStringLiteral("chat-header-group-info")));
    QV_FLOW(openFromRow(bob, QStringLiteral("group-info-share"), QStringLiteral("group-share-dialog")));
    QVERIFY(bob.sees(Target::byName(QStringLiteral("group-info-dialog"))));
    QV_FLOW(bob.pressKey(QStringLiteral("Escape")));
    QV_FLOW(bob.waitGone(Target::byName(QStringLiteral("group-share-dialog"))));
    QV_FLOW(bob.waitForVisible(Target::byName(QStringLiteral("group-info-share"))));
    QV_FLOW(bob.pressKey(QStringLiteral("Escape")));
    QV_FLOW(bob.waitGone(Target::byName(QStringLiteral("group-info-dialog"))));
    QV_FLOW(openRail(bob, "nav.favorites"));
    QV_FLOW(bob.waitForName(QStringLiteral("favorites-page"), 5000));
}

// A remark the owner gives Bob names him in the group's member grid (the
// grid showed the nickname the member list carried), in the admins dialog
// and in the notice of a message he recalls.
void TstGroupsFlow::memberNamesFollowARemark()
{
    Person &alice = *m_alice;
    const QString bobCell = QStringLiteral("group-member-") + m_bobUid;
    QV_FLOW(openGroupInContacts(alice, QStringLiteral("Quorvex Dev")));
    QV_FLOW(alice.waitForVisible(Target::byText(QStringLiteral("Bob"), bobCell)));
    QV_FLOW(setRemark(alice, QStringLiteral("Bob"), QStringLiteral("Bobby")));
    const auto remark = [&] {
        const auto rows = m_world->server().query(
            QStringLiteral("SELECT remark FROM roster_remarks WHERE owner_uid = ?1 AND friend_uid = ?2"),
            {m_aliceUid, m_bobUid});
        return rows.isEmpty() ? QString() : rows.first().value(0).toString();
    };
    QTRY_COMPARE_WITH_TIMEOUT(remark(), QStringLiteral("Bobby"), 10000);
    QV_FLOW(openGroupInContacts(alice, QStringLiteral("Quorvex Dev")));
    QV_FLOW(alice.waitForVisible(Target::byText(QStringLiteral("Bobby"), bobCell)));
    QV_FLOW(openFromRow(alice, QStringLiteral("group-row-admins"), QStringLiteral("group-admins-dialog")));
    QV_FLOW(alice.waitForVisible(
        Target::byText(QStringLiteral("Bobby"), QStringLiteral("group-admin-row-") + m_bobUid)));
    QV_FLOW(alice.clickByName(QStringLiteral("group-admins-done")));
    QV_FLOW(alice.waitGone(Target::byName(QStringLiteral("group-admins-dialog"))));

    Person &bob = *m_bob;
    const Target word = Target::byText(QStringLiteral("a word to take back"), QStringLiteral("chat-message-list"));
    QV_FLOW(openGroupChat(bob, QStringLiteral("Quorvex Dev")));
    QV_FLOW(bob.clickByName(QStringLiteral("chat-composer-field")));
    QV_FLOW(bob.typeText(word.text));
    QV_FLOW(bob.pressKey(QStringLiteral("Return")));
    QV_FLOW(openGroupChat(alice, QStringLiteral("Quorvex Dev")));
    QV_FLOW(alice.waitForVisible(word));
    QV_FLOW(chooseFromMenu(bob, word, ui("chat.revoke")));
    QV_FLOW(alice.waitGone(word));
    QV_FLOW(alice.waitForVisible(
        noticeSaying(ui("revoke.opRevoked").replace(QStringLiteral("{op}"), QStringLiteral("\"Bobby\"")))));
}

void TstGroupsFlow::renameAnnounceAndAMemberLeaves()
{
    Person &alice = *m_alice;
    Person &bob = *m_bob;
    // The member has the group's chat open throughout.
    QV_FLOW(openGroupChat(bob, QStringLiteral("Quorvex Dev")));

    // The owner: rename and announcement.
    QV_FLOW(openRail(alice, "nav.contacts"));
    QV_FLOW(alice.clickByText(QStringLiteral("Quorvex Dev"), QStringLiteral("contacts-list")));
    QV_FLOW(openFromRow(alice, QStringLiteral("group-row-name"), QStringLiteral("group-prompt")));
    QV_FLOW(alice.clickByName(QStringLiteral("group-prompt-field")));
    QV_FLOW(alice.pressKey(QStringLiteral("Ctrl+A")));
    QV_FLOW(alice.typeText(QStringLiteral("Team Q")));
    QV_FLOW(alice.clickByName(QStringLiteral("group-prompt-save")));
    QV_FLOW(alice.waitForVisible(Target::byText(QStringLiteral("Team Q"), QStringLiteral("group-header"))));
    QV_FLOW(openFromRow(alice, QStringLiteral("group-row-notice"), QStringLiteral("group-prompt")));
    QV_FLOW(alice.clickByName(QStringLiteral("group-prompt-field")));
    QV_FLOW(alice.typeText(QStringLiteral("Standup at 10")));
    QV_FLOW(alice.clickByName(QStringLiteral("group-prompt-save")));
    QV_FLOW(alice.waitForVisible(Target::byText(QStringLiteral("Standup at 10"), QStringLiteral("group-row-notice"))));

    // The member's roster follows the rename at once (the open chat's header
    // and the chats list); the chat shows both notices.
    QV_FLOW(bob.waitForVisible(Target::byText(QStringLiteral("Team Q"), QStringLiteral("chat-header"))));
    QV_FLOW(bob.waitForVisible(Target::byText(QStringLiteral("Team Q"), QStringLiteral("chatsList"))));
    QV_FLOW(bob.waitForVisible(noticeSaying(QStringLiteral("Alice 将群名称改为“Team Q”"))));
    QV_FLOW(bob.waitForVisible(noticeSaying(QStringLiteral("Alice 更新了群公告：Standup at 10"))));
    QVERIFY(!bob.sees(Target::byName(QStringLiteral("chat-readonly-notice"))));
    QV_FLOW(bob.clickByName(QStringLiteral("chat-header-group-info")));
    QV_FLOW(openFromRow(bob, QStringLiteral("group-row-leave"), QStringLiteral("group-confirm")));
    QV_FLOW(bob.clickByName(QStringLiteral("group-confirm-ok")));
    QV_FLOW(bob.waitForName(QStringLiteral("chat-readonly-notice")));
    QVERIFY(!bob.sees(Target::byName(QStringLiteral("chat-composer"))));
    QTRY_VERIFY_WITH_TIMEOUT(!isMember(kDevGroup, m_bobUid), 10000);
    QV_FLOW(openGroupChat(alice, QStringLiteral("Team Q")));
    // The server's notice shows as the server wrote it, in the chat and in
    // the chats list.
    const QString left = QStringLiteral("Bob 退出了群聊");
    QV_FLOW(alice.waitForVisible(noticeSaying(left)));
    Target preview = Target::byText(left, QStringLiteral("chatsList"));
    preview.partial = true;
    QV_FLOW(alice.waitForVisible(preview));

    // The former member: the group's current name, and no member controls.
    QV_FLOW(bob.waitForVisible(Target::byText(QStringLiteral("Team Q"), QStringLiteral("chat-header"))));
    QVERIFY(!bob.sees(Target::byText(QStringLiteral("Quorvex Dev"), QStringLiteral("chat-header"))));
    QV_FLOW(bob.clickByName(QStringLiteral("chat-header-group-info")));
    QV_FLOW(bob.waitForName(QStringLiteral("group-left-note")));
    QV_FLOW(bob.waitForVisible(Target::byText(QStringLiteral("Team Q"), QStringLiteral("group-info-dialog"))));
    for (const char *control : {"group-invite", "group-row-name", "group-row-alias", "group-info-share", "group-row-leave"})
        QVERIFY2(!bob.sees(Target::byName(QString::fromLatin1(control))), control);
    QV_FLOW(bob.clickByName(QStringLiteral("dialog-frame-close")));
    QV_FLOW(bob.waitGone(Target::byName(QStringLiteral("group-left-note"))));
}

// The group Bob left stays left when he signs out, another account signs in
// and out on the same program, and Bob signs in again: its chat has no
// composer, and its details say he is no longer in it.
void TstGroupsFlow::leftGroupStaysLeftAcrossSignIns()
{
    Person &bob = *m_bob;
    QV_FLOW(bob.resetScreen());
    for (const QString &email : {QStringLiteral("carl@flows.test"), QStringLiteral("bob@example.org")}) {
        QV_FLOW(bob.clickByName(QStringLiteral("shell-logout")));
        QV_FLOW(signInByEmail(bob, email));
    }
    // Once the groups are read (the contacts list shows his other group), the
    // left one is known as left: not only at a later refresh of the roster.
    QV_FLOW(openRail(bob, "nav.contacts"));
    QV_FLOW(bob.waitForVisible(Target::byText(QStringLiteral("Alice, Bob, Echo"), QStringLiteral("contacts-list"))));
    QV_FLOW(openGroupChat(bob, QStringLiteral("Team Q")));
    QVERIFY(bob.sees(Target::byName(QStringLiteral("chat-readonly-notice"))));
    QVERIFY(!bob.sees(Target::byName(QStringLiteral("chat-composer"))));
    QV_FLOW(bob.clickByName(QStringLiteral("chat-header-group-info")));
    QV_FLOW(bob.waitForName(QStringLiteral("group-left-note")));
    QVERIFY(!bob.sees(Target::byName(QStringLiteral("group-row-leave"))));
    QV_FLOW(bob.clickByName(QStringLiteral("dialog-frame-close")));
    QV_FLOW(bob.waitGone(Target::byName(QStringLiteral("group-left-note"))));
}

// Bob makes a group with Alice and removes her while her chat of it is open:
// the removal's notice reaches her chat at once and the composer stays; what
// she sends then is refused by the server and marked failed with the reason,
// and the chat turns read-only. The reason's line stays with that chat: not
// in her chat with Bob, nor back in the group's. Invited again while the
// group's chat is open, she has the composer back with the newest lines in
// sight. The failed mark is still there when the program is started again.
void TstGroupsFlow::refusedSendStaysFailedAfterRestart()
{
    Person &bob = *m_bob;
    QV_FLOW(openRail(bob, "nav.chats"));
    QV_FLOW(bob.clickByName(QStringLiteral("chatsNewGroup")));
    QV_FLOW(bob.clickByText(QStringLiteral("Alice"), QStringLiteral("createGroupList")));
    QV_FLOW(bob.clickByName(QStringLiteral("createGroupConfirm")));
    QV_FLOW(bob.waitForName(QStringLiteral("chat-composer-field")));
    const auto bobsGroup = [&] {
        const auto rows = m_world->server().query(QStringLiteral("SELECT gid FROM groups_ WHERE owner_uid = ?1"),
                                                  {m_bobUid});
        return rows.isEmpty() ? QString() : rows.first().value(0).toString();
    };
    QTRY_VERIFY_WITH_TIMEOUT(!bobsGroup().isEmpty(), 10000);
    const QString gid = bobsGroup();
    QV_FLOW(bob.clickByName(QStringLiteral("chat-composer-field")));
    QV_FLOW(bob.typeText(QStringLiteral("Bob's corner")));
    QV_FLOW(bob.pressKey(QStringLiteral("Return")));

    Person &alice = *m_alice;
    Target row = Target::byText(QStringLiteral("Bob, Alice"), QStringLiteral("chatsList"));
    row.partial = true;
    QV_FLOW(openRail(alice, "nav.chats"));
    QV_FLOW(alice.click(row));
    QV_FLOW(alice.waitForName(QStringLiteral("chat-composer-field")));

    QV_FLOW(bob.clickByName(QStringLiteral("chat-header-group-info")));
    QV_FLOW(openFromRow(bob, QStringLiteral("group-remove-mode"), QStringLiteral("group-member-remove-badge")));
    QV_FLOW(bob.clickByName(QStringLiteral("group-member-") + m_aliceUid));
    QV_FLOW(bob.clickByName(QStringLiteral("group-confirm-ok")));
    QTRY_VERIFY_WITH_TIMEOUT(!isMember(gid, m_aliceUid), 10000);
    QV_FLOW(alice.waitForVisible(noticeSaying(QStringLiteral("Bob 将 Alice 移出了群聊"))));
    QVERIFY(alice.sees(Target::byName(QStringLiteral("chat-composer"))));

    QV_FLOW(alice.clickByName(QStringLiteral("chat-composer-field")));
    QV_FLOW(alice.typeText(QStringLiteral("still here?")));
    QV_FLOW(alice.pressKey(QStringLiteral("Return")));
    const Target failed = Target::byName(QStringLiteral("image-upload-side-status"), QStringLiteral("chat-message-list"));
    const Target errorLine = Target::byName(QStringLiteral("chat-error-line"));
    QV_FLOW(alice.waitForVisible(failed));
    QV_FLOW(alice.waitForVisible(Target::byText(ui("chat.groupLeft"), QStringLiteral("chat-error-line"))));
    QV_FLOW(alice.waitForName(QStringLiteral("chat-readonly-notice")));

    QV_FLOW(alice.click(Target::byText(QStringLiteral("Team Q"), QStringLiteral("chatsList"))));
    QV_FLOW(alice.waitForName(QStringLiteral("chat-composer-field")));
    QVERIFY(!alice.sees(errorLine));
    QV_FLOW(alice.click(row));
    QV_FLOW(alice.waitForName(QStringLiteral("chat-readonly-notice")));
    QVERIFY(!alice.sees(errorLine));

    QV_FLOW(bob.clickByName(QStringLiteral("group-invite")));
    QV_FLOW(bob.waitForName(QStringLiteral("group-invite-dialog")));
    QV_FLOW(bob.clickByName(QStringLiteral("group-invite-row-") + m_aliceUid));
    QV_FLOW(bob.clickByName(QStringLiteral("group-invite-ok")));
    QV_FLOW(bob.waitGone(Target::byName(QStringLiteral("group-invite-dialog"))));
    QTRY_VERIFY_WITH_TIMEOUT(isMember(gid, m_aliceUid), 10000);
    QV_FLOW(alice.waitForName(QStringLiteral("chat-composer-field")));
    QV_FLOW(alice.waitForVisible(noticeSaying(QStringLiteral("Bob 邀请 Alice 加入了群聊"))));
    QV_FLOW(alice.waitForVisible(failed));
    QVERIFY(!alice.sees(Target::byName(QStringLiteral("chat-readonly-notice"))));
    QVERIFY(!alice.sees(errorLine));
    QV_FLOW(bob.clickByName(QStringLiteral("dialog-frame-close")));

    m_world->closeLocal();
    m_alice = &m_world->local(QStringLiteral("alice"));
    Person &again = *m_alice;
    QV_FLOW(again.waitForName(QStringLiteral("home-shell"), 30000));
    QV_FLOW(openRail(again, "nav.chats"));
    QV_FLOW(again.click(row));
    Target text = Target::byText(QStringLiteral("still here?"), QStringLiteral("chat-message-list"));
    QV_FLOW(again.waitForVisible(text));
    QV_FLOW(again.waitForVisible(failed));
}

// "Jump to chat" on a shared item closes the shared materials and the
// group's information over the chat, so the chat shows the message.
void TstGroupsFlow::sharedItemJumpsToItsMessage()
{
    Person &alice = *m_alice;
    QV_FLOW(openGroupChat(alice, QStringLiteral("Team Q")));
    QV_FLOW(alice.clickByName(QStringLiteral("chat-header-group-info")));
    QV_FLOW(openFromRow(alice, QStringLiteral("group-info-share"), QStringLiteral("group-share-dialog")));
    QV_FLOW(chooseFromMenu(alice, Target::byName(QStringLiteral("share-item-0-0")), ui("share.goto")));
    QV_FLOW(alice.waitGone(Target::byName(QStringLiteral("group-share-dialog"))));
    QV_FLOW(alice.waitGone(Target::byName(QStringLiteral("group-info-dialog"))));
    QV_FLOW(alice.waitForVisible(Target::byName(QStringLiteral("chat-image-thumb"), QStringLiteral("chat-message-list"))));
}

QV_TEST_MAIN(TstGroupsFlow)

} // namespace groups_flow

#include "tst_groups_flow.moc"
