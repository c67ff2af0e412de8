#include "flows/flow_steps.h"
#include "flows/flow_world.h"
#include "testutil/test_main.h"

#include <QTest>

namespace friends_flow {

using namespace qv::flows;

// Two new addresses sign up by e-mail code on the login page (one with the
// keyboard alone, after a mistyped address was refused) and become
// friends through the contacts page: the request carries a greeting the
// other side reads, the rail's Contacts entry counts the new request, and the
// answered request leaves the list at once; each then finds the other among
// their contacts, the server holds the friendship both ways, and the one who
// asked finds a chat with the new friend that says so, ready for typing, and
// keeps what was typed there as a draft (spaces alone are none). A chat opened
// twice from the contacts, before anyone wrote, stays the same writable chat.
class TstFriendsFlow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void signUpTwoAddressesAndBecomeFriends();
};

// Escape closes a dialog opened by a click, before anything inside it was
// clicked; the next click on the rail goes where it points (the dialog had
// stayed, and that click only closed it).
FlowStep escapeThenRail(Person &person, const char *railKey, const QString &page)
{
    QV_STEP(openRail(person, "nav.contacts"));
    QV_STEP(person.clickByName(QStringLiteral("contacts-add")));
    QV_STEP(person.waitForName(QStringLiteral("add-friend-search")));
    QV_STEP(person.pressKey(QStringLiteral("Escape")));
    QV_STEP(person.waitGone(Target::byName(QStringLiteral("add-friend-search"))));
    QV_STEP(openRail(person, railKey));
    return person.waitForName(page, 5000);
}

// With the keyboard only: text with no dot after its at-sign is refused by
// the page, an address with a comma by the server (no code, no account);
// Enter in the address field asks for a code and moves on to the code field,
// where Enter signs in.
FlowStep signInWithEnter(Person &person, FlowWorld &world, const QString &email)
{
    QV_STEP(person.waitForName(QStringLiteral("login-page"), 30000));
    if (!person.sees(Target::byName(QStringLiteral("login-email"))))
        QV_STEP(person.clickByName(QStringLiteral("login-mode-link")));
    QV_STEP(person.clickByName(QStringLiteral("login-email")));
    QV_STEP(person.typeText(email.section(u'@', 0, 0) + QStringLiteral("@localhost")));
    QV_STEP(person.pressKey(QStringLiteral("Return")));
    QV_STEP(person.waitForVisible(Target::byText(ui("login.enterValidEmail"), QStringLiteral("app-snack-bar"))));
    const QString mistyped = email.section(u'@', 0, 0) + QStringLiteral(",bob@") + email.section(u'@', 1);
    QV_STEP(person.pressKey(QStringLiteral("Ctrl+A")));
    QV_STEP(person.typeText(mistyped));
    QV_STEP(person.pressKey(QStringLiteral("Return")));
    // The server's refusal, as a code request that failed.
    QV_STEP(person.waitForVisible(Target::byText(QStringLiteral("邮箱地址格式不正确"), QStringLiteral("app-snack-bar"))));
    if (!world.server().uidOfEmail(mistyped).isEmpty())
        return FlowStep::failure(QStringLiteral("the server made an account of %1").arg(mistyped));
    QV_STEP(person.clickByName(QStringLiteral("login-email")));
    QV_STEP(person.pressKey(QStringLiteral("Ctrl+A")));
    QV_STEP(person.typeText(email));
    QV_STEP(person.pressKey(QStringLiteral("Return")));
    // The caret moved on to the code field: the code typed there signs in.
    QV_STEP(person.typeText(QStringLiteral("123456")));
    QV_STEP(person.pressKey(QStringLiteral("Return")));
    return person.waitForName(QStringLiteral("home-shell"), 30000);
}

// The preview line of a row of the chats list.
Target previewOf(const QString &title, const QString &text)
{
    Target t = Target::area(QStringLiteral("conversation-preview"), title, QStringLiteral("chatsList"));
    t.text = text;
    t.partial = true;
    return t;
}

void TstFriendsFlow::signUpTwoAddressesAndBecomeFriends()
{
    FlowWorld world;
    QVERIFY2(world.start(), qPrintable(world.error()));
    Person &ann = world.local(QStringLiteral("ann"));
    Person &ben = world.remote(QStringLiteral("ben"));
    QV_FLOW(signInWithEnter(ann, world, QStringLiteral("ann@flows.test")));
    QV_FLOW(signInByEmail(ben, QStringLiteral("ben@flows.test")));
    const QString annUid = world.server().uidOfEmail(QStringLiteral("ann@flows.test"));
    const QString benUid = world.server().uidOfEmail(QStringLiteral("ben@flows.test"));
    QVERIFY(!annUid.isEmpty() && !benUid.isEmpty());

    // Ann asks with a greeting. Search is off until there is something to
    // look for, and the dialog stays where it stood as the result makes it taller.
    const QString greeting = QStringLiteral("Hi Ben, Ann from the flows");
    QV_FLOW(openRail(ann, "nav.contacts"));
    QV_FLOW(ann.clickByName(QStringLiteral("contacts-add")));
    QV_FLOW(ann.clickByName(QStringLiteral("add-friend-search")));
    QVERIFY(!ann.stateOf(QStringLiteral("add-friend-search-button")).value(QStringLiteral("enabled")).toBool());
    const QPoint searchAt = ann.placeOf(Target::byName(QStringLiteral("add-friend-search")));
    QV_FLOW(ann.typeText(QStringLiteral("ben@flows.test")));
    QV_FLOW(ann.clickByName(QStringLiteral("add-friend-search-button")));
    QV_FLOW(ann.waitForName(QStringLiteral("add-friend-greeting")));
    QCOMPARE(ann.placeOf(Target::byName(QStringLiteral("add-friend-search"))), searchAt);
    QV_FLOW(ann.clickByName(QStringLiteral("add-friend-greeting")));
    QV_FLOW(ann.typeText(greeting));
    QV_FLOW(ann.clickByName(QStringLiteral("add-friend-send")));
    QV_FLOW(ann.waitGone(Target::byName(QStringLiteral("add-friend-send"))));

    // Ben, on another page, sees the count on the rail's Contacts entry.
    QV_FLOW(openRail(ben, "nav.chats"));
    const QString contactsEntry = QStringLiteral("nav-rail-entry-1");
    const auto contactsBadge = [&] { return ben.stateOf(contactsEntry).value(QStringLiteral("badge")).toString(); };
    QTRY_COMPARE_WITH_TIMEOUT(contactsBadge(), QStringLiteral("1"), 15000);

    // The greeting shows with the request; opening the requests reads them.
    QV_FLOW(openRail(ben, "nav.contacts"));
    QV_FLOW(ben.clickByText(QStringLiteral("ann"), QStringLiteral("contacts-list")));
    const QString requestRow = QStringLiteral("friend-request-") + annUid;
    QV_FLOW(ben.waitForVisible(Target::byText(greeting, requestRow)));
    QTRY_COMPARE_WITH_TIMEOUT(contactsBadge(), QString(), 10000);

    // Accepted: the row behind the sheet goes while the sheet is still open.
    QV_FLOW(ben.clickByName(QStringLiteral("friend-request-accept")));
    QV_FLOW(ben.waitGone(Target::byName(QStringLiteral("friend-request-accept"))));
    QV_FLOW(ben.waitForVisible(Target::byText(ui("contacts.noNewFriends"), QStringLiteral("contacts-list"))));
    QVERIFY(ben.sees(Target::byName(QStringLiteral("friend-requests-panel"))));
    QV_FLOW(ben.clickByName(QStringLiteral("dialog-frame-close")));
    QV_FLOW(ben.waitGone(Target::byName(QStringLiteral("friend-requests-panel"))));
    QTRY_VERIFY_WITH_TIMEOUT(world.server().areFriends(annUid, benUid), 15000);

    // Each sees the other among their friends without a manual refresh.
    QV_FLOW(ben.waitForVisible(Target::byText(QStringLiteral("ann"), QStringLiteral("contacts-list"))));
    QV_FLOW(ann.waitForVisible(Target::byText(QStringLiteral("ben"), QStringLiteral("contacts-list"))));

    // Ann, who asked, is told in a chat with Ben that they are friends now.
    // The chat opened from the list takes what she types; what she leaves
    // unsent is a draft, unless it is only spaces.
    QV_FLOW(openRail(ann, "nav.chats"));
    QV_FLOW(ann.clickByText(QStringLiteral("ben"), QStringLiteral("chatsList")));
    QV_FLOW(ann.waitForVisible(Target::byText(QStringLiteral("ben"), QStringLiteral("chat-header"))));
    QV_FLOW(ann.waitForVisible(Target::byText(ui("chat.system.friendAdded"), QStringLiteral("chat-message-list"))));
    QV_FLOW(ann.typeText(QStringLiteral("see you soon")));
    QV_FLOW(openRail(ann, "nav.contacts"));
    QV_FLOW(openRail(ann, "nav.chats"));
    QV_FLOW(ann.waitForVisible(previewOf(QStringLiteral("ben"), ui("chats.draft") + QStringLiteral("see you soon"))));
    QV_FLOW(ann.clickByText(QStringLiteral("ben"), QStringLiteral("chatsList")));
    QV_FLOW(ann.waitForVisible(Target::byText(QStringLiteral("ben"), QStringLiteral("chat-header"))));
    QV_FLOW(ann.pressKey(QStringLiteral("Ctrl+A")));
    QV_FLOW(ann.typeText(QStringLiteral("   ")));
    QV_FLOW(openRail(ann, "nav.contacts"));
    QV_FLOW(openRail(ann, "nav.chats"));
    QV_FLOW(ann.waitForVisible(Target::byText(QStringLiteral("ben"), QStringLiteral("chatsList"))));
    QV_FLOW(ann.waitGone(previewOf(QStringLiteral("ben"), ui("chats.draft"))));

    // Ben has no chat with Ann yet: "Message" from her profile twice opens
    // the same empty chat, ready to write, and one row named after her.
    for (int time = 0; time < 2; ++time) {
        QV_FLOW(openChatFromContacts(ben, QStringLiteral("ann")));
        QV_FLOW(ben.waitForVisible(Target::byText(QStringLiteral("ann"), QStringLiteral("chat-header"))));
        QVERIFY(!ben.sees(Target::byName(QStringLiteral("chat-deleted"))));
    }
    QV_FLOW(openRail(ben, "nav.chats"));
    QV_FLOW(ben.waitForVisible(Target::byText(QStringLiteral("ann"), QStringLiteral("chatsList"))));
    QCOMPARE(ben.count(Target::byText(ui("chats.noMessage"), QStringLiteral("chatsList"))), 1);

    QV_FLOW(escapeThenRail(ann, "nav.favorites", QStringLiteral("favorites-page")));
    QV_FLOW(escapeThenRail(ben, "nav.favorites", QStringLiteral("favorites-page")));
}

QV_TEST_MAIN(TstFriendsFlow)

} // namespace friends_flow

#include "tst_friends_flow.moc"
