#include "flows/flow_steps.h"
#include "flows/flow_world.h"
#include "testutil/test_main.h"

#include <QImage>
#include <QTest>

#include <memory>

namespace profile_flow {

using namespace qv::flows;

// Ann changes her own profile (nickname, bio, avatar) from the shell's avatar;
// each change is checked on screen and in the server's state.
class TstProfileFlow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void nicknameAndBioEachGoToTheirOwnField();
    void avatarIsPickedCroppedAndUploaded();
    void cleanupTestCase();

private:
    std::unique_ptr<FlowWorld> m_world;
    Person *m_ann = nullptr;
    Person *m_ben = nullptr;
    QString m_annUid;
    QString m_benUid;
};

void TstProfileFlow::initTestCase()
{
    m_world = std::make_unique<FlowWorld>();
    QVERIFY2(m_world->start(), qPrintable(m_world->error()));
    m_ann = &m_world->local(QStringLiteral("ann"));
    m_ben = &m_world->remote(QStringLiteral("ben"));
    QV_FLOW(signInByEmail(*m_ann, QStringLiteral("ann@flows.test")));
    QV_FLOW(signInByEmail(*m_ben, QStringLiteral("ben@flows.test")));
    QV_FLOW(becomeFriends(*m_ann, *m_ben, QStringLiteral("ben@flows.test"), QStringLiteral("ann")));
    m_annUid = m_world->server().uidOfEmail(QStringLiteral("ann@flows.test"));
    m_benUid = m_world->server().uidOfEmail(QStringLiteral("ben@flows.test"));
    QTRY_VERIFY_WITH_TIMEOUT(m_world->server().areFriends(m_annUid, m_benUid), 15000);
}

void TstProfileFlow::cleanupTestCase()
{
    m_world.reset();
}

// Saving the nickname crashed the program after the user was stored, and
// the edited text landed in the other field on the server.
void TstProfileFlow::nicknameAndBioEachGoToTheirOwnField()
{
    Person &ann = *m_ann;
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
    QTRY_COMPARE_WITH_TIMEOUT(server.nicknameOf(m_annUid), QStringLiteral("Ann Lee"), 10000);

    QV_FLOW(ann.clickByName(QStringLiteral("my-profile-signature")));
    QV_FLOW(ann.clickByName(QStringLiteral("profile-text-field")));
    QV_FLOW(ann.pressKey(QStringLiteral("Ctrl+A")));
    QV_FLOW(ann.typeText(QStringLiteral("Tea first 🍵")));
    QV_FLOW(ann.clickByName(QStringLiteral("profile-text-save")));
    QV_FLOW(ann.waitGone(Target::byName(QStringLiteral("profile-text-dialog"))));
    QV_FLOW(ann.waitForVisible(Target::byText(QStringLiteral("Tea first 🍵"), QStringLiteral("my-profile-panel"))));
    const auto bio = [&] {
        const auto rows = server.query(QStringLiteral("SELECT whats_up FROM roster_profiles WHERE uid = ?1"), {m_annUid});
        return rows.isEmpty() ? QString() : rows.first().value(0).toString();
    };
    QTRY_COMPARE_WITH_TIMEOUT(bio(), QStringLiteral("Tea first 🍵"), 10000);
    // The nickname kept its own text.
    QCOMPARE(server.nicknameOf(m_annUid), QStringLiteral("Ann Lee"));
    QV_FLOW(ann.clickByName(QStringLiteral("dialog-frame-close")));
    QV_FLOW(ann.waitGone(Target::byName(QStringLiteral("my-profile-panel"))));
}

// After the picture was chosen nothing happened: no crop sheet, no upload.
void TstProfileFlow::avatarIsPickedCroppedAndUploaded()
{
    Person &ann = *m_ann;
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
                                                  {m_annUid});
        return rows.isEmpty() ? QString() : rows.first().value(0).toString();
    };
    QTRY_VERIFY_WITH_TIMEOUT(!avatar().isEmpty(), 15000);
    QV_FLOW(ann.clickByName(QStringLiteral("dialog-frame-close")));
    QV_FLOW(ann.waitGone(Target::byName(QStringLiteral("my-profile-panel"))));
}

QV_TEST_MAIN(TstProfileFlow)

} // namespace profile_flow

#include "tst_profile_flow.moc"
