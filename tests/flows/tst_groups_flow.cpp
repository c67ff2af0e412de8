#include "flows/flow_steps.h"
#include "flows/flow_world.h"
#include "testutil/test_main.h"

#include <QTest>

namespace groups_flow {

using namespace qv::flows;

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

// The owner of the development server's group renames it and sets its
// announcement from the contacts page; a member opens its chat, leaves the
// group from the chat's group info, and the chat turns read-only with its
// notice while the server no longer counts the member.
class TstGroupsFlow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void renameAnnounceAndAMemberLeaves();
};

void TstGroupsFlow::renameAnnounceAndAMemberLeaves()
{
    FlowWorld world;
    QVERIFY2(world.start(), qPrintable(world.error()));
    Person &alice = world.local(QStringLiteral("alice"));
    Person &bob = world.remote(QStringLiteral("bob"));
    QV_FLOW(signInByEmail(alice, QStringLiteral("alice@example.org")));
    QV_FLOW(signInByEmail(bob, QStringLiteral("bob@example.org")));
    const QString bobUid = world.server().uidOfEmail(QStringLiteral("bob@example.org"));
    QVERIFY(!bobUid.isEmpty());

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

    // The member opens the chat and leaves from its group info.
    QV_FLOW(openRail(bob, "nav.contacts"));
    // The member's roster may still name the group as before the rename.
    if (!bob.click(Target::byText(QStringLiteral("Team Q"), QStringLiteral("contacts-list")), 2000).ok)
        QV_FLOW(bob.clickByText(QStringLiteral("Quorvex Dev"), QStringLiteral("contacts-list")));
    QV_FLOW(openFromRow(bob, QStringLiteral("group-send-message"), QStringLiteral("chat-composer")));
    QVERIFY(!bob.sees(Target::byName(QStringLiteral("chat-readonly-notice"))));
    QV_FLOW(bob.clickByName(QStringLiteral("chat-header-group-info")));
    QV_FLOW(openFromRow(bob, QStringLiteral("group-row-leave"), QStringLiteral("group-confirm")));
    QV_FLOW(bob.clickByName(QStringLiteral("group-confirm-ok")));
    QV_FLOW(bob.waitForName(QStringLiteral("chat-readonly-notice")));
    QVERIFY(!bob.sees(Target::byName(QStringLiteral("chat-composer"))));
    const auto rows = world.server().query(QStringLiteral("SELECT COUNT(*) FROM members WHERE gid = ?1 AND uid = ?2"),
                                           {QStringLiteral("200001"), bobUid});
    QVERIFY(!rows.isEmpty());
    QCOMPARE(rows.first().value(0).toInt(), 0);
}

QV_TEST_MAIN(TstGroupsFlow)

} // namespace groups_flow

#include "tst_groups_flow.moc"
