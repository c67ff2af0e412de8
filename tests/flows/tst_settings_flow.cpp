#include "flows/flow_steps.h"
#include "flows/flow_world.h"
#include "testutil/test_main.h"

#include <QTest>

namespace settings_flow {

using namespace qv::flows;

// From the rail's settings: English and back, then signing out and in again.
class TstSettingsFlow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void languageSwitch();
    void signOutAndBackIn();

private:
    FlowWorld m_world;
};

void TstSettingsFlow::languageSwitch()
{
    QVERIFY2(m_world.start(), qPrintable(m_world.error()));
    Person &ann = m_world.local(QStringLiteral("ann"));
    QV_FLOW(signInByEmail(ann, QStringLiteral("ann@flows.test")));
    QV_FLOW(ann.clickByName(QStringLiteral("shell-settings")));
    QV_FLOW(ann.waitForName(QStringLiteral("settings-page")));

    // The rail's labels follow the language at once.
    QV_FLOW(ann.clickByName(QStringLiteral("settings-lang-en")));
    QV_FLOW(ann.waitForVisible(Target::byText(QStringLiteral("Contacts"), QStringLiteral("shell-rail"))));
    QV_FLOW(ann.clickByName(QStringLiteral("settings-lang-zh")));
    QV_FLOW(ann.waitForVisible(Target::byText(QStringLiteral("通讯录"), QStringLiteral("shell-rail"))));
}

void TstSettingsFlow::signOutAndBackIn()
{
    Person &ann = m_world.local(QStringLiteral("ann"));
    QV_FLOW(ann.clickByName(QStringLiteral("shell-logout")));
    QV_FLOW(ann.waitForName(QStringLiteral("login-page")));
    QV_FLOW(signInByEmail(ann, QStringLiteral("ann@flows.test")));
    // The seeded conversations come back for the same account.
    QV_FLOW(openRail(ann, "nav.chats"));
    QV_FLOW(ann.waitForVisible(Target::byText(QStringLiteral("Echo"))));
}

QV_TEST_MAIN(TstSettingsFlow)

} // namespace settings_flow

#include "tst_settings_flow.moc"
