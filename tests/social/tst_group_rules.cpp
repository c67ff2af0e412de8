/*
 * Calls the pure group functions directly with small hand-built records, so no server, session or
 * widget takes part. Where a slot has a partner ending in _data, QTest runs the partner first to
 * build a table and then the slot once for each row; the other slots compare in place. Replies and
 * labels are compared with English text, which is why the language is set before the first test.
 */
#include "app/core/l10n/app_strings.h"
#include "app/social/groups/group_rules.h"
#include "testutil/test_main.h"

#include <QTest>

namespace tst_group_rules {

using namespace GroupRules;

namespace {

// The result is wrapped in an optional although it has a value, because the "info" column holds
// std::optional<GroupInfo> and QTest requires the streamed type to match the column type exactly.
std::optional<GroupInfo> details(const QString &owner, bool myIsAdmin)
{
    GroupInfo info;
    info.gOwnerUserUid = owner;
    info.myIsAdmin = myIsAdmin;
    return info;
}

// The admin flag defaults to false, also for the uid "boss" that the tests use as the owner. A
// refusal to remove him therefore has to come from comparing uids, not from the flag.
GroupMemberInfo member(const QString &uid, bool admin = false)
{
    GroupMemberInfo m;
    m.userUid = uid;
    m.nickname = uid;
    m.isAdmin = admin;
    return m;
}

} // namespace

// The pure rules of the group screens: roles, removability, the member grid,
// management replies and labels.
class TstGroupRules : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { AppStrings::setLanguage(QStringLiteral("en")); }
    void roles_data();
    void roles();
    void removability_data();
    void removability();
    void removeChecks();
    void grid_data();
    void grid();
    void replies_data();
    void replies();
    void labels();
    void inviteCandidatesKeepRosterOrder();
};

void TstGroupRules::roles_data()
{
    QTest::addColumn<std::optional<GroupInfo>>("info");
    QTest::addColumn<QString>("me");
    QTest::addColumn<bool>("owner");
    QTest::addColumn<bool>("manager");
    QTest::newRow("owner") << details("u1", false) << "u1" << true << true;
    // u2 is not the owner u1, so the flag alone makes him a manager. The row above is the reverse:
    // the owner is a manager without the flag.
    QTest::newRow("admin") << details("u1", true) << "u2" << false << true;
    QTest::newRow("member") << details("u1", false) << "u2" << false << false;
    QTest::newRow("no details") << std::optional<GroupInfo>() << "u1" << false << false;
    // Signed out: an empty uid never matches, even an empty owner.
    QTest::newRow("signed out") << details("", false) << "" << false << false;
    // Details are present but name no owner. GroupInfo{} is wrapped explicitly to match the column
    // type; a bare std::optional<GroupInfo>() would repeat the "no details" row.
    QTest::newRow("owner unknown") << std::optional<GroupInfo>(GroupInfo{}) << "u1" << false << false;
}

void TstGroupRules::roles()
{
    QFETCH(std::optional<GroupInfo>, info);
    QFETCH(QString, me);
    const Roles r = rolesOf(info, me);
    // QTEST fetches the named column of the current row and compares with it, so expected values
    // need no QFETCH.
    QTEST(r.owner, "owner");
    QTEST(r.manager, "manager");
}

void TstGroupRules::removability_data()
{
    QTest::addColumn<bool>("editMode");
    QTest::addColumn<bool>("iAmOwner");
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("targetAdmin");
    QTest::addColumn<bool>("removable");
    // Me is "me"; the owner is "me" when iAmOwner, else "boss".
    QTest::newRow("not in remove mode") << false << true << "m1" << false << false;
    QTest::newRow("owner: plain member") << true << true << "m1" << false << true;
    QTest::newRow("owner: admin") << true << true << "a1" << true << true;
    QTest::newRow("owner: himself") << true << true << "me" << false << false;
    QTest::newRow("admin: plain member") << true << false << "m1" << false << true;
    // The same target a1 is removable for the owner three rows up; an admin may remove plain
    // members but not another admin.
    QTest::newRow("admin: other admin") << true << false << "a1" << true << false;
    QTest::newRow("admin: owner") << true << false << "boss" << false << false;
    QTest::newRow("admin: himself") << true << false << "me" << true << false;
}

void TstGroupRules::removability()
{
    QFETCH(bool, editMode);
    QFETCH(bool, iAmOwner);
    QFETCH(QString, target);
    QFETCH(bool, targetAdmin);
    const QString owner = iAmOwner ? QStringLiteral("me") : QStringLiteral("boss");
    // The fields are owner, then manager. Each row acts as a manager, so a caller without any role
    // is covered in removeChecks() instead.
    const Roles r{iAmOwner, true};
    QTEST(isRemovable(member(target, targetAdmin), editMode, r, QStringLiteral("me"), owner), "removable");
}

void TstGroupRules::removeChecks()
{
    const QString me = QStringLiteral("me");
    const Roles owner{true, true};
    const Roles admin{false, true};
    const Roles plain{false, false};
    // m1 is an ordinary member whom an admin may remove, as the last check shows, so here it is
    // the missing role that gives Silent.
    QCOMPARE(removeCheck(member("m1"), plain, false, me, "boss"), RemoveCheck::Silent);
    QCOMPARE(removeCheck(member("m1"), owner, true, me, me), RemoveCheck::Silent); // busy
    QCOMPARE(removeCheck(member("a1", true), admin, false, me, "boss"), RemoveCheck::CannotRemoveAdmin);
    QCOMPARE(removeCheck(member("boss"), admin, false, me, "boss"), RemoveCheck::CannotRemoveAdmin);
    // Here me is both the acting user and the owner. The answer about himself has to win over the
    // one that protects owners and admins.
    QCOMPARE(removeCheck(member(me), owner, false, me, me), RemoveCheck::CannotRemoveSelf);
    QCOMPARE(removeCheck(member("a1", true), owner, false, me, me), RemoveCheck::Allowed);
    QCOMPARE(removeCheck(member("m1"), admin, false, me, "boss"), RemoveCheck::Allowed);
}

void TstGroupRules::grid_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<int>("columns");
    QTest::addColumn<double>("cell");
    QTest::addColumn<double>("avatar");
    // The expected numbers fit a gap of 12 between columns and an avatar of 0.72 of the cell. For
    // 300 and 4 columns: (300 - 3 * 12) / 4 = 66, and 66 * 0.72 = 47.52.
    QTest::newRow("300") << 300.0 << 4 << 66.0 << 47.52;
    QTest::newRow("388") << 388.0 << 5 << 68.0 << 48.96;
    // The cell is (250 - 36) / 4 = 53.5. Its avatar would be 38.52 and is raised to 40.
    QTest::newRow("250: at least 4 columns") << 250.0 << 4 << 53.5 << 40.0;
    // The cell is (800 - 7 * 12) / 8 = 89.5. Its avatar would be 64.44 and is held at 52.
    QTest::newRow("800: at most 8 columns") << 800.0 << 8 << 89.5 << 52.0;
}

void TstGroupRules::grid()
{
    QFETCH(double, width);
    const GridLayout g = gridLayout(width);
    QTEST(g.columns, "columns");
    QFETCH(double, cell);
    QFETCH(double, avatar);
    // Values such as 47.52 have no exact binary form, so the comparison is relative; that works
    // because no row expects zero. QVERIFY2 prints the computed number, which a plain QVERIFY
    // would not show.
    QVERIFY2(qFuzzyCompare(g.cellWidth, cell), qPrintable(QString::number(g.cellWidth)));
    QVERIFY2(qFuzzyCompare(g.avatarSize, avatar), qPrintable(QString::number(g.avatarSize)));
}

void TstGroupRules::replies_data()
{
    QTest::addColumn<std::optional<QString>>("reply");
    QTest::addColumn<QString>("notOwnerTip");
    QTest::addColumn<QString>("notMemberTip");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("text");
    // An empty optional means that no answer came. The "empty text" row differs: an answer came
    // and its code is empty, so it gets the code message and not the network error.
    const std::optional<QString> none;
    QTest::newRow("done") << std::optional<QString>("1") << "" << "" << true << "Done!";
    QTest::newRow("no answer") << none << "" << "" << false << "Network error. Please try again.";
    QTest::newRow("not owner") << std::optional<QString>("2") << "" << "" << false << "Only the group owner can do this";
    // A tip given by the caller replaces the default text for that code; an empty tip keeps the
    // default.
    QTest::newRow("not owner, own tip") << std::optional<QString>("2") << "Owner only!" << "" << false << "Owner only!";
    QTest::newRow("not member") << std::optional<QString>("3") << "" << "" << false << "That user is not in the group";
    QTest::newRow("not member, own tip") << std::optional<QString>("3") << "" << "Gone" << false << "Gone";
    QTest::newRow("other code") << std::optional<QString>("17") << "" << "" << false << "Action failed (code=17)";
    QTest::newRow("empty text") << std::optional<QString>("") << "" << "" << false << "Action failed (code=)";
}

void TstGroupRules::replies()
{
    QFETCH(std::optional<QString>, reply);
    QFETCH(QString, notOwnerTip);
    QFETCH(QString, notMemberTip);
    const Feedback f = feedbackFor(reply, QStringLiteral("Done!"), notOwnerTip, notMemberTip);
    QTEST(f.ok, "ok");
    QTEST(f.text, "text");
}

void TstGroupRules::labels()
{
    QCOMPARE(autoClearLabel(0), QStringLiteral("Off"));
    QCOMPARE(autoClearLabel(-2), QStringLiteral("Off"));
    QCOMPARE(autoClearLabel(3), QStringLiteral("3 days"));
    QCOMPARE(autoClearLabel(7), QStringLiteral("1 week"));
    QCOMPARE(autoClearLabel(30), QStringLiteral("1 month"));
    QCOMPARE(autoClearLabel(14), QStringLiteral("14")); // set by another client
    GroupInfo info;
    // The name is set but empty, and the header still falls back to the title passed in.
    info.gName = QStringLiteral("");
    info.gMemberCount = QStringLiteral("12");
    QCOMPARE(headerName(info, QStringLiteral("Title")), QStringLiteral("Title"));
    // A negative count means not known yet, so the count in the record is used. A known 45 wins
    // over the record's 12, and with neither the text is empty.
    QCOMPARE(countText(-1, info), QStringLiteral("12"));
    QCOMPARE(countText(45, info), QStringLiteral("45"));
    QCOMPARE(countText(-1, std::nullopt), QString());
    QCOMPARE(myNicknameInGroup(std::nullopt, QStringLiteral("Me")), QStringLiteral("Me"));
    info.nicknameInGroup = QStringLiteral("Boss");
    QCOMPARE(myNicknameInGroup(info, QStringLiteral("Me")), QStringLiteral("Boss"));
}

void TstGroupRules::inviteCandidatesKeepRosterOrder()
{
    QList<FriendEntity> friends;
    // The uids are out of order on purpose: a result sorted by uid would give f2 before f3 and
    // fail below.
    for (const char *uid : {"f3", "f1", "f2"}) {
        FriendEntity f;
        f.userUid = QString::fromLatin1(uid);
        friends.append(f);
    }
    // f1 drops out as a member already. The member x is no friend and changes nothing, which
    // leaves f3 and f2.
    const QList<FriendEntity> left = inviteCandidates(friends, {member("f1"), member("x")});
    // QCOMPARE returns from the test on a mismatch, so the indexing below cannot run past a
    // shorter list.
    QCOMPARE(left.size(), 2);
    QCOMPARE(left[0].userUid, QStringLiteral("f3"));
    QCOMPARE(left[1].userUid, QStringLiteral("f2"));
}

QV_TEST_MAIN(TstGroupRules)

} // namespace tst_group_rules

#include "tst_group_rules.moc"
