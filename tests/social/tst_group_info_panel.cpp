/*
 * Drives the group info panel through its real widgets while a fake REST server and a fake session
 * stand in for the backend. init() builds a fresh server, session and window for a test,
 * openPanel() registers the group's data and waits for the first load, and the helpers then click,
 * type and confirm as a user would. Results are read back from three places: the envelopes the
 * server recorded, the snack bar text and the panel's own state. Replies have to be registered
 * before the step that triggers the request, and cleanup() followed by init() gives a test a
 * second clean start halfway through.
 */
#include "app/core/l10n/app_strings.h"
#include "app/social/groups/admin_switch_dialog.h"
#include "app/social/groups/group_admin_actions.h"
#include "app/social/groups/group_info_panel.h"
#include "app/social/groups/group_member_edits.h"
#include "app/ui/app_button.h"
#include "app/ui/app_confirm_dialog.h"
#include "app/ui/app_snack_bar.h"
#include "app/ui/app_switch.h"
#include "app/ui/profile_chrome_dialog_frame.h"
#include "app/ui/theme_look.h"
#include "fake_group_port.h"
#include "fakes/fake_rest_server.h"
#include "testutil/test_main.h"
#include "testutil/waited_for.h"

#include <QApplication>
#include <QCoroTask>
#include <QCoroTimer>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>

#include <functional>

namespace tst_group_info_panel {

namespace {


// Leaves the remark unset, so a friend built here is shown by nickname or alias until a test fills
// the remark in.
FriendEntity friendOf(const QString &uid, const QString &name)
{
    FriendEntity f;
    f.userUid = uid;
    f.nickname = name;
    return f;
}

// The nickname is the uid in capitals, so "m2" is listed as "M2"; the expected messages and
// request bodies rely on that. Flags travel as the strings "1" and "0", not as booleans.
Json memberJson(const QString &uid, bool admin = false)
{
    return Json{{"user_uid", qv::json::utf8(uid)}, {"nickname", qv::json::utf8(uid.toUpper())},
                {"is_admin", admin ? "1" : "0"}};
}

// The envelope's data is text in either case: a string such as "1" goes in as it is, while an
// object is first dumped to JSON text. Passing an object straight through would give the reply a
// different shape.
FakeRestServer::Reply ok(const Json &value)
{
    return FakeRestServer::envelopeReply(true, value.is_string() ? value : Json(qv::json::dump(value)));
}

} // namespace

// The group info panel against the REST fake: what each role sees, member
// paging, the request of every edit and administration action, the owner's
// leave, empty texts, switch rollback, and the admin dialog's search.
class TstGroupInfoPanel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void rowsFollowTheRole_data();
    void rowsFollowTheRole();
    void pagesMembersByTwenty();
    void requestOfEveryAction_data();
    void requestOfEveryAction();
    void refusedRemovalKeepsThePanel();
    void ownerCannotLeave();
    void emptyNameIsIgnoredEmptyNoticeClears();
    void switchesRollBackOnFailure();
    void sameAutoClearPeriodSendsNothing();
    void inviteOffersFriendsNotLoaded();
    void memberNamesFollowTheRoster();
    void adminSearchWaitsAndDropsLateAnswers();
    void adminSwitchChangesOnlyOnDone();
    void adminDialogOfALargeGroup();
    void tabShowsARingOnEveryStop();
    void sharedItemsOpenOverTheDialog();

public:
    // Acts on the panel as a person does; false (the test failed, saying what
    // never came) when a step could not be taken.
    using Drive = std::function<bool(TstGroupInfoPanel &)>;
    // The helpers below wait for what they act on. One that waits in vain
    // fails the test there, saying what it waited for, and returns null or
    // false: the caller stops at once.
    //
    // A panel of group "g1" owned by `owner` in a shown window, loaded.
    [[nodiscard]] GroupInfoPanel *openPanel(const QString &owner, bool myIsAdmin = false, int memberCount = 4);
    // The name alone is not enough: the widget must be of type T and visible, which needs the
    // window and every parent in between to be shown as well.
    template <typename T>
    [[nodiscard]] T *waitFor(const QString &name)
    {
        T *found = nullptr;
        // The lookup is repeated on each poll, so a widget that a new layout replaced between two
        // polls is not returned. The 30 seconds are an upper limit; the wait ends as soon as the
        // condition holds.
        const bool shown =
            QTest::qWaitFor([&] { return (found = m_window->findChild<T *>(name)) && found->isVisible(); }, 30000);
        return qv::test::waitedFor(shown, QStringLiteral("\"%1\" to show").arg(name)) ? found : nullptr;
    }
    [[nodiscard]] bool confirm();
    // Waits until the member's cell carries the remove badge.
    [[nodiscard]] bool waitRemovable(const QString &uid);
    // Answers a prompt that opened since the last one answered (never one
    // of an earlier edit that is still closing).
    [[nodiscard]] bool answerPrompt(const QString &text);
    [[nodiscard]] bool click(const QString &name);
    QString snack() const;
    // Counts requests since the last init(). Job 24 carries the edits and job 25 the reads, and
    // action numbers repeat between them: 24/8 renames the group, 25/8 loads its info. 25/9 loads
    // a member page.
    int count(int job, int action) const { return int(m_rest->envelopes(1016, job, action).size()); }

    // Server, session and window are declared in the order they depend on each other, so the
    // implicit destruction in reverse order matches cleanup().
    std::unique_ptr<FakeRestServer> m_rest;
    std::unique_ptr<FakeGroupPort> m_session;
    std::unique_ptr<QWidget> m_window;
    // Not owned here: the panel is a child of m_window and is deleted with it.
    GroupInfoPanel *m_panel = nullptr;
    // The full member list the fake server pages through. The reply handler reads it when a
    // request arrives, not when it is registered.
    QList<Json> m_members;
    // Guarded pointers, so the entry of a deleted prompt turns null. With raw pointers a new
    // prompt allocated at the same address would count as already answered.
    QList<QPointer<ProfileChromeDialogFrame>> m_answeredPrompts;
};


void TstGroupInfoPanel::initTestCase()
{
    // Messages and labels are compared with their English wording, so the language must not depend
    // on the machine.
    AppStrings::setLanguage(QStringLiteral("en"));
    // The Tab walk compares two grabs of one widget; an animation still running could make them
    // differ without any focus ring.
    ThemeLook::setAnimationsEnabled(false);
}

// Qt Test calls this before each test function and again for each data row, so requests recorded
// in one row are not counted in the next.
void TstGroupInfoPanel::init()
{
    m_rest = std::make_unique<FakeRestServer>();
    QVERIFY(m_rest->listen());
    m_rest->pointConfigHere();
    m_session = std::make_unique<FakeGroupPort>();
    m_session->rest.token = QStringLiteral("tok");
    // The order matters: "m2" sits at index 1, which memberNamesFollowTheRoster() overwrites. "f1"
    // is in no member list and can be invited, while "m2" is friend and member at once.
    m_session->roster = {friendOf(QStringLiteral("f1"), QStringLiteral("Fay")),
                         friendOf(QStringLiteral("m2"), QStringLiteral("M2"))};
    // Every edit succeeds by default with the answer "1". A test that wants a refusal registers
    // its own reply for the same action afterwards, and that one then counts.
    for (const int action : {8, 9, 22, 23, 24, 25, 26, 27, 30, 31, 32})
        m_rest->onEnvelope(1016, 24, action, ok("1"));
    // The window has to be shown, because waitFor() accepts visible widgets only and a child of a
    // hidden window is never visible.
    m_window = std::make_unique<QWidget>();
    m_window->resize(420, 900);
    m_window->show();
}

void TstGroupInfoPanel::cleanup()
{
    // The window goes first: it deletes the panel, which was built on a reference to the session.
    // Resetting the session earlier would leave the panel with a dangling reference.
    m_window.reset();
    // The pointer dangles once the window is gone, so it is cleared before the next openPanel()
    // sets it.
    m_panel = nullptr;
    m_answeredPrompts.clear();
    m_session.reset();
    m_rest.reset();
}

// The list starts with "u1", then the owner if that is someone else, then the admin "a2" and the
// plain member "m2". The default count of 4 gives u1, a2, m2, x3 for the owner "u1", and u1, boss,
// a2, m2 for the owner "boss". Counts below these fixed members would contradict the list that is
// served.
GroupInfoPanel *TstGroupInfoPanel::openPanel(const QString &owner, bool myIsAdmin, int memberCount)
{
    m_members.clear();
    m_members.append(memberJson(QStringLiteral("u1"), myIsAdmin));
    if (owner != QLatin1String("u1"))
        m_members.append(memberJson(owner));
    m_members.append(memberJson(QStringLiteral("a2"), true));
    m_members.append(memberJson(QStringLiteral("m2")));
    // Numbering continues from the list's size, so a filler's number is also its index. With 45
    // members owned by "u1" the fillers run from "x3" to "x44".
    for (int i = int(m_members.size()); i < memberCount; ++i)
        m_members.append(memberJson(QStringLiteral("x%1").arg(i)));
    // The server's name "Team" differs from the caller's name passed below. The 7 retention days
    // are the starting value that sameAutoClearPeriodSendsNothing() picks again.
    m_rest->onEnvelope(1016, 25, 8, ok(Json{{"g_name", "Team"}, {"g_owner_user_uid", qv::json::utf8(owner)},
                                            {"g_member_count", std::to_string(memberCount)},
                                            {"my_is_admin", myIsAdmin ? "1" : "0"}, {"g_msg_retention_days", "7"}}));
    // Answers as a paging server would: filter by keyword first, then cut the page out of the
    // matches. The keyword is matched as a part of the uid, not of the nickname.
    m_rest->onEnvelope(1016, 25, 9, [this](const FakeRestServer::Envelope &e) {
        const Json d = e.newDataJson().value_or(Json::object());
        const QString keyword = qv::json::text(d, {"keyword"});
        QList<Json> matching;
        for (const Json &m : m_members)
            if (keyword.isEmpty() || qv::json::text(m, {"user_uid"}).contains(keyword))
                matching.append(m);
        const qint64 offset = qv::json::integer(d, {"offset"});
        const qint64 limit = qv::json::integer(d, {"limit"});
        Json page = Json::array();
        // The second bound makes the last page short instead of failing: with 45 matches, offset
        // 40 and limit 20 the page holds 5 members. An offset past the end gives an empty page.
        for (qint64 i = offset; i < matching.size() && i < offset + limit; ++i)
            page.push_back(matching[i]);
        // The total counts all matches and not the page, so the caller can tell that more pages
        // follow.
        return ok(Json{{"members", page}, {"totalCount", matching.size()}});
    });
    GroupInfoPanel::Args args;
    args.gid = QStringLiteral("g1");
    args.groupName = QStringLiteral("Caller's name");
    args.onSendMessage = [] {};
    m_panel = new GroupInfoPanel(*m_session, args, m_window.get());
    // Shortened before a test can open the admin dialog, so that its search does not hold up the
    // tests.
    m_panel->admin().adminSearchDebounceMs = 20;
    m_panel->setGeometry(0, 0, 420, 900);
    m_panel->show();
    // Loaded and laid out: the invite cell follows the first member page.
    const bool loaded =
        QTest::qWaitFor([this] { return m_panel->info() && m_panel->part(QStringLiteral("group-invite")); }, 30000);
    return qv::test::waitedFor(loaded, QStringLiteral("the panel's info and first member page")) ? m_panel : nullptr;
}

// Takes whatever confirmation dialog it finds and, unlike answerPrompt(), keeps no record of those
// already answered. Use it once per window, as the tests here do.
bool TstGroupInfoPanel::confirm()
{
    AppConfirmDialog *dialog = nullptr;
    const bool opened =
        QTest::qWaitFor([&] { return (dialog = m_window->findChild<AppConfirmDialog *>()) != nullptr; }, 30000);
    if (!qv::test::waitedFor(opened, QStringLiteral("a confirmation dialog")))
        return false;
    dialog->confirmButton()->click();
    return true;
}

// Call this before clicking a member to remove them. The cell is looked up anew on each poll,
// since the one seen earlier may have been replaced when remove mode was switched on.
bool TstGroupInfoPanel::waitRemovable(const QString &uid)
{
    const bool badged = QTest::qWaitFor([&] {
        QWidget *cell = m_panel->part(QStringLiteral("group-member-") + uid);
        return cell && cell->findChild<QWidget *>(QStringLiteral("group-member-remove-badge"));
    }, 30000);
    return qv::test::waitedFor(badged, QStringLiteral("the remove badge on the cell of \"%1\"").arg(uid));
}

// A prompt counts as new if it is neither closed nor in m_answeredPrompts. Both checks are needed
// when two edits follow each other quickly and the first frame still exists.
bool TstGroupInfoPanel::answerPrompt(const QString &text)
{
    ProfileChromeDialogFrame *frame = nullptr;
    const bool opened = QTest::qWaitFor([&] {
        for (auto *f : m_window->findChildren<ProfileChromeDialogFrame *>(QStringLiteral("group-prompt")))
            if (!f->isClosed() && !m_answeredPrompts.contains(f))
                frame = f;
        return frame != nullptr;
    }, 30000);
    if (!qv::test::waitedFor(opened, QStringLiteral("a new prompt")))
        return false;
    // Recorded before the save click, so the next call skips this frame even while it is still
    // closing.
    m_answeredPrompts.append(frame);
    // One-line and multi-line prompts share the object name of their field, so the type decides
    // which of the two lookups finds it; the other returns null and is skipped.
    if (auto *line = frame->findChild<QLineEdit *>(QStringLiteral("group-prompt-field")))
        line->setText(text);
    if (auto *box = frame->findChild<QPlainTextEdit *>(QStringLiteral("group-prompt-field")))
        box->setPlainText(text);
    frame->findChild<AppButton *>(QStringLiteral("group-prompt-save"))->click();
    return true;
}

// Tries three ways in turn: the widget itself if it is a button, else an AppButton inside it, else
// a mouse click in its middle, which is how plain rows and member cells are reached. True means
// the click was delivered, not that it had an effect: a disabled button ignores click().
bool TstGroupInfoPanel::click(const QString &name)
{
    QWidget *w = waitFor<QWidget>(name);
    if (!w)
        return false;
    if (auto *button = qobject_cast<QAbstractButton *>(w))
        button->click();
    else if (auto *inner = w->findChild<AppButton *>())
        inner->click();
    else
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 2, w->height() / 2));
    return true;
}

// Returns an empty string while there is no snack bar, so a retrying comparison can start before
// the message appears.
QString TstGroupInfoPanel::snack() const
{
    auto *bar = m_window->findChild<AppSnackBar *>();
    return bar ? bar->text() : QString();
}

void TstGroupInfoPanel::rowsFollowTheRole_data()
{
    // "admin" tells whether "u1", the user at the panel, is an admin; "owner" names the group's
    // owner. The first row leaves admin false to show that ownership alone brings the management
    // rows.
    QTest::addColumn<QString>("owner");
    QTest::addColumn<bool>("admin");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("hidden");
    const QStringList ownerRows{"group-row-no-add-friend", "group-row-mute-all", "group-row-admins",
                                "group-row-auto-clear", "group-row-transfer", "group-row-dismiss", "group-remove-mode",
                                "group-owner-badge"};
    QTest::newRow("owner") << "u1" << false << ownerRows << QStringList{"group-row-leave"};
    QTest::newRow("admin") << "boss" << true << QStringList{"group-row-mute-all", "group-remove-mode", "group-row-leave"}
                           << QStringList{"group-row-no-add-friend", "group-row-admins", "group-row-auto-clear",
                                          "group-row-transfer", "group-row-dismiss", "group-owner-badge"};
    QTest::newRow("member") << "boss" << false << QStringList{"group-row-leave", "group-invite"}
                            << QStringList{"group-row-mute-all", "group-row-no-add-friend", "group-remove-mode",
                                           "group-row-dismiss"};
}

// Checks which parts exist and not whether they are on screen. openPanel() has already waited for
// the layout, so the lookups need no retry.
void TstGroupInfoPanel::rowsFollowTheRole()
{
    QFETCH(QString, owner);
    QFETCH(bool, admin);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, hidden);
    QVERIFY(openPanel(owner, admin));
    for (const QString &key : shown)
        QVERIFY2(m_panel->part(key), qPrintable(key));
    for (const QString &key : hidden)
        QVERIFY2(!m_panel->part(key), qPrintable(key));
    QVERIFY(m_panel->part(QStringLiteral("group-send-message")));
    // Remove mode: the owner may remove everyone but himself, an admin only plain members.
    if (!m_panel->roles().manager)
        return;
    m_panel->setEditMode(true);
    // Both managers may remove "m2". Waiting for that badge first gives the checks for missing
    // badges a meaning: before the layout no cell would have one.
    QVERIFY(waitRemovable(QStringLiteral("m2")));
    const auto badged = [this](const QString &uid) {
        QWidget *cell = m_panel->part(QStringLiteral("group-member-") + uid);
        return cell && cell->findChild<QWidget *>(QStringLiteral("group-member-remove-badge"));
    };
    QVERIFY(!badged(QStringLiteral("u1")));
    QVERIFY(badged(QStringLiteral("m2")));
    // "a2" is an admin, so the badge is expected when "u1" owns the group and not when "u1" is
    // merely a fellow admin.
    QCOMPARE(badged(QStringLiteral("a2")), owner == QLatin1String("u1"));
    if (owner != QLatin1String("u1"))
        QVERIFY(!badged(owner));
}

// With 45 members the list grows from 20 to 40 to 45, and the button disappears once nothing is
// left to load.
void TstGroupInfoPanel::pagesMembersByTwenty()
{
    QVERIFY(openPanel(QStringLiteral("u1"), false, 45));
    QCOMPARE(m_panel->members().size(), 20);
    QCOMPARE(m_panel->total(), 45);
    // Looked up on each call, because the button is made again with the layout and an earlier
    // pointer may be stale.
    const auto more = [this] { return qobject_cast<AppButton *>(m_panel->part(QStringLiteral("group-more-members"))); };
    for (const int shown : {20, 40}) {
        // The button follows once the panel is laid out again.
        QTRY_COMPARE(more() ? more()->labelText() : QString(), QStringLiteral("See more members (%1/45)").arg(shown));
        more()->click();
        // The last page is short: 20 + 20 gives 40, then min(60, 45) gives 45.
        QTRY_COMPARE(m_panel->members().size(), std::min(shown + 20, 45));
    }
    QTRY_VERIFY(!m_panel->part(QStringLiteral("group-more-members")));
    // The last page was requested from offset 40, the number of members already loaded, so no
    // member is skipped or fetched twice.
    QCOMPARE(qv::json::integer(m_rest->envelopes(1016, 25, 9).last().newDataJson().value(), {"offset"}), 40);
    // A reload after an action starts again with the first page.
    m_panel->edits().editMyNickname();
    QVERIFY(answerPrompt(QStringLiteral("Boss")));
    QTRY_COMPARE(count(24, 9), 1);
    // Falling back from 45 to 20 shows that the reload replaces the list instead of adding to it.
    QTRY_COMPARE(m_panel->members().size(), 20);
}

// A row holds the owner, the steps to take, the action number of job 24, the exact request body
// and the message shown afterwards. Qt Test builds this table before init() runs, so the steps
// receive the test object as an argument and must not touch the panel here.
void TstGroupInfoPanel::requestOfEveryAction_data()
{
    QTest::addColumn<QString>("owner");
    QTest::addColumn<Drive>("drive");
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("feedback");
    const QString me = QStringLiteral("u1");
    QTest::newRow("invite") << me << Drive([](TstGroupInfoPanel &t) {
        return t.click(QStringLiteral("group-invite"))
               && t.click(QStringLiteral("group-invite-check-f1"))
               && t.click(QStringLiteral("group-invite-ok"));
    }) << 24 << R"({"src_from":"0","invite_uid":"u1","invite_nickname":"Me","invite_to_gid":"g1","members":[["g1","f1","Fay"]]})"
                            << "Friends invited: 1";
    // Removing and leaving share action 23 and differ in the member listed: here "m2" with an
    // empty name, in the next row the user's own uid and name.
    QTest::newRow("remove") << me << Drive([](TstGroupInfoPanel &t) {
        return t.click(QStringLiteral("group-remove-mode"))
               && t.waitRemovable(QStringLiteral("m2"))
               && t.click(QStringLiteral("group-member-m2"))
               && t.confirm();
    }) << 23 << R"({"del_opr_uid":"u1","del_opr_nickname":"Me","gid":"g1","members":[["g1","m2",""]]})"
                            << "Removed \"M2\"";
    QTest::newRow("leave") << "boss" << Drive([](TstGroupInfoPanel &t) {
        return t.click(QStringLiteral("group-row-leave")) && t.confirm();
    }) << 23 << R"({"del_opr_uid":"u1","del_opr_nickname":"Me","gid":"g1","members":[["g1","u1","Me"]]})"
                           << "You left the group";
    // The spaces around the typed alias are trimmed: "  Boss  " is sent as "Boss".
    QTest::newRow("alias") << "boss" << Drive([](TstGroupInfoPanel &t) {
        return t.click(QStringLiteral("group-row-alias")) && t.answerPrompt(QStringLiteral("  Boss  "));
    }) << 9 << R"({"nickname_ingroup":"Boss","gid":"g1","user_uid":"u1"})" << "Group alias updated";
    QTest::newRow("rename") << me << Drive([](TstGroupInfoPanel &t) {
        return t.click(QStringLiteral("group-row-name")) && t.answerPrompt(QStringLiteral("New name"));
    }) << 8 << R"({"modify_by_uid":"u1","modify_by_nickname":"Me","group_name":"New name","gid":"g1"})"
                            << "Group name updated";
    // The typed text holds a real line break, while the raw string of the expected body holds a
    // backslash and an "n", which is how JSON writes that break.
    QTest::newRow("notice") << me << Drive([](TstGroupInfoPanel &t) {
        return t.click(QStringLiteral("group-row-notice")) && t.answerPrompt(QStringLiteral("Hi all\nsecond line"));
    }) << 22 << R"({"g_notice":"Hi all\nsecond line","g_notice_updateuid":"u1","g_id":"g1"})" << "Announcement updated";
    QTest::newRow("mute all") << me << Drive([](TstGroupInfoPanel &t) {
        return t.click(QStringLiteral("group-row-mute-all-switch"));
    }) << 31 << R"({"owner_uid":"u1","gid":"g1","mute_all":1})" << "All members muted";
    // The empty feedback means that no message is checked for this switch.
    QTest::newRow("no add friend") << me << Drive([](TstGroupInfoPanel &t) {
        return t.click(QStringLiteral("group-row-no-add-friend-switch"));
    }) << 27 << R"({"owner_uid":"u1","gid":"g1","no_add_friend":1})" << "";
    QTest::newRow("admin") << me << Drive([](TstGroupInfoPanel &t) {
        if (!t.click(QStringLiteral("group-row-admins")) || !t.click(QStringLiteral("group-admin-switch-m2")))
            return false;
        // Done once the switch is answered (not after a pause a loaded machine outruns).
        auto *dialog = t.waitFor<AdminSwitchDialog>(QStringLiteral("group-admins-dialog-body"));
        if (!dialog)
            return false;
        const bool answered = QTest::qWaitFor([dialog] { return dialog && dialog->changed(); }, 30000);
        if (!qv::test::waitedFor(answered, QStringLiteral("the admin switch's answer")))
            return false;
        // Done has to come after the switch's answer: the list counts as changed only then, and
        // the message belongs to a changed list.
        return t.click(QStringLiteral("group-admins-done"));
    }) << 32 << R"({"owner_uid":"u1","gid":"g1","target_uid":"m2","target_nickname":"M2","is_admin":1})"
                           << "Admin list updated";
    // Picks 3 days because the group starts at 7, and choosing the current period would send
    // nothing.
    QTest::newRow("auto-clear") << me << Drive([](TstGroupInfoPanel &t) {
        return t.click(QStringLiteral("group-row-auto-clear")) && t.click(QStringLiteral("group-auto-clear-3"));
    }) << 30 << R"({"owner_uid":"u1","gid":"g1","msg_retention_days":3})" << "Auto-clear updated";
    QTest::newRow("transfer") << me << Drive([](TstGroupInfoPanel &t) {
        return t.click(QStringLiteral("group-row-transfer"))
               && t.click(QStringLiteral("group-owner-row-m2"))
               && t.confirm();
    }) << 25 << R"({"old_owner_uid":"u1","new_owner_uid":"m2","new_owner_nickname":"M2","g_id":"g1"})"
                              << "Group ownership transferred to \"M2\"";
    QTest::newRow("dismiss") << me << Drive([](TstGroupInfoPanel &t) {
        return t.click(QStringLiteral("group-row-dismiss")) && t.confirm();
    }) << 26 << R"({"owner_uid":"u1","owner_nickname":"Me","g_id":"g1"})" << "Group dismissed";
}

void TstGroupInfoPanel::requestOfEveryAction()
{
    QFETCH(QString, owner);
    QFETCH(Drive, drive);
    QFETCH(int, action);
    QFETCH(QString, body);
    QFETCH(QString, feedback);
    QVERIFY(openPanel(owner));
    // Taken after the panel has loaded, so the comparison at the end counts reloads caused by the
    // action alone.
    const int loads = count(25, 8);
    QVERIFY(drive(*this));
    QTRY_COMPARE(count(24, action), 1);
    // Compared as text, so the order of the keys and the kind of each value count too: 1 and "1"
    // are different here.
    QCOMPARE(m_rest->envelopes(1016, 24, action).first().newData, body);
    if (!feedback.isEmpty())
        QTRY_COMPARE(snack(), feedback);
    QTRY_VERIFY(!m_panel->busy());
    // Membership and profile edits reload; leaving and dismissing refresh the roster instead.
    const bool exits = action == 26 || (action == 23 && owner != QLatin1String("u1"));
    if (exits)
        QTRY_COMPARE(m_session->refreshes, 1);
    else if (action != 31 && action != 27 && action != 30)
        QTRY_COMPARE(count(25, 8), loads + 1);
}

void TstGroupInfoPanel::refusedRemovalKeepsThePanel()
{
    QVERIFY(openPanel(QStringLiteral("u1")));
    // The refusal lies in the data: the envelope itself reports success and carries "3" instead of
    // "1", and the panel has to turn that into a message.
    m_rest->onEnvelope(1016, 24, 23, ok("3"));
    const int loads = count(25, 8);
    m_panel->setEditMode(true);
    QVERIFY(waitRemovable(QStringLiteral("m2")));
    QVERIFY(click(QStringLiteral("group-member-m2")));
    QVERIFY(confirm());
    QTRY_COMPARE(snack(), QStringLiteral("That user is not in the group"));
    QTRY_VERIFY(!m_panel->busy());
    // That something does not happen cannot be waited for, so a wrong reload gets 50 ms to show up
    // before the count is compared.
    QTest::qWait(50);
    QCOMPARE(count(25, 8), loads);
    QCOMPARE(m_panel->members().size(), 4);
    // An admin may not remove the owner: refused before any request.
    cleanup();
    init();
    QVERIFY(openPanel(QStringLiteral("boss"), true));
    // Index 1 in the list served is "boss", the owner. The edit is called directly because that
    // cell offers no remove badge to click.
    m_panel->edits().removeMember(m_panel->members()[1]);
    QTRY_COMPARE(snack(), QStringLiteral("Admins cannot remove the owner or other admins"));
    QCOMPARE(count(24, 23), 0);
}

void TstGroupInfoPanel::ownerCannotLeave()
{
    QVERIFY(openPanel(QStringLiteral("u1")));
    QVERIFY(!m_panel->part(QStringLiteral("group-row-leave")));
    // The panel has no row for this, so the edit is called directly to show that it checks
    // ownership itself and stops before asking for confirmation.
    m_panel->edits().exitGroup();
    QTRY_COMPARE(snack(), QStringLiteral("You are the owner. Use Dismiss group instead."));
    QTest::qWait(50);
    QVERIFY(!m_window->findChild<AppConfirmDialog *>());
    QCOMPARE(count(24, 23), 0);
}

void TstGroupInfoPanel::emptyNameIsIgnoredEmptyNoticeClears()
{
    QVERIFY(openPanel(QStringLiteral("u1")));
    QVERIFY(click(QStringLiteral("group-row-name")));
    // Spaces alone count as empty for the group name; the alias below is tried with no text at
    // all. Neither may reach the server.
    QVERIFY(answerPrompt(QStringLiteral("   ")));
    QVERIFY(click(QStringLiteral("group-row-alias")));
    QVERIFY(answerPrompt(QString()));
    QTest::qWait(50);
    QCOMPARE(count(24, 8), 0);
    QCOMPARE(count(24, 9), 0);
    QVERIFY(click(QStringLiteral("group-row-notice")));
    QVERIFY(answerPrompt(QString()));
    QTRY_COMPARE(count(24, 22), 1);
    // An empty announcement is a valid edit that clears the old one, so it is sent with an empty
    // text instead of being dropped.
    QCOMPARE(m_rest->envelopes(1016, 24, 22).first().newData,
             QStringLiteral(R"({"g_notice":"","g_notice_updateuid":"u1","g_id":"g1"})"));
    // The fields take no more than their limits (once the panel is idle and laid out again).
    QTRY_VERIFY(!m_panel->busy());
    QTest::qWait(20);
    QVERIFY(click(QStringLiteral("group-row-name")));
    auto *line = waitFor<QLineEdit>(QStringLiteral("group-prompt-field"));
    QVERIFY(line);
    QCOMPARE(line->maxLength(), 30);
}

void TstGroupInfoPanel::switchesRollBackOnFailure()
{
    QVERIFY(openPanel(QStringLiteral("u1")));
    // Two kinds of failure: mute all gets a successful envelope with the refusal "2",
    // no-add-friend gets a failed envelope. The switch has to return to its old state after
    // either.
    m_rest->onEnvelope(1016, 24, 31, ok("2"));
    m_rest->onEnvelope(1016, 24, 27, FakeRestServer::envelopeReply(false, "boom"));
    QVERIFY(!m_panel->admin().muteAll());
    m_panel->admin().toggleMuteAll(true);
    QVERIFY(m_panel->admin().muteAll()); // at once
    QTRY_COMPARE(snack(), QStringLiteral("Could not save. Try again."));
    // Checked without a retry, so the switch must already be back by the time the message shows.
    QVERIFY(!m_panel->admin().muteAll());
    m_panel->admin().toggleNoAddFriend(true);
    QTRY_COMPARE(count(24, 27), 1);
    QTRY_VERIFY(!m_panel->admin().noAddFriend());
    // The local mute never reaches the server.
    QVERIFY(click(QStringLiteral("group-row-mute-switch")));
    // The mute is stored through the session, under a key that holds the group's id, and not sent
    // as an edit of job 24.
    QTRY_VERIFY(m_session->mutes.value(QStringLiteral("9:g1")));
    QVERIFY(m_panel->muted());
}

void TstGroupInfoPanel::sameAutoClearPeriodSendsNothing()
{
    QVERIFY(openPanel(QStringLiteral("u1")));
    QCOMPARE(m_panel->admin().retentionDays(), 7);
    QVERIFY(click(QStringLiteral("group-row-auto-clear")));
    QVERIFY(click(QStringLiteral("group-auto-clear-7")));
    // Gives a wrongly sent request 50 ms to arrive before the count is checked.
    QTest::qWait(50);
    QCOMPARE(count(24, 30), 0);
}

void TstGroupInfoPanel::inviteOffersFriendsNotLoaded()
{
    // "m2" is on the first page; "f1" is not a member; with 45 members "x30" is
    // on a later page and still offered.
    m_session->roster.append(friendOf(QStringLiteral("x30"), QStringLiteral("Late")));
    QVERIFY(openPanel(QStringLiteral("u1"), false, 45));
    QVERIFY(click(QStringLiteral("group-invite")));
    QVERIFY(waitFor<QWidget>(QStringLiteral("group-invite-row-f1")));
    QVERIFY(m_window->findChild<QWidget *>(QStringLiteral("group-invite-row-x30")));
    QVERIFY(!m_window->findChild<QWidget *>(QStringLiteral("group-invite-row-m2")));
    auto *invite = m_window->findChild<AppButton *>(QStringLiteral("group-invite-ok"));
    // With nothing ticked there is nobody to invite, so the button stays disabled until the first
    // tick and then shows the number picked.
    QVERIFY(!invite->isEnabled());
    QVERIFY(click(QStringLiteral("group-invite-check-x30")));
    QTRY_VERIFY(invite->isEnabled());
    QCOMPARE(invite->labelText(), QStringLiteral("Invite (1)"));
    cleanup();
    init();
    // Every friend among the loaded rows: nothing to pick.
    m_session->roster = {friendOf(QStringLiteral("m2"), QStringLiteral("M2"))};
    QVERIFY(openPanel(QStringLiteral("u1")));
    m_panel->edits().inviteMembers();
    QTRY_COMPARE(snack(), QStringLiteral("All friends are already in the group"));
    QVERIFY(!m_window->findChild<QWidget *>(QStringLiteral("group-invite-dialog")));
}

// The grid names a friend by the remark the user gave them, else by the
// alias in the group, else by the nickname the roster has now; a roster
// read while the panel is open renames the cells without a reload.
void TstGroupInfoPanel::memberNamesFollowTheRoster()
{
    // Reads the name the cell gives to assistive technology, and finds the cell anew so that a new
    // layout does no harm.
    const auto nameOf = [this](const QString &uid) {
        QWidget *cell = m_panel->part(QStringLiteral("group-member-") + uid);
        return cell ? cell->accessibleName() : QString();
    };
    QVERIFY(openPanel(QStringLiteral("u1")));
    // "m2" is a friend without a remark; "a2" is no friend.
    QCOMPARE(nameOf(QStringLiteral("m2")), QStringLiteral("M2"));
    QCOMPARE(nameOf(QStringLiteral("a2")), QStringLiteral("A2"));
    // Counts the member page requests so far; the same number at the end proves that the names
    // came from the roster alone.
    const int loads = count(25, 9);

    FriendEntity renamed = friendOf(QStringLiteral("m2"), QStringLiteral("Max"));
    m_session->roster[1] = renamed;
    // Changing the fake's roster tells nobody, so the signal that the panel reacts to is sent by
    // hand.
    emit m_session->changed();
    QTRY_COMPARE(nameOf(QStringLiteral("m2")), QStringLiteral("Max"));
    renamed.remark = QStringLiteral("Maxi");
    m_session->roster[1] = renamed;
    emit m_session->changed();
    QTRY_COMPARE(nameOf(QStringLiteral("m2")), QStringLiteral("Maxi"));
    QCOMPARE(count(25, 9), loads);

    // The rule: remark (set and not the nickname), alias, roster nickname, listed nickname.
    const struct
    {
        const char *remark;
        const char *alias;
        const char *rosterNick;
        const char *shown;
    } cases[] = {
        {"Maxi", "Captain", "Max", "Maxi"}, {"", "Captain", "Max", "Captain"}, {"Max", "", "Max", "Max"},
        {nullptr, "", "Max", "Max"},        {nullptr, nullptr, nullptr, "LISTED"},
    };
    for (const auto &c : cases) {
        GroupMemberInfo member;
        member.userUid = QStringLiteral("m2");
        member.nickname = QStringLiteral("LISTED");
        if (c.alias)
            member.nicknameInGroup = QString::fromUtf8(c.alias);
        QList<FriendEntity> friends;
        if (c.rosterNick) {
            FriendEntity f = friendOf(QStringLiteral("m2"), QString::fromUtf8(c.rosterNick));
            if (c.remark)
                f.remark = QString::fromUtf8(c.remark);
            friends.append(f);
        }
        QCOMPARE(GroupRules::shownName(member, friends), QString::fromUtf8(c.shown));
    }
}

void TstGroupInfoPanel::adminSearchWaitsAndDropsLateAnswers()
{
    // Declared before the dialog because the search callback holds a reference to it, and so
    // outlives the dialog.
    QStringList asked;
    const auto row = [](const QString &uid) {
        GroupMemberInfo m;
        m.userUid = uid;
        m.nickname = uid;
        return m;
    };
    AdminSwitchDialog dialog({row(QStringLiteral("base"))}, QString(), [&asked, row](QString q) -> QCoro::Task<QList<GroupMemberInfo>> {
        asked.append(q);
        // The first query answers late, after a newer one.
        QTimer timer;
        // "old" takes 300 ms and other queries 10 ms, so the answer to "new" overtakes the one
        // asked before it.
        timer.start(q == QLatin1String("old") ? 300 : 10);
        co_await timer;
        co_return QList<GroupMemberInfo>{row(q + QStringLiteral("-hit"))};
    }, {}, {});
    dialog.debounceMs = 40;
    // The three texts follow each other well within the 40 ms delay, so "o" and "ol" are never
    // asked.
    for (const char *typed : {"o", "ol", "old"})
        dialog.searchField()->setText(QString::fromLatin1(typed));
    QTRY_COMPARE(asked, QStringList{QStringLiteral("old")});
    QTRY_VERIFY(dialog.searching());
    dialog.searchField()->setText(QStringLiteral("new"));
    QTRY_COMPARE(asked.size(), 2);
    // The search counts as finished when the newest query is answered, although the answer to
    // "old" is still on its way.
    QTRY_VERIFY(!dialog.searching());
    QCOMPARE(dialog.visibleRows().first().userUid, QStringLiteral("new-hit"));
    QTest::qWait(400); // the old answer arrives and is dropped
    QCOMPARE(dialog.visibleRows().first().userUid, QStringLiteral("new-hit"));
    // Clearing the field shows the candidates again at once.
    dialog.searchField()->clear();
    // Checked without a retry: clearing the field neither waits for the delay nor asks the
    // callback.
    QCOMPARE(dialog.visibleRows().first().userUid, QStringLiteral("base"));
}

void TstGroupInfoPanel::adminSwitchChangesOnlyOnDone()
{
    QVERIFY(openPanel(QStringLiteral("u1")));
    // The first attempt is refused with "2". The dialog must become idle again and still report no
    // change.
    m_rest->onEnvelope(1016, 24, 32, ok("2"));
    QVERIFY(click(QStringLiteral("group-row-admins")));
    QVERIFY(click(QStringLiteral("group-admin-switch-m2")));
    QTRY_COMPARE(count(24, 32), 1);
    auto *dialog = waitFor<AdminSwitchDialog>(QStringLiteral("group-admins-dialog-body"));
    QVERIFY(dialog);
    QTRY_VERIFY(!dialog->busyUid());
    QVERIFY(!dialog->changed());
    // Registering the action again replaces the refusal, so a second click on the same switch
    // succeeds.
    m_rest->onEnvelope(1016, 24, 32, ok("1"));
    QVERIFY(click(QStringLiteral("group-admin-switch-m2")));
    QTRY_VERIFY(dialog->changed());
    // Closed without "Done": no message, no reload.
    const int loads = count(25, 8);
    auto *frame = waitFor<ProfileChromeDialogFrame>(QStringLiteral("group-admins-dialog"));
    QVERIFY(frame);
    frame->closeDialog();
    QTest::qWait(100);
    QCOMPARE(count(25, 8), loads);
    QVERIFY(snack() != QStringLiteral("Admin list updated"));
}

void TstGroupInfoPanel::adminDialogOfALargeGroup()
{
    QVERIFY(openPanel(QStringLiteral("u1"), false, 300));
    QVERIFY(click(QStringLiteral("group-row-admins")));
    auto *dialog = waitFor<AdminSwitchDialog>(QStringLiteral("group-admins-dialog-body"));
    QVERIFY(dialog);
    QCOMPARE(dialog->base().size(), 199); // the first 200 without the owner
    // Opening the dialog has already requested member pages, so the search is measured from this
    // point.
    const int before = count(25, 9);
    dialog->searchField()->setText(QStringLiteral("x2"));
    // "x20".."x29", "x200".."x299": 110 matches in three pages of 50.
    QTRY_COMPARE(dialog->searchResults().size(), 110);
    QCOMPARE(count(25, 9) - before, 3);
    // "x299" is the last match, so finding it shows that the third page, with its 10 members, was
    // added to the results.
    QVERIFY(std::any_of(dialog->searchResults().cbegin(), dialog->searchResults().cend(),
                        [](const GroupMemberInfo &m) { return m.userUid == QLatin1String("x299"); }));
}

// From a chat, the group's dialog stays under the shared materials it opens
// (closing them comes back to it); jumping to a shared message closes it too,
// so the message is seen in the chat.
void TstGroupInfoPanel::sharedItemsOpenOverTheDialog()
{
    // Registers the replies for "g1" and shows a panel of its own. The dialog below contains a
    // second panel, so that one is looked up inside the frame and not through m_panel.
    QVERIFY(openPanel(QStringLiteral("u1")));
    std::optional<GroupShareRequest> opened;
    QStringList located;
    // The task is kept because it becomes ready when the dialog is over; the last check relies on
    // that.
    QCoro::Task<void> shown = showGroupInfoDialog(
        m_window.get(), *m_session, QStringLiteral("Team"), QStringLiteral("g1"),
        [&located](QString fp) { located << fp; }, [&opened](const GroupShareRequest &r) { opened = r; });
    auto *frame = waitFor<ProfileChromeDialogFrame>(QStringLiteral("group-info-dialog"));
    QVERIFY(frame);
    auto *panel = frame->findChild<GroupInfoPanel *>();
    QVERIFY(panel);
    QTRY_VERIFY(panel->part(QStringLiteral("group-info-share")));
    QWidget *share = panel->part(QStringLiteral("group-info-share"));
    QTest::mouseClick(share, Qt::LeftButton, {}, QPoint(share->width() / 2, share->height() / 2));
    QTRY_VERIFY(opened);
    QCOMPARE(opened->gid, QStringLiteral("g1"));
    // Lets the event loop run, so a dialog that closed on opening the shared items would be
    // noticed.
    QTest::qWait(10);
    QVERIFY(!frame->isClosed());
    QVERIFY(frame->isVisible());

    // Calls the callback handed over with the request, as the view of the shared items does when
    // the user jumps to a message.
    opened->onLocateMessage(QStringLiteral("fp-1"));
    QCOMPARE(located, QStringList{QStringLiteral("fp-1")});
    QTRY_VERIFY(shown.isReady());
}

QV_TEST_MAIN(TstGroupInfoPanel)

// Tab walks the owner's panel in remove mode: every stop (the members to
// remove, the grid's actions, the rows that act, the switches, the buttons)
// shows a ring while it has the focus and nothing after; the scroll area is
// no stop. Enter and Space act on a row as a click does.
void TstGroupInfoPanel::tabShowsARingOnEveryStop()
{
    QVERIFY(openPanel(QStringLiteral("u1")));
    m_panel->setEditMode(true);
    QVERIFY(waitRemovable(QStringLiteral("m2")));
    // Keyboard focus needs an active window: without one QApplication::focusWidget() is null and
    // the walk would end at once.
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    QWidget *first = m_panel->part(QStringLiteral("group-send-message"));
    QVERIFY(first);
    first->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(first, Qt::Key_Tab); // the last press is a key, as on a walk
    QStringList stops;
    QWidget *focused = QApplication::focusWidget();
    // Ends when the focus is back at the first stop. The limit of 40 keeps a walk that never
    // returns there from running forever, and the comparison after the loop then fails.
    while (focused && focused != first && stops.size() < 40) {
        // A stop without a name, such as a control inside a row, is listed under its parent's
        // name.
        const QString name = focused->objectName().isEmpty() ? focused->parentWidget()->objectName()
                                                              : focused->objectName();
        stops << name;
        // The first picture is taken with the focus and the second after Tab has moved it on. If
        // both are equal, the stop showed no sign of having the focus.
        const QImage ringed = focused->grab().toImage();
        QWidget *stop = focused;
        QTest::keyClick(stop, Qt::Key_Tab);
        focused = QApplication::focusWidget();
        // A widget that keeps the focus on Tab would trap the user, and its two pictures could not
        // be compared.
        QVERIFY2(focused != stop, qPrintable(name));
        QVERIFY2(stop->grab().toImage() != ringed, qPrintable(name + QStringLiteral(" shows no focus")));
    }
    QCOMPARE(focused, first);
    for (const char *name : {"group-member-m2", "group-invite", "group-remove-mode", "group-row-name",
                             "group-row-notice", "group-row-mute-switch", "group-row-admins", "group-row-dismiss"})
        QVERIFY2(stops.contains(QLatin1String(name)), name);
    QVERIFY(!stops.contains(QStringLiteral("group-info-scroll")));

    // Enter and Space on a row open its edit, as a click does.
    int renames = 0;
    for (const auto key : {Qt::Key_Return, Qt::Key_Space}) {
        QTRY_VERIFY(!m_panel->busy());
        // Found again for each key, because the reload after the first rename may have replaced
        // the row.
        QWidget *row = waitFor<QWidget>(QStringLiteral("group-row-name"));
        QVERIFY(row);
        row->setFocus(Qt::TabFocusReason);
        QTest::keyClick(row, key);
        // The prompt this key opened, not the earlier one while it closes.
        QVERIFY(answerPrompt(key == Qt::Key_Return ? QStringLiteral("Crew") : QStringLiteral("Band")));
        ++renames;
        // The count grows by one per key, so each press led to one saved rename.
        QTRY_COMPARE(count(24, 8), renames);
    }
}

} // namespace tst_group_info_panel

#include "tst_group_info_panel.moc"
