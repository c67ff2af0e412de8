#include "flows/flow_steps.h"

#include "app/core/l10n/app_strings.h"

namespace qv::flows {

QString ui(const char *key)
{
    return AppStrings::s(QString::fromLatin1(key));
}

FlowStep signInByEmail(Person &person, const QString &email, const QString &code)
{
    QV_STEP(person.waitForName(QStringLiteral("login-page"), 30000));
    // The page may open on its QR code: the link below it switches to e-mail.
    if (!person.sees(Target::byName(QStringLiteral("login-email"))))
        QV_STEP(person.clickByName(QStringLiteral("login-mode-link")));
    QV_STEP(person.clickByName(QStringLiteral("login-email")));
    QV_STEP(person.typeText(email));
    QV_STEP(person.clickByName(QStringLiteral("login-send-code")));
    QV_STEP(person.clickByName(QStringLiteral("login-code")));
    QV_STEP(person.typeText(code));
    QV_STEP(person.clickByName(QStringLiteral("login-submit")));
    return person.waitForName(QStringLiteral("home-shell"), 30000);
}

FlowStep openRail(Person &person, const char *labelKey)
{
    return person.clickByText(ui(labelKey), QStringLiteral("shell-rail"));
}

FlowStep becomeFriends(Person &asker, Person &answerer, const QString &answererEmail, const QString &askerName)
{
    QV_STEP(openRail(asker, "nav.contacts"));
    QV_STEP(asker.clickByName(QStringLiteral("contacts-add")));
    QV_STEP(asker.clickByName(QStringLiteral("add-friend-search")));
    QV_STEP(asker.typeText(answererEmail));
    QV_STEP(asker.clickByName(QStringLiteral("add-friend-search-button")));
    QV_STEP(asker.clickByName(QStringLiteral("add-friend-send")));
    // The answerer finds the request under "new friends" and accepts it.
    QV_STEP(openRail(answerer, "nav.contacts"));
    QV_STEP(answerer.clickByText(askerName, QStringLiteral("contacts-list")));
    QV_STEP(answerer.clickByName(QStringLiteral("friend-request-accept")));
    QV_STEP(answerer.waitGone(Target::byName(QStringLiteral("friend-request-accept"))));
    QV_STEP(answerer.clickByName(QStringLiteral("dialog-frame-close")));
    return answerer.waitGone(Target::byName(QStringLiteral("friend-requests-panel")));
}

FlowStep chooseFile(Person &person, const QString &path)
{
    QV_STEP(person.waitForName(QStringLiteral("fileNameEdit")));
    QV_STEP(person.clickByName(QStringLiteral("fileNameEdit")));
    QV_STEP(person.pressKey(QStringLiteral("Ctrl+A")));
    QV_STEP(person.typeText(path));
    QV_STEP(person.closePopup());
    QV_STEP(person.pressKey(QStringLiteral("Return")));
    return person.waitGone(Target::byName(QStringLiteral("fileNameEdit")));
}

FlowStep openChatFromContacts(Person &person, const QString &friendName)
{
    QV_STEP(openRail(person, "nav.contacts"));
    QV_STEP(person.clickByText(friendName, QStringLiteral("contacts-list")));
    QV_STEP(person.clickByName(QStringLiteral("friend-profile-message")));
    return person.waitForName(QStringLiteral("chat-composer-field"));
}

bool isChecked(Person &person, const QString &name)
{
    return person.stateOf(name).value(QStringLiteral("checked")).toBool();
}

double luminance(Person &person, const QString &name)
{
    const QJsonObject state = person.stateOf(name);
    return state.isEmpty() ? -1 : state.value(QStringLiteral("luminance")).toDouble();
}

} // namespace qv::flows
