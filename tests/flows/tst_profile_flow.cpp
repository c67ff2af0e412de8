#include "flows/flow_steps.h"
#include "flows/flow_world.h"
#include "testutil/test_main.h"

#include <QImage>
#include <QTest>

#include <memory>

namespace profile_flow {

using namespace qv::flows;

// Ann changes her own profile (nickname, bio, avatar) from the shell's avatar;
// each change is checked on screen and in the server's state. Each case
// starts on the first screens, whatever the one before left open.
class TstProfileFlow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void nicknameAndBioEachGoToTheirOwnField();
    void avatarIsPickedCroppedAndUploaded();
    void remarkAndMuteAFriend();
    void cleanupTestCase();

private:
    std::unique_ptr<FlowWorld> m_world;
    TwoPeople m_people; // Ann in this program, Ben in the second
};

void TstProfileFlow::initTestCase()
{
    m_world = std::make_unique<FlowWorld>();
    QVERIFY2(m_world->start(), qPrintable(m_world->error()));
    QV_FLOW(signInTwoPeople(*m_world, m_people));
}

void TstProfileFlow::cleanup()
{
    shootFailedCase({m_people.first, m_people.second});
}

void TstProfileFlow::init()
{
    QV_FLOW(m_people.first->resetScreen());
    QV_FLOW(m_people.second->resetScreen());
}

void TstProfileFlow::cleanupTestCase()
{
    m_world.reset();
}

// Saving the nickname crashed the program after the user was stored, and
// the edited text landed in the other field on the server.
void TstProfileFlow::nicknameAndBioEachGoToTheirOwnField()
{
    Person &ann = *m_people.first;
    FlowServer &server = m_world->server();
    QV_FLOW(ann.clickByName(QStringLiteral("shell-avatar")));
    QV_FLOW(ann.waitForName(QStringLiteral("my-profile-panel")));

    QV_FLOW(ann.clickByName(QStringLiteral("my-profile-nickname")));
    QV_FLOW(ann.clickByName(QStringLiteral("profile-text-field")));
    QV_FLOW(ann.pressKey(QStringLiteral("Ctrl+A")));
    QV_FLOW(ann.typeText(QStringLiteral("Ann Lee")));
    QV_FLOW(ann.clickByName(QStringLiteral("profile-text-save")));
    QV_FLOW(ann.waitGone(Target::byName(QStringLiteral("profile-text-dialog"))));
    QV_FLOW(ann.waitForVisible(Target::byText(QStringLiteral("Ann Lee"), QStringLiteral("my-profile-panel"))));
    QTRY_COMPARE_WITH_TIMEOUT(server.nicknameOf(m_people.firstUid), QStringLiteral("Ann Lee"), patience(10000));

    QV_FLOW(ann.clickByName(QStringLiteral("my-profile-signature")));
    QV_FLOW(ann.clickByName(QStringLiteral("profile-text-field")));
    QV_FLOW(ann.pressKey(QStringLiteral("Ctrl+A")));
    QV_FLOW(ann.typeText(QStringLiteral("Tea first 🍵")));
    QV_FLOW(ann.clickByName(QStringLiteral("profile-text-save")));
    QV_FLOW(ann.waitGone(Target::byName(QStringLiteral("profile-text-dialog"))));
    QV_FLOW(ann.waitForVisible(Target::byText(QStringLiteral("Tea first 🍵"), QStringLiteral("my-profile-panel"))));
    const auto bio = [&] {
        const auto rows =
            server.query(QStringLiteral("SELECT whats_up FROM roster_profiles WHERE uid = ?1"), {m_people.firstUid});
        return rows.isEmpty() ? QString() : rows.first().value(0).toString();
    };
    QTRY_COMPARE_WITH_TIMEOUT(bio(), QStringLiteral("Tea first 🍵"), patience(10000));
    // The nickname kept its own text.
    QCOMPARE(server.nicknameOf(m_people.firstUid), QStringLiteral("Ann Lee"));
    QV_FLOW(ann.clickByName(QStringLiteral("dialog-frame-close")));
    QV_FLOW(ann.waitGone(Target::byName(QStringLiteral("my-profile-panel"))));
}

// After the picture was chosen nothing happened: no crop sheet, no upload.
void TstProfileFlow::avatarIsPickedCroppedAndUploaded()
{
    Person &ann = *m_people.first;
    const QString picture = m_world->scratch() + QStringLiteral("/face.png");
    QImage face(320, 240, QImage::Format_RGB32);
    face.fill(QColor(200, 120, 40));
    QVERIFY(face.save(picture));

    QV_FLOW(ann.clickByName(QStringLiteral("shell-avatar")));
    QV_FLOW(ann.clickByName(QStringLiteral("my-profile-avatar")));
    QV_FLOW(chooseFile(ann, picture));
    QV_FLOW(ann.waitForName(QStringLiteral("avatar-crop-dialog")));
    QV_FLOW(ann.clickByName(QStringLiteral("avatar-crop-done")));
    QV_FLOW(ann.waitGone(Target::byName(QStringLiteral("avatar-crop-dialog"))));
    const auto avatar = [&] {
        const auto rows = m_world->server().query(QStringLiteral("SELECT avatar FROM roster_profiles WHERE uid = ?1"),
                                                  {m_people.firstUid});
        return rows.isEmpty() ? QString() : rows.first().value(0).toString();
    };
    QTRY_VERIFY_WITH_TIMEOUT(!avatar().isEmpty(), patience(15000));
    QV_FLOW(ann.clickByName(QStringLiteral("dialog-frame-close")));
    QV_FLOW(ann.waitGone(Target::byName(QStringLiteral("my-profile-panel"))));
}

// Ann gives Ben a remark (the server keeps it; the contacts row, the chat's
// title and the names on his messages follow) and mutes him: his messages
// then add nothing to the chats rail's unread badge.
void TstProfileFlow::remarkAndMuteAFriend()
{
    Person &ann = *m_people.first;
    Person &ben = *m_people.second;
    FlowServer &server = m_world->server();
    QV_FLOW(setRemark(ann, QStringLiteral("ben"), QStringLiteral("Benny B")));
    const auto remark = [&] {
        const auto rows = server.query(
            QStringLiteral("SELECT remark FROM roster_remarks WHERE owner_uid = ?1 AND friend_uid = ?2"),
            {m_people.firstUid, m_people.secondUid});
        return rows.isEmpty() ? QString() : rows.first().value(0).toString();
    };
    QTRY_COMPARE_WITH_TIMEOUT(remark(), QStringLiteral("Benny B"), patience(10000));
    QV_FLOW(ann.waitForVisible(Target::byText(QStringLiteral("Benny B"), QStringLiteral("contacts-list"))));
    QV_FLOW(ann.waitForVisible(Target::byText(QStringLiteral("Benny B"), QStringLiteral("friend-profile-name"))));
    QV_FLOW(ann.clickByName(QStringLiteral("friend-profile-message")));
    QV_FLOW(ann.waitForVisible(Target::byText(QStringLiteral("Benny B"), QStringLiteral("chat-header"))));

    const QString badge = QStringLiteral("nav-rail-entry-0");
    const auto badgeText = [&] { return ann.stateOf(badge).value(QStringLiteral("badge")).toString(); };
    const QString relayed = QStringLiteral("IM %1 -> %2").arg(m_people.secondUid, m_people.firstUid);
    const auto sendFromBen = [&](const QString &text) -> FlowStep {
        const qsizetype before = server.output().count(relayed);
        if (!ben.sees(Target::byName(QStringLiteral("chat-composer-field"))))
            QV_STEP(openChatFromContacts(ben, QStringLiteral("ann")));
        QV_STEP(ben.clickByName(QStringLiteral("chat-composer-field")));
        QV_STEP(ben.typeText(text));
        QV_STEP(ben.pressKey(QStringLiteral("Return")));
        if (!QTest::qWaitFor([&] { return server.output().count(relayed) > before; }, patience(10000)))
            return FlowStep::failure(QStringLiteral("the server never passed \"%1\" on").arg(text));
        return {};
    };

    // Away from Ben's chat (Echo's is open), a message from Ben counts on the
    // badge...
    QV_FLOW(openRail(ann, "nav.chats"));
    QV_FLOW(ann.clickByText(QStringLiteral("Echo"), QStringLiteral("chatsList")));
    QV_FLOW(openRail(ann, "nav.contacts"));
    const QString before = badgeText();
    const QString plusOne = QString::number(before.toInt() + 1);
    QV_FLOW(sendFromBen(QStringLiteral("ping one")));
    QTRY_COMPARE_WITH_TIMEOUT(badgeText(), plusOne, patience(10000));
    // ...until Ben is muted; then neither it nor the next one count.
    QV_FLOW(ann.clickByText(QStringLiteral("Benny B"), QStringLiteral("contacts-list")));
    QVERIFY(!isChecked(ann, QStringLiteral("friend-profile-mute")));
    // The pane is built again when the friend's details arrive: a click on
    // the switch it replaced meanwhile is tried once more (a click that took
    // shows as on well before this bound, also on a loaded machine).
    QV_FLOW(ann.clickByName(QStringLiteral("friend-profile-mute")));
    if (!QTest::qWaitFor([&] { return isChecked(ann, QStringLiteral("friend-profile-mute")); }, patience(3000)))
        QV_FLOW(ann.clickByName(QStringLiteral("friend-profile-mute")));
    QTRY_VERIFY_WITH_TIMEOUT(isChecked(ann, QStringLiteral("friend-profile-mute")), patience(10000));
    QTRY_COMPARE_WITH_TIMEOUT(badgeText(), before, patience(5000));
    QV_FLOW(sendFromBen(QStringLiteral("ping two")));
    // Once the chat list shows it arrived, the badge still has not counted it.
    QV_FLOW(openRail(ann, "nav.chats"));
    QV_FLOW(ann.waitForVisible(Target{QStringLiteral("conversation-preview"), QStringLiteral("ping two"),
                                      QStringLiteral("chatsList"), true, QStringLiteral("Benny B")}));
    QCOMPARE(badgeText(), before);

    // Both messages are there, under the remark.
    QV_FLOW(ann.clickByText(QStringLiteral("Benny B"), QStringLiteral("chatsList")));
    Target two = Target::byText(QStringLiteral("ping two"), QStringLiteral("chat-message-list"));
    two.partial = true;
    QV_FLOW(ann.waitForVisible(two));
    QVERIFY(!ann.sees(Target{QStringLiteral("msg-nick"), QStringLiteral("ben"), QStringLiteral("chat-message-list")}));
}

QV_TEST_MAIN(TstProfileFlow)

} // namespace profile_flow

#include "tst_profile_flow.moc"
