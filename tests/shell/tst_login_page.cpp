// The login page over a scripted session: QR card states, QR and e-mail
// modes, the provider probe, sending codes under the gate, signing in, and
// the two layouts.
#include "app/core/l10n/app_strings.h"
#include "app/shell/login/login_email_form.h"
#include "app/shell/login/login_mode_link.h"
#include "app/shell/login/login_page.h"
#include "app/shell/login/login_page_widgets.h"
#include "app/shell/login/product_switcher.h"
#include "app/shell/login/qr_login_card.h"
#include "app/ui/app_label.h"
#include "app/ui/app_snack_bar.h"
#include "app/ui/theme_look.h"
#include "login_shell_fakes.h"
#include "testutil/test_main.h"

#include <QTest>

namespace tst_login_page {

namespace {

// The search starts from the page's window because the bar need not be a child of the page itself.
// No bar gives an empty string, which lets tests compare with "" to say that no message appeared.
QString snackText(QWidget *page)
{
    // The newest bar (a replaced one may not be deleted yet).
    const QList<AppSnackBar *> bars = page->window()->findChildren<AppSnackBar *>();
    return bars.isEmpty() ? QString() : bars.last()->text();
}

// A shown page whose start (after the first frame) and probe have run.
std::unique_ptr<LoginPage> startedPage(FakeLoginSession &session, bool qr = false)
{
    // The page holds a plain pointer to the session and still calls it while being destroyed, to
    // stop the QR login. Every test therefore declares the session before the page.
    auto page = std::make_unique<LoginPage>(&session, false);
    LoginEmailForm *form = page->emailForm();
    // The waits are shortened so that tests can see the states that follow them: the "Sent" label
    // gives way after 20 ms and an invite code is checked after 5 ms.
    form->codeJustSentMs = 20;
    form->inviteCheckMs = 5;
    form->countdownTimer().tickMs = 60'000; // stays put unless a test shortens it
    page->resize(1000, 800);
    page->show();
    // The wait runs the event loop, which lets the delayed start and the probe take place. If the
    // probe does not end in time the result is null, so callers must check the page before using
    // it.
    if (!QTest::qWaitFor([&] { return !page->configLoading(); }))
        return nullptr;
    // The page opens in QR mode, so tests of the e-mail form leave that mode here, after the probe
    // has settled.
    if (!qr)
        page->setQrMode(false);
    return page;
}

} // namespace

class TestLoginPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        ThemeLook::setAnimationsEnabled(false);
        AppStrings::setLanguage(QStringLiteral("en"));
    }
    void cleanup()
    {
        // Deletes top-level widgets that a test left behind. Qt Test calls this after each data
        // row as well, so one row's windows cannot be found by the next.
        for (QWidget *w : QApplication::topLevelWidgets())
            delete w;
    }

    void qrCardStates_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("withPayload");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("nickname");
        QTest::addColumn<bool>("code");
        QTest::addColumn<bool>("ring");
        QTest::addColumn<bool>("retry");
        QTest::addColumn<QString>("status");
        // An empty state means that no QR login has reported yet. It looks the same as "loading":
        // the ring, without any text.
        QTest::newRow("nothing yet") << "" << false << "" << "" << false << true << false << "";
        QTest::newRow("loading") << "loading" << false << "" << "" << false << true << false << "";
        QTest::newRow("waiting") << "waiting" << true << "" << "" << true << false << false << "";
        // Without a payload there is nothing to encode, so the square stays empty. The ring does
        // not come back either, since the state is no longer one of loading.
        QTest::newRow("waiting without a payload") << "waiting" << false << "" << "" << false << false << false << "";
        QTest::newRow("scanned with a nickname") << "scanned" << true << "" << "Mira" << true << false << false
                                                 << "Mira · Scanned. Confirm on your phone";
        QTest::newRow("scanned without one") << "scanned" << true << "" << "" << true << false << false
                                             << "Scanned. Confirm on your phone";
        // The payload is still there, but the code gives way to the ring: once the phone has
        // confirmed, scanning it again is of no use. The expired row hides its code in the same
        // way.
        QTest::newRow("logging in") << "loggingIn" << true << "" << "" << false << true << false << "Logging in…";
        QTest::newRow("expired") << "expired" << true << "" << "" << false << false << true << "QR code expired";
        QTest::newRow("cancelled") << "cancelled" << false << "" << "" << false << false << true
                                   << "Login was cancelled on your phone";
        QTest::newRow("error with text") << "error" << false << "Server busy" << "" << false << false << true
                                         << "Server busy";
        QTest::newRow("error without text") << "error" << false << "" << "" << false << false << true
                                            << "Could not get a QR code. Check your network";
        QTest::newRow("rate") << "rate" << false << "" << "" << false << false << true
                              << "Too many attempts. Try again later";
        // Unlike the other failures this one offers no retry. The text sends the user to the
        // e-mail form instead.
        QTest::newRow("disabled") << "disabled" << false << "" << "" << false << false << false
                                  << "QR login is not available. Please use email";
        // A state the card does not know gets a neutral text, with no code, ring or retry, so an
        // unexpected status from polling is not shown as an error.
        QTest::newRow("unknown poll status") << "weird" << false << "" << "" << false << false << false
                                             << "Generating QR code…";
    }
    void qrCardStates()
    {
        QFETCH(QString, state);
        QFETCH(bool, withPayload);
        QFETCH(QString, error);
        QFETCH(QString, nickname);
        FakeLoginSession session;
        session.qr = state;
        if (!withPayload)
            session.payload.reset();
        if (!error.isEmpty())
            session.error = error;
        if (!nickname.isEmpty())
            session.nickname = nickname;
        int retries = 0;
        // The card takes its look from the session while it is being built; no notification is
        // sent here. The callback stands in for what the page does on a retry.
        QrLoginCard card(&session, [&] { ++retries; });
        QFETCH(bool, code);
        QFETCH(bool, ring);
        QFETCH(bool, retry);
        QFETCH(QString, status);
        QCOMPARE(card.square()->hasCode(), code);
        QCOMPARE(card.square()->showsTick(), state == u"scanned");
        // The card is never shown in this test, so isVisible() would be false for all its parts.
        // isVisibleTo(&card) asks whether the part would show if the card did.
        QCOMPARE(card.ring()->isVisibleTo(&card), ring);
        QCOMPARE(card.retryButton()->isVisibleTo(&card), retry);
        QCOMPARE(card.statusLabel()->plainText(), status);
        QCOMPARE(card.statusLabel()->isVisibleTo(&card), !status.isEmpty());
        if (retry) {
            card.retryButton()->click();
            QCOMPARE(retries, 1);
        }
    }

    void qrCodeEncodesThePayload()
    {
        int side = 0;
        const QList<bool> modules = QrCodeSquare::encode(QStringLiteral("qvlogin://companion?sid=1"), &side);
        // The smallest QR code has 21 modules a side. The list is read row by row, so module (row,
        // column) is at row * side + column.
        QVERIFY(side >= 21);
        QCOMPARE(modules.size(), side * side);
        // The finder pattern's corner module is dark, the one inside its ring light.
        QVERIFY(modules.at(0));
        // Index side + 1 is row 1, column 1. With a side of 25, for example, that is index 26,
        // diagonally inside the dark corner.
        QVERIFY(!modules.at(side + 1));
        // An empty payload gives an empty list instead of a code that holds nothing, so the caller
        // can tell that there is nothing to draw.
        QVERIFY(QrCodeSquare::encode(QString(), &side).isEmpty());
    }

    void opensInQrModeAndFollowsTheSession()
    {
        FakeLoginSession session;
        session.savedEmail = QStringLiteral("saved@x.io");
        auto page = startedPage(session, true);
        QVERIFY(page);
        LoginEmailForm *form = page->emailForm();
        QVERIFY(page->qrMode());
        // Opening the page in QR mode starts the QR login by itself, and exactly once, although
        // the page was both shown and probed before this check.
        QCOMPARE(session.qrStarts, 1);
        QCOMPARE(form->emailField()->text(), QStringLiteral("saved@x.io"));
        QVERIFY(page->qrCard()->isVisible());
        QCOMPARE(page->modeLink()->label(), QStringLiteral("Use email instead"));

        // The link switches modes and starts or stops the QR login.
        page->modeLink()->click();
        QVERIFY(!page->qrMode());
        QCOMPARE(session.qrStops, 1);
        QVERIFY(page->emailForm()->isVisible());
        page->setQrMode(true);
        QCOMPARE(session.qrStarts, 2);

        // A disabled QR login moves to the form by itself, without a stop.
        session.qr = QStringLiteral("disabled");
        session.notifyQr();
        QVERIFY(!page->qrMode());
        // The count stays at 1: the session itself has reported the end of the QR login, so the
        // page changes mode without asking it to stop.
        QCOMPARE(session.qrStops, 1);

        page.reset();
        // Destroying the page stops the QR login once more, even though the page is in e-mail mode
        // by now. The session outlives the page and must not be left polling for it.
        QCOMPARE(session.qrStops, 2);
    }

    // The address kept from the last sign-in is selected when the field takes
    // focus: what the user types replaces it instead of joining it.
    void keptAddressIsReplacedByTyping()
    {
        FakeLoginSession session;
        session.savedEmail = QStringLiteral("alice@example.org");
        auto page = startedPage(session);
        QVERIFY(page);
        QLineEdit *edit = page->emailForm()->emailField();
        // The click lands near the right edge, behind the text, where a plain click would just put
        // the cursor at the end. Selected text after it therefore comes from the field's own rule.
        QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(edit->width() - 4, edit->height() / 2));
        QTRY_COMPARE(edit->selectedText(), QStringLiteral("alice@example.org"));
        QTest::keyClicks(edit, QStringLiteral("bob@example.org"));
        QCOMPARE(edit->text(), QStringLiteral("bob@example.org"));
        // Once typed in, a click places the cursor as usual.
        edit->clearFocus();
        QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(edit->width() - 4, edit->height() / 2));
        // Gives a delayed selection time to happen. Without the wait, the empty selection could be
        // read before a wrong one had been made.
        QTest::qWait(10);
        QCOMPARE(edit->selectedText(), QString());
    }

    void probeChoosesProviders()
    {
        FakeLoginSession session;
        auto page = startedPage(session);
        QVERIFY(page);
        LoginEmailForm *form = page->emailForm();
        // With the fake's default answers both providers are on offer: the form starts with
        // halvento and shows the switcher.
        QCOMPARE(form->provider(), QStringLiteral("halvento"));
        QVERIFY(form->productSwitcher()->isVisible());

        // The user goes back to halvento; a later probe without it falls back.
        form->switchProvider(QStringLiteral("quorvex"));
        form->switchProvider(QStringLiteral("halvento"));
        // Takes halvento away from the next probe. The user's own choice of it must not hold then:
        // the form falls back to quorvex and hides the switcher, as one provider leaves nothing to
        // switch.
        session.partnerAnswer = false;
        page->probeLoginEntries();
        QTRY_VERIFY(!page->configLoading());
        QCOMPARE(form->provider(), QStringLiteral("quorvex"));
        QVERIFY(!form->productSwitcher()->isVisible());

        // Failure shows the status with a retry, which probes again.
        session.entry = LoginEntryConfig{true, false, false};
        page->probeLoginEntries();
        QTRY_VERIFY(page->configFailed());
        QVERIFY(!page->emailForm()->isVisible());
        QVERIFY(page->configStatus()->isVisible());
        auto *retry = page->findChild<LoginPressable *>(QStringLiteral("login-config-retry"));
        QVERIFY(retry && retry->isVisible());
        session.entry = LoginEntryConfig{true, true, false};
        // Compared after the retry to show that the click causes exactly one new fetch, and that
        // the form did not simply reappear with the old answer.
        const int before = session.entryFetches;
        retry->click();
        QTRY_VERIFY(page->emailForm()->isVisible());
        QCOMPARE(session.entryFetches, before + 1);
    }

    void untouchedFormTakesTheOfferedProvider()
    {
        FakeLoginSession session;
        session.entry = LoginEntryConfig{true, true, false};
        auto page = startedPage(session);
        QVERIFY(page);
        LoginEmailForm *form = page->emailForm();
        // Nobody has picked a provider yet, so the form takes the one the probe offers instead of
        // staying with halvento, its choice in the other tests.
        QCOMPARE(form->provider(), QStringLiteral("quorvex"));
        QVERIFY(!form->productSwitcher()->isVisible());
    }

    void sendingCodesFollowsTheGate()
    {
        FakeLoginSession session;
        auto page = startedPage(session);
        QVERIFY(page);
        LoginEmailForm *form = page->emailForm();
        SendCodeButton *button = form->sendCodeButton();

        // A text that is no address gets no code, and one message in a snack bar.
        form->emailField()->setText(QStringLiteral("ann@example"));
        form->sendCode();
        QCOMPARE(snackText(page.get()), QStringLiteral("Please enter a valid email address"));
        // Sending a code reports a bad address in the snack bar and leaves the field unmarked.
        // Signing in does the reverse, as the table for signingIn shows.
        QCOMPARE(form->emailField()->error(), QString());
        // Nothing can be waited for when no request is expected, so the event loop runs for a
        // short while to let a wrong one arrive.
        QTest::qWait(10);
        QVERIFY(session.sentTo.isEmpty());

        form->emailField()->setText(QStringLiteral(" a@x.io "));
        form->sendCode();
        QTRY_COMPARE(session.sentTo, QStringList{QStringLiteral("a@x.io")});
        QCOMPARE(session.sentProviders, QStringList{QStringLiteral("halvento")});
        QCOMPARE(snackText(page.get()), QStringLiteral("Code sent"));
        // The countdown begins at 60 and stays there, because startedPage set the tick to a
        // minute. That is why the labels below can be compared with an exact number.
        QCOMPARE(form->countdown(), 60);
        QCOMPARE(button->label(), QStringLiteral("Sent"));
        QTRY_COMPARE(button->label(), QStringLiteral("Resend in 60s"));
        QVERIFY(button->busy());

        // The same address again: refused without a request.
        form->emailField()->setText(QStringLiteral("A@X.IO"));
        form->sendCode();
        QTest::qWait(20);
        QCOMPARE(session.sentTo.size(), 1);

        // Another address may get one while the countdown runs.
        form->emailField()->setText(QStringLiteral("b@x.io"));
        // The label depends on the address in the field as well as on the countdown: a new address
        // may be served, so the button offers a code again instead of the remaining seconds.
        QCOMPARE(button->label(), QStringLiteral("Get Code"));
        form->sendCode();
        QTRY_COMPARE(session.sentTo.size(), 2);

        // A refused request shows the session's error.
        session.sendOk = false;
        session.error = QStringLiteral("Too many codes");
        form->emailField()->setText(QStringLiteral("c@x.io"));
        form->sendCode();
        QTRY_COMPARE(snackText(page.get()), QStringLiteral("Too many codes"));
        QCOMPARE(form->countdown(), 60);
    }

    // Enter in the address field: a text that is no address is refused as the
    // send-code button refuses it and stays; an address moves on to the code
    // field and asks for a code; with a code typed already it signs in.
    void enterInTheAddressField()
    {
        FakeLoginSession session;
        auto page = startedPage(session);
        QVERIFY(page);
        LoginEmailForm *form = page->emailForm();
        LoginField *email = form->emailField();
        email->setFocus();
        // The text has a domain but nothing before the at-sign, so it is no address. Focus must
        // stay in the field for the user to correct it.
        QTest::keyClicks(email, QStringLiteral("@example.org"));
        QTest::keyClick(email, Qt::Key_Return);
        QCOMPARE(snackText(page.get()), AppStrings::s(QStringLiteral("login.enterValidEmail")));
        QCOMPARE(email->error(), QString());
        QVERIFY(email->hasFocus());
        QTest::qWait(10);
        QVERIFY(session.sentTo.isEmpty());

        email->clear();
        QTest::keyClicks(email, QStringLiteral("ann.bob@example.org"));
        QTest::keyClick(email, Qt::Key_Return);
        QCOMPARE(email->error(), QString());
        QTRY_COMPARE(session.sentTo, QStringList{QStringLiteral("ann.bob@example.org")});
        QTRY_VERIFY(form->codeField()->hasFocus());

        QTest::keyClicks(form->codeField(), QStringLiteral("123456"));
        // Back in the address field, Enter now finds a code in the other field and signs in. The
        // keypad's Enter is used here and Return above, since Qt reports them as different keys
        // and both must work.
        email->setFocus();
        QTest::keyClick(email, Qt::Key_Enter);
        QTRY_COMPARE(session.logins.size(), 1);
        QCOMPARE(session.sentTo.size(), 1); // no second code
    }

    void countdownEndsAndSwitchingProviderResets()
    {
        FakeLoginSession session;
        // With a cooldown of 0 from the session the form still counts down from 60, so a missing
        // or zero value does not open the gate at once.
        session.cooldown = 0;
        auto page = startedPage(session);
        QVERIFY(page);
        LoginEmailForm *form = page->emailForm();
        form->emailField()->setText(QStringLiteral("a@x.io"));
        form->sendCode();
        QTRY_COMPARE(form->countdown(), 60);

        form->codeField()->setText(QStringLiteral("123"));
        form->setInviteExpanded(true);
        form->inviteField()->setText(QStringLiteral("abc"));
        form->switchProvider(QStringLiteral("quorvex"));
        // A code, an invite and a cooldown belong to one provider, so switching clears all of
        // them, along with the gate's list of served addresses. The address itself is kept.
        QCOMPARE(form->countdown(), 0);
        QVERIFY(form->sendGate().sentEmails().isEmpty());
        QVERIFY(form->codeField()->text().isEmpty());
        QVERIFY(form->inviteField()->text().isEmpty());
        QVERIFY(!form->inviteExpanded());
        QCOMPARE(int(form->inviteHint()), int(LoginRules::InviteHint::Idle));

        form->sendCode();
        QTRY_COMPARE(session.sentTo.size(), 2);
        // The tick is shortened before the countdown is started, so that the new length applies:
        // two ticks of 1 ms bring it to 0 and the button offers a code again.
        form->countdownTimer().tickMs = 1;
        form->countdownTimer().start(2);
        QTRY_COMPARE(form->countdown(), 0);
        QCOMPARE(form->sendCodeButton()->label(), QStringLiteral("Get Code"));
    }

    void signingIn_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("invite");
        QTest::addColumn<bool>("signs");
        QTest::addColumn<QString>("referral"); // "-" none
        QTest::addColumn<QString>("emailError");
        QTest::addColumn<QString>("codeError");
        QTest::addColumn<QString>("snack");
        QTest::newRow("plain") << " a@x.io " << " 123456 " << "" << true << "-" << "" << "" << "";
        // The referral is trimmed like the address and the code: "  ab12 " reaches the session as
        // "ab12".
        QTest::newRow("referral trimmed") << "a@x.io" << "1" << "  ab12 " << true << "ab12" << "" << "" << "";
        // The form's one message for any text that is no address.
        QTest::newRow("no dot after the at-sign") << "a@x" << "1" << "" << false << "-" << "Please enter a valid email" << ""
                                                  << "";
        // A single space is empty once trimmed and gets the same message as a malformed address;
        // there is no separate text for a missing one.
        QTest::newRow("no address") << " " << "1" << "" << false << "-" << "Please enter a valid email" << "" << "";
        // What follows the pattern's match is not looked at: the account
        // service answers for such an address.
        QTest::newRow("more after the domain") << "a@b.c@d" << "1" << "" << true << "-" << "" << "" << "";
        QTest::newRow("no code") << "a@x.io" << "" << "" << false << "-" << "" << "Please enter the code" << "";
        // The space inside "a b" survives trimming and makes the code invalid. An optional field
        // that is filled in wrongly still stops the sign-in, and it is reported in the snack bar
        // instead of at the field.
        QTest::newRow("invalid referral") << "a@x.io" << "1" << "a b" << false << "-" << "" << ""
                                          << "Invalid invite code format";
    }
    void signingIn()
    {
        QFETCH(QString, email);
        QFETCH(QString, code);
        QFETCH(QString, invite);
        FakeLoginSession session;
        auto page = startedPage(session);
        QVERIFY(page);
        LoginEmailForm *form = page->emailForm();
        form->emailField()->setText(email);
        form->codeField()->setText(code);
        if (!invite.isEmpty()) {
            form->setInviteExpanded(true);
            form->inviteField()->setText(invite);
            // The invite is checked after a short delay. Signing in before the check has ended
            // would test the waiting state and not the verdict on this code.
            QTRY_VERIFY(form->inviteHint() != LoginRules::InviteHint::Checking);
        }
        form->login();
        // A fixed wait, because the rows that refuse have no event to wait for. It also gives a
        // sign-in that should not happen the time to show up in the count.
        QTest::qWait(10);
        QFETCH(bool, signs);
        QFETCH(QString, referral);
        QFETCH(QString, emailError);
        QFETCH(QString, codeError);
        QFETCH(QString, snack);
        QCOMPARE(session.logins.size(), signs ? 1 : 0);
        if (signs) {
            const FakeLoginSession::Login &login = session.logins.first();
            QCOMPARE(login.email, email.trimmed());
            QCOMPARE(login.code, code.trimmed());
            // No invite must arrive as no value and not as an empty string; the "-" in the table
            // stands for that.
            QCOMPARE(login.referral, referral == u"-" ? std::nullopt : std::optional<QString>(referral));
            QCOMPARE(login.provider, QStringLiteral("halvento"));
        }
        QCOMPARE(form->emailField()->error(), emailError);
        QCOMPARE(form->codeField()->error(), codeError);
        QCOMPARE(snackText(page.get()), snack);
    }

    void failedSignInTellsWhy()
    {
        FakeLoginSession session;
        session.loginOk = false;
        auto page = startedPage(session);
        QVERIFY(page);
        LoginEmailForm *form = page->emailForm();
        form->emailField()->setText(QStringLiteral("a@x.io"));
        form->codeField()->setText(QStringLiteral("1"));
        form->login();
        // The session gives no reason at this point, so the form falls back to its general text,
        // and the banner stays hidden because there is no error to put in it.
        QTRY_COMPARE(snackText(page.get()), QStringLiteral("Sign in failed"));
        QVERIFY(!form->errorBanner()->isVisible());

        session.error = QStringLiteral("Code expired");
        // Changing the error alone updates nothing; the banner follows the session's notification.
        // The next failed sign-in then uses the session's text in the snack bar too.
        session.notify();
        QVERIFY(form->errorBanner()->isVisible());
        QCOMPARE(form->errorBanner()->text(), QStringLiteral("Code expired"));
        form->login();
        QTRY_COMPARE(snackText(page.get()), QStringLiteral("Code expired"));
    }

    void layoutFollowsTheWidth()
    {
        FakeLoginSession session;
        auto page = startedPage(session, true);
        QVERIFY(page);
        QVERIFY(page->wideLayout());
        QVERIFY(page->findChild<QWidget *>(QStringLiteral("login-identity-pane"))->isVisible());
        // The change comes at a width of 880: 879 is narrow, 880 is wide again. startedPage opens
        // the page 1000 wide, so it begins in the wide layout.
        page->resize(879, 800);
        QVERIFY(!page->wideLayout());
        QVERIFY(!page->findChild<QWidget *>(QStringLiteral("login-identity-pane"))->isVisible());
        // The QR card must be visible in both layouts and after going back, so a change of layout
        // may not lose it along with the identity pane.
        QVERIFY(page->qrCard()->isVisible());
        page->resize(880, 800);
        QVERIFY(page->wideLayout());
        QVERIFY(page->qrCard()->isVisible());
    }
};

QV_TEST_MAIN(TestLoginPage)

} // namespace tst_login_page

#include "tst_login_page.moc"
