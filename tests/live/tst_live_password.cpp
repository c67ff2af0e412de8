/*
 * Checks that entering a protected meeting first asks a guest for its password, and that the
 * meeting's host goes straight in. One service, started in initTestCase, is shared by the tests,
 * while each test builds its own window, controller and pane and takes the locked meeting from the
 * loaded list. Entering opens a dialog under the pane's window, and the right text there leads to
 * a room page in the controller.
 */
#include "app/core/l10n/app_strings.h"
#include "app/live/lobby/live_pane.h"
#include "app/live/lobby/live_password_dialog.h"
#include "app/live/common/meeting_room_host.h"
#include "app/ui/app_button.h"
#include "app/ui/app_snack_bar.h"
#include "testutil/test_main.h"
#include "tools/devserver/dev_meeting_service.h"

#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

namespace tst_live_password {

namespace {

const QString kAlice = QStringLiteral("100001");
const QString kEcho = QStringLiteral("100003"); // hosts the room behind a password

// The last child found is the most recently added bar. Without a bar the text is empty.
QString lastSnack(QWidget *window)
{
    const QList<AppSnackBar *> bars = window->findChildren<AppSnackBar *>();
    return bars.isEmpty() ? QString() : bars.last()->text();
}

} // namespace

// The room password asked before entering a protected meeting of the
// development meeting service (Echo's room, password "2468").
class TestLivePassword : public QObject
{
    Q_OBJECT
private:
    // Declared before the service so that it is destroyed after it, once the database inside is no
    // longer in use.
    QTemporaryDir m_dir;
    std::unique_ptr<DevMeetingService> m_service;

    // The window owns the pane, which is therefore a plain pointer. Window and controller live on
    // the heap, so returning the struct by value leaves their addresses unchanged.
    struct Pane
    {
        std::unique_ptr<QWidget> window;
        std::unique_ptr<MeetingRoomHostController> host;
        LivePane *pane = nullptr;
        // Stays a default summary if the list does not contain the room.
        MeetingSummary locked;
    };

    // The Live tab of `uid`, loaded from the service.
    Pane pane(const QString &uid)
    {
        Pane p;
        p.window = std::make_unique<QWidget>();
        p.window->resize(900, 600);
        p.host = std::make_unique<MeetingRoomHostController>();
        p.pane = new LivePane({uid, QStringLiteral("Me"), {}, {}}, p.host.get(), RtcRoomFactory{}, p.window.get(),
                              m_service->base() + QStringLiteral("/api"), false);
        p.pane->resize(p.window->size());
        p.window->show();
        // Waits for the list to arrive, so the loop below sees the loaded meetings.
        QCoro::waitFor(p.pane->load());
        for (const MeetingSummary &m : p.pane->items()) {
            if (m.id == DevMeetingService::kLockedRoomId)
                p.locked = m;
        }
        return p;
    }

    // Null once the dialog is destroyed, so the tests also use it to see that the dialog has gone.
    static LivePasswordDialog *dialogOf(const Pane &p)
    {
        return p.window->findChild<LivePasswordDialog *>();
    }

    // Submits with the Return key; the confirm button is clicked separately in the test of the
    // right password.
    static void submit(LivePasswordDialog *dialog, const QString &text)
    {
        dialog->field()->setText(text);
        QTest::keyClick(dialog->field(), Qt::Key_Return);
    }

private slots:
    void initTestCase()
    {
        AppStrings::setLanguage(QStringLiteral("en"));
        m_service = std::make_unique<DevMeetingService>();
        // A failure in initTestCase keeps the test functions from running, and the service's own
        // error text is printed as the reason.
        QVERIFY2(m_service->start({.database = m_dir.filePath(QStringLiteral("dev.sqlite"))}),
                 qPrintable(m_service->error()));
    }

    void guestEntersWithTheRightPasswordOnly()
    {
        Pane p = pane(kAlice);
        QVERIFY(p.locked.requirePassword);
        QCOMPARE(p.locked.password, QStringLiteral("2468"));
        // Not waited for, because the dialog needs input that this same test supplies further
        // down; waiting here would not return.
        p.pane->enterMeeting(p.locked);
        LivePasswordDialog *dialog = dialogOf(p);
        QVERIFY(dialog);
        QCOMPARE(dialog->field()->echoMode(), QLineEdit::Password);
        QCOMPARE(dialog->field()->placeholderText(), QStringLiteral("Enter the password"));
        // Compared unchanged: neither a wrong text nor the right one with a space passes.
        for (const QString &wrong : {QStringLiteral("1234"), QStringLiteral("2468 "), QString()}) {
            // The same dialog takes all three attempts, so a wrong text must leave it open and
            // usable.
            submit(dialog, wrong);
            QVERIFY(!dialog->result());
            QCOMPARE(lastSnack(p.window.get()), QStringLiteral("Incorrect password"));
            QVERIFY(!p.host->roomPage());
        }
        dialog->field()->setText(QStringLiteral("2468"));
        dialog->confirmButton()->click();
        QTRY_VERIFY(p.host->roomPage());
        QTRY_VERIFY(!dialogOf(p));
        // Leaves the room before the window and its controller are destroyed at the end of the
        // test.
        p.host->close();
    }

    void cancelOrHostSkipsTheRoomOrTheDialog()
    {
        {
            Pane p = pane(kAlice);
            p.pane->enterMeeting(p.locked);
            QVERIFY(dialogOf(p));
            dialogOf(p)->cancelButton()->click();
            QTRY_VERIFY(!dialogOf(p));
            // That a page does not appear cannot be polled for, so the event loop gets a fixed
            // time in which a late one would show up.
            QTest::qWait(50);
            QVERIFY(!p.host->roomPage());
        }
        Pane host = pane(kEcho);
        host.pane->enterMeeting(host.locked);
        // The guest's dialog is there as soon as enterMeeting returns, so its absence can be
        // checked without waiting.
        QVERIFY(!dialogOf(host));
        QTRY_VERIFY(host.host->roomPage());
        host.host->close();
    }
};

QV_TEST_MAIN(TestLivePassword)

} // namespace tst_live_password

#include "tst_live_password.moc"
