/*
 * Drives the profile panels and dialogs against a REST fake and a scripted session, then checks
 * request bodies, the messages shown and what the widgets kept. Requests that go over REST are
 * read back from the fake's envelopes; friend commands go through the session, which logs them as
 * text and returns a code the test sets. A shown parent window carries the dialogs and message
 * bars, and the helpers find them there. Flows that stop for a confirmation are started as a task,
 * answered by a click and then waited for.
 */
#include "app/core/l10n/app_strings.h"
#include "app/social/profile/add_friend_dialog.h"
#include "app/social/profile/friend_profile_actions.h"
#include "app/social/profile/friend_profile_panel.h"
#include "app/social/profile/friend_remark_dialog.h"
#include "app/social/profile/friend_requests_panel.h"
#include "app/social/profile/my_profile_panel.h"
#include "app/social/profile/profile_widgets.h"
#include "app/ui/app_button.h"
#include "app/ui/app_confirm_dialog.h"
#include "app/ui/app_snack_bar.h"
#include "app/ui/profile_chrome_dialog_frame.h"
#include "app/ui/theme_look.h"
#include "fake_profile_port.h"
#include "fakes/fake_rest_server.h"
#include "testutil/test_main.h"

#include <QCoroTask>
#include <QPointer>
#include <QTest>

namespace tst_profile_panels {

namespace {

// The envelope reports success and carries the value as JSON text. For a bare text value use
// envelopeReply() directly, since dumping a string would add quotes.
FakeRestServer::Reply ok(const Json &value)
{
    return FakeRestServer::envelopeReply(true, qv::json::dump(value));
}

// The service answered but said no; the value is the reason it gives. The delay keeps a save
// running long enough for a second click.
FakeRestServer::Reply refused(const Json &value = "0", int delayMs = 0)
{
    FakeRestServer::Reply r = FakeRestServer::envelopeReply(false, value);
    r.delayMs = delayMs;
    return r;
}

// A friend with both a nickname and a remark, so a text that names him shows which of the two was
// used.
FriendEntity bob()
{
    FriendEntity f;
    f.userUid = QStringLiteral("u2");
    f.nickname = QStringLiteral("Bob");
    f.remark = QStringLiteral("Bobby");
    return f;
}

// An incoming friend request in the shape the service sends: the greeting is in ex1 and the time
// in ex10, as decimal text and not as a number.
Json request(const QString &uid, qint64 time, const QString &greeting = {})
{
    return Json{{"user_uid", qv::json::utf8(uid)}, {"nickname", "N"}, {"ex1", qv::json::utf8(greeting)},
                {"ex10", std::to_string(time)}};
}

} // namespace

// The profile screens over the REST fake and a scripted session: the remark
// editor's body, refusal and double save; the own profile's settings rows,
// their reading and the rollback's message; the friend profile's relations and delete flow; the
// request list's watermark and accept / decline; the add-friend search and
// request.
class TstProfilePanels : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // initTestCase runs once, init and cleanup around each test and each data row. The slots
    // ending in _data supply the rows.
    void initTestCase();
    void init();
    void cleanup();
    void remarkEditorSavesTrimmedAndKeepsDialogOnRefusal();
    void settingsRowsAndRollback();
    void ownProfileWithoutUser();
    void thumbFitCount_data();
    void thumbFitCount();
    void relationReadAndUpdate();
    void deleteFriendConfirmAndCancel();
    void requestWatermark_data();
    void requestWatermark();
    void acceptRemovesAndRefreshesDeclineDoesNot();
    void addFriendSearchAndSend();
    void dialogsOpenReadyForTyping();

private:
    QString snackText() const;
    AppConfirmDialog *confirmDialog() const;

    // Members are destroyed from the last to the first, so the window with its dialogs would go
    // before the session, and the session before the server, just as in cleanup().
    std::unique_ptr<FakeRestServer> m_rest;
    std::unique_ptr<FakeProfilePort> m_session;
    std::unique_ptr<QWidget> m_window;
};

void TstProfilePanels::initTestCase()
{
    ThemeLook::setAnimationsEnabled(false);
}

// Each test starts with a signed-in user, u1, with no recorded requests and an empty window. The
// window is shown because visibility, focus and placement are checked in it.
void TstProfilePanels::init()
{
    m_rest = std::make_unique<FakeRestServer>();
    QVERIFY(m_rest->listen());
    m_rest->pointConfigHere();
    m_session = std::make_unique<FakeProfilePort>();
    m_session->signIn();
    m_window = std::make_unique<QWidget>();
    m_window->resize(900, 800);
    m_window->show();
}

// Dialogs are children of the window and use the session, which in turn uses the server, so they
// are taken down in that order.
void TstProfilePanels::cleanup()
{
    m_window.reset();
    m_session.reset();
    m_rest.reset();
}

// Gives an empty string when there is no bar, so a missing message shows up as a failed
// comparison.
QString TstProfilePanels::snackText() const
{
    // The newest bar (the ones it replaced are still being deleted).
    const QList<AppSnackBar *> bars = m_window->findChildren<AppSnackBar *>(Qt::FindDirectChildrenOnly);
    return bars.isEmpty() ? QString() : bars.last()->text();
}

// Null while no dialog is open. Opening and closing both take a moment, so callers poll this with
// QTRY_VERIFY.
AppConfirmDialog *TstProfilePanels::confirmDialog() const
{
    return m_window->findChild<AppConfirmDialog *>();
}

// One dialog goes through a refusal, an unreadable answer and a success. Just the last may close
// it.
void TstProfilePanels::remarkEditorSavesTrimmedAndKeepsDialogOnRefusal()
{
    // Slow enough for the second click to land while the first save is still running.
    m_rest->onEnvelope(1008, 2, 8, refused("2", 150));
    QPointer<FriendRemarkEditDialog> dialog = FriendRemarkEditDialog::open(m_window.get(), *m_session, bob());
    QCOMPARE(dialog->remarkField()->text(), QStringLiteral("Bobby"));
    dialog->remarkField()->setText(QStringLiteral("  Robert  "));
    // A field with nothing but blanks is sent as an empty string, not left out of the body.
    dialog->mobileField()->setText(QStringLiteral("   "));
    dialog->descField()->setPlainText(QStringLiteral(" met at work \n"));
    // A second click while the first save runs is ignored.
    dialog->saveButton()->click();
    QVERIFY(dialog->saving());
    dialog->saveButton()->click();
    QTRY_VERIFY(!dialog->saving());
    const QList<FakeRestServer::Envelope> sent = m_rest->envelopes(1008, 2, 8);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().newData,
             QStringLiteral(R"({"remark":"Robert","mobile_num":"","more_desc":"met at work","user_uid":"u1","friend_user_uid":"u2"})"));
    // Refused: still open with what was entered.
    QVERIFY(dialog);
    QVERIFY(!dialog->result());
    // The field keeps its blanks: trimming is applied to what is sent, not to what the user typed.
    QCOMPARE(dialog->remarkField()->text(), QStringLiteral("  Robert  "));
    QCOMPARE(snackText(), AppStrings::s(QStringLiteral("profile.saveFailed")));

    // A request that fails shows its error; the dialog stays.
    m_rest->onEnvelope(1008, 2, 8, FakeRestServer::Reply{200, "not json", 0, "text/plain"});
    dialog->saveButton()->click();
    QTRY_VERIFY(!dialog->saving());
    QVERIFY(dialog && !dialog->result());
    // The detail after the prefix comes from the failed request and isn't fixed here. Filling in
    // an empty error gives the part that can be compared.
    QVERIFY2(snackText().startsWith(AppStrings::f(QStringLiteral("profile.saveFailedDetail"), {{"error", ""}})), qPrintable(snackText()));

    // The blanks around the 1 must not turn an accepted save into a failure.
    m_rest->onEnvelope(1008, 2, 8, FakeRestServer::envelopeReply(true, " 1 "));
    // Looked up before the save, while the dialog still exists. The pointer becomes null if the
    // frame is deleted, so the wait below accepts either a closed frame or one already gone.
    QPointer<ProfileChromeDialogFrame> frame = ProfileWidgets::frameOf(dialog);
    dialog->saveButton()->click();
    QTRY_VERIFY(!frame || frame->isClosed());
}

// Choosing a row sends both settings, the changed one together with the current value of the
// other. A refusal puts the previous values back.
void TstProfilePanels::settingsRowsAndRollback()
{
    // One value comes as text and one as a number; both must be read.
    m_rest->onEnvelope(1020, 3, 1, ok(Json{{"defaultVisibility", "1"}, {"visibleDays", 7}}));
    m_rest->onEnvelope(1020, 3, 2, refused("closed for today"));
    MyProfilePanel panel(*m_session, m_window.get());
    QVERIFY(panel.settingsLoading());
    QTRY_VERIFY(!panel.settingsLoading());
    QCOMPARE(panel.defaultVisibility(), 1);
    QCOMPARE(panel.visibleDays(), 7);
    // 7 days selects no row of its group; "only me" is selected.
    QStringList selected;
    for (const MyProfilePanel::SettingOption &o : MyProfilePanel::settingOptions())
        if (panel.isSelected(o))
            selected.append(o.key);
    QCOMPARE(selected, QStringList{QStringLiteral("moments.defaultPrivate")});

    // "Friends can see the last month": optimistic, then rolled back.
    QCoro::waitFor(panel.chooseOption(4));
    QCOMPARE(m_rest->envelopes(1020, 3, 2).size(), 1);
    QCOMPARE(m_rest->envelopes(1020, 3, 2).last().newData, QStringLiteral(R"({"defaultVisibility":1,"visibleDays":30})"));
    QCOMPARE(panel.defaultVisibility(), 1);
    QCOMPARE(panel.visibleDays(), 7);
    QVERIFY(!panel.settingsSaving());
    QCOMPARE(snackText(), AppStrings::f(QStringLiteral("moments.settingsSaveFailed"), {{"error", "closed for today"}}));

    // The selected row sends the same values again.
    m_rest->onEnvelope(1020, 3, 2, ok(Json::object()));
    // This row is already selected. Choosing it still sends a request, with the values unchanged.
    QCoro::waitFor(panel.chooseOption(1));
    QCOMPARE(m_rest->envelopes(1020, 3, 2).last().newData, QStringLiteral(R"({"defaultVisibility":1,"visibleDays":7})"));
    // Accepted this time, so the new value stays: the days go from 7 to 0 while the visibility
    // remains 1.
    QCoro::waitFor(panel.chooseOption(2));
    QCOMPARE(panel.visibleDays(), 0);
    QCOMPARE(panel.defaultVisibility(), 1);
}

// Without a user and a token the panel must still open, fall back to a general name and hide the
// rows it has no value for.
void TstProfilePanels::ownProfileWithoutUser()
{
    m_session->me.reset();
    m_session->rest.token.reset();
    m_session->mail = QStringLiteral("me@example.org");
    MyProfilePanel panel(*m_session);
    QCOMPARE(panel.displayName(), AppStrings::s(QStringLiteral("profile.me")));
    panel.show();
    // isVisibleTo() asks whether the row itself is hidden and doesn't depend on the panel having
    // reached the screen.
    QVERIFY(!panel.findChild<QWidget *>(QStringLiteral("my-profile-uid"))->isVisibleTo(&panel));
    m_session->mail.reset();
    // The panel reads the session again on this signal; changing the field alone wouldn't tell it.
    emit m_session->changed();
    QVERIFY(!panel.findChild<QWidget *>(QStringLiteral("my-profile-mail"))->isVisibleTo(&panel));
    // Nothing is asked of the service without a user: the read fails at once.
    QTRY_VERIFY(!panel.settingsLoading());
    // The loading state ended without a request, so it was the missing user that ended it and not
    // an answer.
    QCOMPARE(m_rest->envelopes(1020, 3, 1).size(), 0);
}

// The rows fit thumbs 40 wide with gaps of 4: n of them need 44n - 4, that is 40, 84, 128 and 172.
// So 83 still holds one and 127 two, and from 172 on the count stays at four.
void TstProfilePanels::thumbFitCount_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<int>("count");
    // NaN compares false with everything, so a plain "too narrow" test would let it through; it
    // has to give 0.
    QTest::newRow("NaN") << std::nan("") << 0;
    QTest::newRow("39.9") << 39.9 << 0;
    QTest::newRow("40") << 40.0 << 1;
    QTest::newRow("83") << 83.0 << 1;
    QTest::newRow("84") << 84.0 << 2;
    QTest::newRow("127") << 127.0 << 2;
    QTest::newRow("172") << 172.0 << 4;
    QTest::newRow("1000") << 1000.0 << 4;
}

void TstProfilePanels::thumbFitCount()
{
    QFETCH(double, width);
    QFETCH(int, count);
    QCOMPARE(friendMomentsThumbFitCount(width), count);
}

// The two flags are sent as a pair, so one of them can't be changed without knowing the other. The
// test goes from an unknown relation through a read to a refused and an accepted change.
void TstProfilePanels::relationReadAndUpdate()
{
    // A failed read leaves the relation unknown: the dialog shows only the mute row.
    m_rest->onEnvelope(1020, 3, 3, refused("later"));
    m_rest->onEnvelope(1020, 1, 1, refused("later"));
    FriendProfilePanel panel(*m_session, bob(), {}, m_window.get());
    panel.resize(400, 640);
    panel.show();
    // Thumbs and relation are separate requests, and both must have been answered before the
    // missing rows mean anything.
    QTRY_VERIFY(panel.actions().thumbsLoaded());
    QTRY_COMPARE(m_rest->envelopes(1020, 3, 3).size(), 1);
    QVERIFY(!panel.actions().relationKnown());
    QVERIFY(!panel.findChild<QWidget *>(QStringLiteral("friend-profile-hide-mine")));
    QTRY_VERIFY(panel.findChild<QWidget *>(QStringLiteral("friend-moments-empty")));

    // A switch changed while the other flag is unknown (the contacts pane's
    // permissions dialog offers both) reads the relation first and sends
    // nothing when that fails; it never stores "false" for the unread flag.
    FriendProfileActions &a = panel.actions();
    QCoro::waitFor(a.updateRelation(true, true));
    // The read failed again, so no pair was sent and the message names the load error.
    QCOMPARE(m_rest->envelopes(1020, 3, 4).size(), 0);
    QCOMPARE(snackText(), AppStrings::f(QStringLiteral("moments.privacySaveFailed"),
                                        {{"error", AppStrings::s(QStringLiteral("moments.loadError"))}}));
    QVERIFY(!a.relationSaving());
    // The read now gives hideTargetFromMe as true. The body sent next has to carry that value
    // beside the changed flag.
    m_rest->onEnvelope(1020, 3, 3, ok(Json::array({Json{{"userUid", "u2"}, {"hideTargetFromMe", true}}})));
    m_rest->onEnvelope(1020, 3, 4, ok(Json::object()));
    QCoro::waitFor(a.updateRelation(true, true));
    QCOMPARE(m_rest->envelopes(1020, 3, 4).size(), 1);
    QCOMPARE(m_rest->envelopes(1020, 3, 4).last().newData,
             QStringLiteral(R"({"targetUid":"u2","hideMyFromTarget":true,"hideTargetFromMe":true})"));

    // Listed with one flag; a friend missing from the list reads as false.
    m_rest->onEnvelope(1020, 3, 3, ok(Json::array({Json{{"userUid", 99}, {"hideMyFromTarget", true}},
                                                   Json{{"userUid", "u2"}, {"hideTargetFromMe", true}}})));
    QCoro::waitFor(a.loadRelation());
    // The entry for u2 doesn't mention this flag, and a flag left out of a successful read is
    // known to be false, not unknown.
    QCOMPARE(a.hideMyFromTarget(), std::optional<bool>(false));
    QCOMPARE(a.hideTargetFromMe(), std::optional<bool>(true));
    QTRY_VERIFY(panel.findChild<QWidget *>(QStringLiteral("friend-profile-hide-mine")));

    // A refused change keeps both flags; an accepted one stores the pair.
    m_rest->onEnvelope(1020, 3, 4, refused("not now"));
    // Refused, so the flag stays false; the same call after the next reply turns it to true.
    QCoro::waitFor(a.updateRelation(true, true));
    QCOMPARE(a.hideMyFromTarget(), std::optional<bool>(false));
    QCOMPARE(snackText(), AppStrings::f(QStringLiteral("moments.privacySaveFailed"), {{"error", "not now"}}));
    m_rest->onEnvelope(1020, 3, 4, ok(Json::object()));
    QCoro::waitFor(a.updateRelation(true, true));
    QCOMPARE(m_rest->envelopes(1020, 3, 4).last().newData,
             QStringLiteral(R"({"targetUid":"u2","hideMyFromTarget":true,"hideTargetFromMe":true})"));
    QCOMPARE(a.hideMyFromTarget(), std::optional<bool>(true));
    QCOMPARE(a.hideTargetFromMe(), std::optional<bool>(true));
}

// Deleting asks first, then sends, then reloads the roster and calls back. The counters show how
// far each attempt got.
void TstProfilePanels::deleteFriendConfirmAndCancel()
{
    m_rest->onEnvelope(1008, 5, 7, FakeRestServer::envelopeReply(true, "1"));
    // Owned by the window. The actions object is a local, so it's gone before cleanup() deletes
    // the holder.
    auto *holder = new QWidget(m_window.get());
    FriendProfileActions actions(*m_session, bob(), holder);
    int deleted = 0;

    // Cancelled: nothing is sent.
    QCoro::Task<void> cancelled = actions.deleteFriend([&deleted] { ++deleted; });
    QTRY_VERIFY(confirmDialog());
    QVERIFY(confirmDialog()->confirmButton()->labelText() == AppStrings::s(QStringLiteral("common.delete")));
    confirmDialog()->cancelButton()->click();
    QCoro::waitFor(std::move(cancelled));
    // The old dialog must be gone before the next attempt, or confirmDialog() could find it and
    // the click would go to the wrong one.
    QTRY_VERIFY(!confirmDialog());
    QCOMPARE(m_rest->envelopes(1008, 5, 7).size(), 0);
    QCOMPARE(m_session->rosterRefreshes, 0);

    // Confirmed: the request, the roster reload, then onDeleted.
    QCoro::Task<void> confirmed = actions.deleteFriend([&deleted] { ++deleted; });
    QTRY_VERIFY(confirmDialog());
    confirmDialog()->confirmButton()->click();
    QCoro::waitFor(std::move(confirmed));
    QCOMPARE(m_rest->envelopes(1008, 5, 7).size(), 1);
    QCOMPARE(m_rest->envelopes(1008, 5, 7).first().newData, QStringLiteral(R"({"local_uid":"u1","friend_uid":"u2"})"));
    QCOMPARE(m_session->rosterRefreshes, 1);
    QCOMPARE(deleted, 1);
    QVERIFY(!actions.deleting());
    QCOMPARE(snackText(), AppStrings::f(QStringLiteral("profile.deletedFriend"), {{"name", "Bobby"}}));
    QTRY_VERIFY(!confirmDialog());

    // Refused: the failure text, no reload.
    m_rest->onEnvelope(1008, 5, 7, FakeRestServer::envelopeReply(true, "0"));
    QCoro::Task<void> refusedDelete = actions.deleteFriend([&deleted] { ++deleted; });
    QTRY_VERIFY(confirmDialog());
    confirmDialog()->confirmButton()->click();
    QCoro::waitFor(std::move(refusedDelete));
    QCOMPARE(snackText(), AppStrings::s(QStringLiteral("profile.deleteFailed")));
    // Still one reload and one callback, both from the confirmed deletion.
    QCOMPARE(m_session->rosterRefreshes, 1);
    QCOMPARE(deleted, 1);

    // Signed out: nothing happens at all.
    m_session->me.reset();
    QCoro::waitFor(actions.deleteFriend());
    QVERIFY(!confirmDialog());
    // The two are the confirmed and the refused deletion; neither the cancelled nor the signed-out
    // attempt sent anything.
    QCOMPARE(m_rest->envelopes(1008, 5, 7).size(), 2);
}

// "before" is the stored time up to which requests were seen, "times" the requests in list order,
// "fresh" the ids that must be marked new, and "after" the time stored once the panel has loaded.
void TstProfilePanels::requestWatermark_data()
{
    QTest::addColumn<qint64>("before");
    QTest::addColumn<QList<qint64>>("times");
    QTest::addColumn<QStringList>("fresh");
    QTest::addColumn<qint64>("after");
    QTest::newRow("first opening") << qint64(0) << QList<qint64>{2000, 1000} << QStringList{"a0", "a1"} << qint64(2000);
    QTest::newRow("one newer") << qint64(1500) << QList<qint64>{2000, 1000} << QStringList{"a0"} << qint64(2000);
    // A request as old as the mark isn't new: 2000 is not greater than 2000.
    QTest::newRow("opened again") << qint64(2000) << QList<qint64>{2000, 1000} << QStringList{} << qint64(2000);
    // The mark follows the first entry. That one has time 0, so 1500 is kept, though a1 with 3000
    // is still marked as new.
    QTest::newRow("newest without a time") << qint64(1500) << QList<qint64>{0, 3000} << QStringList{"a1"} << qint64(1500);
    QTest::newRow("no requests") << qint64(1500) << QList<qint64>{} << QStringList{} << qint64(1500);
}

void TstProfilePanels::requestWatermark()
{
    QFETCH(qint64, before);
    QFETCH(QList<qint64>, times);
    QFETCH(QStringList, fresh);
    QFETCH(qint64, after);
    Json list = Json::array();
    for (int i = 0; i < times.size(); ++i)
        list.push_back(request(QStringLiteral("a%1").arg(i), times[i]));
    m_rest->onEnvelope(1008, 4, 7, ok(list));
    // Stored before the panel is built, because the panel compares against the value it finds at
    // opening.
    m_session->watermarks.insert(QStringLiteral("u1"), before);
    FriendRequestsPanel panel(*m_session);
    QTRY_VERIFY(!panel.loading());
    // The panel keeps the old mark for its own rows even though the session already holds the new
    // one. Otherwise the "new" signs would vanish as soon as the list was read.
    QCOMPARE(panel.seenWatermark(), before);
    QStringList marked;
    for (const FriendRequestEntity &r : panel.requests())
        if (panel.isNew(r))
            marked.append(r.userUid);
    QCOMPARE(marked, fresh);
    QCOMPARE(m_session->watermarks.value(QStringLiteral("u1")), after);
    QCOMPARE(panel.state(), times.isEmpty() ? QStringLiteral("empty") : QStringLiteral("list"));
}

// The same person can be listed more than once, so accepting has to remove all entries with that
// id. Declining removes the entry but doesn't touch the roster.
void TstProfilePanels::acceptRemovesAndRefreshesDeclineDoesNot()
{
    m_rest->onEnvelope(1008, 4, 7,
                       ok(Json::array({request("a", 3000, "hi"), request("b", 2000), request("a", 1000)})));
    FriendRequestsPanel panel(*m_session, m_window.get());
    QTRY_COMPARE(panel.requests().size(), 3);
    QCOMPARE(FriendRequestsPanel::formatTime(0), QString());
    // The time is built from local date and time and formatted back in local time, so the text is
    // the same in any time zone.
    QCOMPARE(FriendRequestsPanel::formatTime(QDateTime(QDate(2024, 3, 5), QTime(9, 7)).toMSecsSinceEpoch()),
             QStringLiteral("2024-03-05 09:07"));

    // Not sent: nothing changes.
    m_session->commandCode = -1;
    QCoro::waitFor(panel.process(panel.requests().first(), true));
    QCOMPARE(panel.requests().size(), 3);
    QCOMPARE(snackText(), AppStrings::f(QStringLiteral("req.failed"), {{"code", "-1"}}));

    m_session->commandCode = 0;
    // The server lists the new friend by the first roster read.
    m_session->onRosterRefresh = [this](int) {
        FriendEntity a;
        a.userUid = QStringLiteral("a");
        m_session->roster.append(a);
    };
    QCoro::waitFor(panel.process(panel.requests().first(), true));
    m_session->onRosterRefresh = nullptr;
    // Three entries less both of "a" leaves the one from "b".
    QCOMPARE(panel.requests().size(), 1); // both of "a"
    QCOMPARE(m_session->rosterRefreshes, 1);
    QCOMPARE(snackText(), AppStrings::s(QStringLiteral("req.accepted")));
    QCoro::waitFor(panel.process(panel.requests().first(), false));
    QVERIFY(panel.requests().isEmpty());
    QCOMPARE(m_session->rosterRefreshes, 1);
    QCOMPARE(snackText(), AppStrings::s(QStringLiteral("req.rejected")));
    // The first entry is the attempt that failed: the session logs a command before its code
    // matters.
    QCOMPARE(m_session->commands, (QStringList{"agree|Me|u1|a", "agree|Me|u1|a", "reject|Me|u1|b"}));
}

// One dialog is searched several times and then sends a request twice, so later steps build on the
// result left by the earlier ones.
void TstProfilePanels::addFriendSearchAndSend()
{
    // Bob is u2, which makes the search for u2 end as "already" a friend.
    m_session->roster = {bob()};
    QPointer<ProfileChromeDialogFrame> frame = showAddFriendDialog(m_window.get(), *m_session);
    auto *dialog = frame->findChild<AddFriendDialog *>();
    // Search is off while there is nothing to look for.
    auto *searchButton = frame->findChild<QAbstractButton *>(QStringLiteral("add-friend-search-button"));
    QVERIFY(searchButton && !searchButton->isEnabled());
    dialog->searchField()->setText(QStringLiteral("  "));
    QVERIFY(!searchButton->isEnabled());
    // Once seen, the dialog keeps its top edge as its result makes it taller.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QCoreApplication::processEvents(); // the placement queued as it opened
    frame->repaint();
    // Measured with no result showing. Results may push the lower edge down from here, but never
    // move the top.
    const int top = frame->y();
    const int height = frame->height();
    struct Case
    {
        QString query;
        Json reply;
        QString state;
        QString body;
    };
    // A query with an @ is searched by mail and any other by id, both trimmed. Where no body is
    // given, just the resulting state is checked.
    const QList<Case> cases{
        {QStringLiteral(" x@y.z "), Json{{"user_uid", "u9"}, {"nickname", "Nina"}}, QStringLiteral("send"),
         QStringLiteral(R"({"use_mail":"1","friend_mail":"x@y.z","my_uid":"u1"})")},
        {QStringLiteral("u2"), Json{{"user_uid", "u2"}}, QStringLiteral("already"),
         QStringLiteral(R"({"use_mail":"0","friend_uid":"u2","my_uid":"u1"})")},
        {QStringLiteral("u1"), Json{{"user_uid", "u1"}}, QStringLiteral("self"), {}},
        {QStringLiteral("nobody"), Json("null"), QStringLiteral("notFound"), {}},
    };
    for (const Case &c : cases) {
        // The "null" answer is text and goes out as it is. Through ok() it would be dumped as a
        // JSON string with quotes around it and no longer read as nobody found.
        m_rest->onEnvelope(1008, 3, 8, c.reply.is_string() ? FakeRestServer::envelopeReply(true, c.reply) : ok(c.reply));
        dialog->searchField()->setText(c.query);
        QVERIFY(searchButton->isEnabled());
        QCoro::waitFor(dialog->search());
        QCOMPARE(dialog->resultState(), c.state);
        QTRY_VERIFY(frame->height() > height);
        QCOMPARE(frame->y(), top);
        if (!c.body.isEmpty())
            QCOMPARE(m_rest->envelopes(1008, 3, 8).last().newData, c.body);
    }
    // Blank queries send nothing.
    const qsizetype searches = m_rest->envelopes(1008, 3, 8).size();
    dialog->searchField()->setText(QStringLiteral("   "));
    QCoro::waitFor(dialog->search());
    QCOMPARE(m_rest->envelopes(1008, 3, 8).size(), searches);

    // The last search left no result, so u9 is looked up again to have someone to send the request
    // to.
    m_rest->onEnvelope(1008, 3, 8, ok(Json{{"user_uid", "u9"}, {"nickname", "Nina"}}));
    dialog->searchField()->setText(QStringLiteral("u9"));
    QCoro::waitFor(dialog->search());
    // Not sent: the code is shown and the dialog stays.
    m_session->commandCode = -1;
    dialog->greetingField()->setText(QStringLiteral("  hello  "));
    QCoro::waitFor(dialog->sendRequest());
    QCOMPARE(snackText(), AppStrings::f(QStringLiteral("addFriend.sendFailed"), {{"code", "-1"}}));
    QVERIFY(frame && !frame->isClosed());
    // An empty greeting is no greeting.
    m_session->commandCode = 0;
    dialog->greetingField()->setText(QStringLiteral("   "));
    QCoro::waitFor(dialog->sendRequest());
    // Both attempts were logged, the unsent one first. The first greeting arrived trimmed, and the
    // blank one as none at all.
    QCOMPARE(m_session->commands, (QStringList{"add|hello|u9|u1", "add|(none)|u9|u1"}));
    QTRY_VERIFY(!frame || frame->isClosed());
    QCOMPARE(snackText(), AppStrings::s(QStringLiteral("addFriend.sent")));
}

// Add friend and the remark editor open with the keyboard in their first
// field: what the user types lands there.
void TstProfilePanels::dialogsOpenReadyForTyping()
{
    QPointer<ProfileChromeDialogFrame> frame = showAddFriendDialog(m_window.get(), *m_session);
    auto *search = frame->findChild<AddFriendDialog *>()->searchField();
    // Asks the window which child has its focus, which also works when the window isn't the active
    // one on the desktop. The cast gives both sides of the comparison the same type.
    QTRY_COMPARE(m_window->focusWidget(), static_cast<QWidget *>(search));
    frame->closeDialog();
    // The first dialog has to be closed before the second opens, so that the focus found next
    // belongs to the remark editor.
    QTRY_VERIFY(!frame || frame->isClosed());

    QPointer<FriendRemarkEditDialog> remark = FriendRemarkEditDialog::open(m_window.get(), *m_session, bob());
    QTRY_COMPARE(m_window->focusWidget(), static_cast<QWidget *>(remark->remarkField()));
}

// As the Q_OBJECT class lives in this source file, its moc output is included below and has to
// stay there.
QV_TEST_MAIN(TstProfilePanels)

} // namespace tst_profile_panels

#include "tst_profile_panels.moc"
