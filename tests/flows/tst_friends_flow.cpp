#include "flows/flow_steps.h"
#include "flows/flow_world.h"
#include "testutil/test_main.h"

#include <QTest>

namespace friends_flow {

using namespace qv::flows;

// Two new addresses sign up by e-mail code on the login page and become
// friends through the contacts page: each then finds the other among their
// contacts, and the server holds the friendship both ways.
class TstFriendsFlow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void signUpTwoAddressesAndBecomeFriends();
};

void TstFriendsFlow::signUpTwoAddressesAndBecomeFriends()
{
    FlowWorld world;
    QVERIFY2(world.start(), qPrintable(world.error()));
    Person &ann = world.local(QStringLiteral("ann"));
    Person &ben = world.remote(QStringLiteral("ben"));
    QV_FLOW(signInByEmail(ann, QStringLiteral("ann@flows.test")));
    QV_FLOW(signInByEmail(ben, QStringLiteral("ben@flows.test")));
    const QString annUid = world.server().uidOfEmail(QStringLiteral("ann@flows.test"));
    const QString benUid = world.server().uidOfEmail(QStringLiteral("ben@flows.test"));
    QVERIFY(!annUid.isEmpty() && !benUid.isEmpty());

    QV_FLOW(becomeFriends(ann, ben, QStringLiteral("ben@flows.test"), QStringLiteral("ann")));
    QTRY_VERIFY_WITH_TIMEOUT(world.server().areFriends(annUid, benUid), 15000);
    // Each sees the other among their friends without a manual refresh.
    QV_FLOW(ben.waitForVisible(Target::byText(QStringLiteral("ann"), QStringLiteral("contacts-list"))));
    QV_FLOW(ann.waitForVisible(Target::byText(QStringLiteral("ben"), QStringLiteral("contacts-list"))));
}

QV_TEST_MAIN(TstFriendsFlow)

} // namespace friends_flow

#include "tst_friends_flow.moc"
