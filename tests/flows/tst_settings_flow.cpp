/*
 * Drives one signed-in client through its settings page and checks what shows on screen after each
 * change. Qt Test runs the slots in declaration order, and they share one world: the first starts
 * it and signs in, and the later ones go on from the session and windows it left. A slot run
 * alone, or moved ahead of the first, would have no started world to click in.
 */
#include "flows/flow_steps.h"
#include "flows/flow_world.h"
#include "testutil/test_main.h"

#include <QTest>

namespace settings_flow {

using namespace qv::flows;

// From the rail's settings: the theme light and dark (the main window and an
// open moments window repaint), English and back, then signing out and in.
class TstSettingsFlow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void themeSwitch();
    void languageSwitch();
    void signOutAndBackIn();

private:
    FlowWorld m_world;
};

void TstSettingsFlow::themeSwitch()
{
    QVERIFY2(m_world.start(), qPrintable(m_world.error()));
    Person &ann = m_world.local(QStringLiteral("ann"));
    QV_FLOW(signInByEmail(ann, QStringLiteral("ann@flows.test")));
    // Moments is opened before settings because its page is one of the surfaces measured below.
    QV_FLOW(openRail(ann, "nav.moments"));
    QV_FLOW(ann.waitForName(QStringLiteral("moments-page")));
    QV_FLOW(ann.clickByName(QStringLiteral("shell-settings")));
    QV_FLOW(ann.waitForName(QStringLiteral("settings-page")));

    // Each surface as a person sees it: how light its pixels are.
    const QStringList surfaces{QStringLiteral("home-shell"), QStringLiteral("shell-rail"),
                               QStringLiteral("settings-page"), QStringLiteral("moments-page")};
    // Returns an empty string once every surface fits the theme, else a message about the first
    // that does not. Light needs at least 0.6 and dark at most 0.35, so a half-changed 0.5 fails
    // both ways.
    const auto looks = [&](bool light) {
        for (const QString &name : surfaces) {
            const double l = luminance(ann, name);
            if (light ? l < 0.6 : l > 0.35)
                return QStringLiteral("%1 looks %2 (luminance %3)")
                    .arg(name, light ? QStringLiteral("dark") : QStringLiteral("light"))
                    .arg(l);
        }
        return QString();
    };
    QString why;
    QV_FLOW(ann.clickByName(QStringLiteral("settings-theme-light")));
    // Polled for up to 10 seconds, since the repaint may come after the click; `why` keeps the
    // last mismatch for the failure message.
    QVERIFY2(QTest::qWaitFor([&] { return (why = looks(true)).isEmpty(); }, 10000), qPrintable(why));
    QVERIFY(isChecked(ann, QStringLiteral("settings-theme-light")));
    QV_FLOW(ann.clickByName(QStringLiteral("settings-theme-dark")));
    QVERIFY2(QTest::qWaitFor([&] { return (why = looks(false)).isEmpty(); }, 10000), qPrintable(why));
    QVERIFY(isChecked(ann, QStringLiteral("settings-theme-dark")));
    // Choosing dark must also clear light, so the two are exclusive.
    QVERIFY(!isChecked(ann, QStringLiteral("settings-theme-light")));
}

void TstSettingsFlow::languageSwitch()
{
    Person &ann = m_world.local(QStringLiteral("ann"));
    QV_FLOW(ann.clickByName(QStringLiteral("shell-settings")));
    QV_FLOW(ann.waitForName(QStringLiteral("settings-page")));

    // The rail's labels follow the language at once.
    QV_FLOW(ann.clickByName(QStringLiteral("settings-lang-en")));
    // Looked for inside the rail only, so the same word elsewhere does not count.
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
