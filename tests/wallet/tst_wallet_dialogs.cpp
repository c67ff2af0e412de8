// The shared wallet dialogs: the password rules and pages, the password sheet
// with its verifier loop, overlapping loading runs, the tip dialog.

#include "app/ui/app_image_cache.h"
#include "app/ui/app_loading_overlay.h"
#include "app/ui/app_navigator.h"
#include "app/ui/mobile_tones.h"
#include "app/ui/theme_look.h"
#include "app/wallet/pages/base/wallet_navigation.h"
#include "app/wallet/pages/host/wallet_host_layers.h"
#include "app/wallet/pages/widgets/dialog/common_tip_dialog.h"
#include "app/wallet/pages/widgets/dialog/password_field.h"
#include "app/wallet/pages/widgets/dialog/password_rules.h"
#include "app/wallet/pages/widgets/dialog/wallet_password_dialogs.h"
#include "app/wallet/pages/widgets/network_icon_view.h"
#include "app/wallet/pages/widgets/wallet_buttons.h"
#include "app/wallet/pages/widgets/wallet_labels.h"
#include "testutil/test_main.h"
#include "tools/uishots/legibility.h"

#include <QAbstractButton>
#include <QCoroSignal>
#include <QCoroTimer>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QTest>

namespace tst_wallet_dialogs {

using namespace qv::wallet;

// Drives the shared wallet dialogs and small wallet widgets and checks what they show and return.
// Rule functions are checked from tables: Qt Test runs a slot once for each row of the _data
// function of the same name. Awaited dialogs are started as detached coroutines that write their
// answer into a local of the test; the test then types, clicks or pops and lets the event loop run
// until the answer arrives. Navigators and widgets are built afresh in each test, while the image
// cache and the theme are process-wide.
class TestWalletDialogs : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Set once before the first test, since the cache is shared by the process and no widget
        // built below may depend on the network.
        AppImageCache::manager().setOffline(true);
    }

    void passwordRules_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("mismatch");
        QTest::addColumn<bool>("tooShort");
        // Six characters is the shortest password that can be confirmed: abc123 passes, while
        // abc12 below is refused although both fields agree.
        QTest::newRow("6 equal") << "abc123" << "abc123" << true << false << false;
        QTest::newRow("7 equal") << "abc1234" << "abc1234" << true << false << false;
        QTest::newRow("5 equal") << "abc12" << "abc12" << false << false << true;
        // The length message comes first. With four characters the difference between abcd and
        // abce stays unreported, so no row of the table has both messages.
        QTest::newRow("4 differ: no mismatch line") << "abcd" << "abce" << false << false << true;
        QTest::newRow("1 alone") << "a" << "" << false << false << true;
        // An empty password cannot be confirmed either, but it does not count as too short: an
        // untouched page shows no error.
        QTest::newRow("nothing typed") << "" << "" << false << false << false;
        QTest::newRow("6 differ: line") << "abcdef" << "abcdeg" << false << true << false;
        // A mismatch needs something in the second field; an empty confirmation only keeps the
        // button disabled.
        QTest::newRow("confirmation empty") << "abcdef" << "" << false << false << false;
        QTest::newRow("symbols") << "!@#$%^&*()_+-=[]{}|;:,.<>?~" << "!@#$%^&*()_+-=[]{}|;:,.<>?~" << true << false
                                 << false;
    }
    void passwordRules()
    {
        QFETCH(QString, password);
        QFETCH(QString, confirmation);
        QFETCH(bool, enabled);
        QFETCH(bool, mismatch);
        QFETCH(bool, tooShort);
        QCOMPARE(PasswordRules::canConfirm(password, confirmation), enabled);
        QCOMPARE(PasswordRules::showsMismatch(password, confirmation), mismatch);
        QCOMPARE(PasswordRules::showsTooShort(password), tooShort);
    }

    void passwordFilter_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("blank") << "ab cd" << "abcd";
        QTest::newRow("apostrophe and quote") << "a'b\"c" << "abc";
        QTest::newRow("slashes and backtick") << "a/b\\c`d" << "abcd";
        QTest::newRow("accented letter") << QStringLiteral("caf\u00E9") << "caf";
        QTest::newRow("chinese") << QStringLiteral("pw\u5BC6\u7801") << "pw";
        QTest::newRow("allowed symbols stay") << "a!b~c" << "a!b~c";
    }
    void passwordFilter()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QCOMPARE(PasswordRules::filter(typed), kept);
        PasswordField field(true);
        field.setFocus();
        // The key code is Key_A for all characters and only the event's text differs, so the field
        // has to filter by text and not by key.
        for (QChar c : typed)
            QTest::sendKeyEvent(QTest::Click, &field, Qt::Key_A, QString(c), Qt::NoModifier);
        QCOMPARE(field.text(), kept);
        // A paste of the whole text is filtered the same way.
        PasswordField pasted(true);
        pasted.insert(typed);
        QCOMPARE(pasted.text(), kept);
    }

    void setPasswordPageClosesWithPassword()
    {
        AppNavigator nav;
        nav.setHome(new QWidget);
        nav.resize(430, 800);
        auto *page = new SetWalletPasswordDialogPage(QStringLiteral("Set"), QStringLiteral("hint"));
        // Holds a valid value from the start, so a callback that never ran cannot pass for one
        // that delivered a result.
        QVariant result = QStringLiteral("unset");
        nav.pushRoute(page, AppNavigator::RouteKind::Page, {}, [&](const QVariant &v) { result = v; });
        QVERIFY(!page->tooShortShown());
        QTest::keyClicks(page->passwordField(), QStringLiteral("abcd"));
        QTest::keyClicks(page->confirmField(), QStringLiteral("abce"));
        QVERIFY(!page->mismatchShown());
        QVERIFY(page->tooShortShown());
        QVERIFY(!page->confirmButton()->isEnabled());
        // Typing goes on at the end, giving abcdef against abce. The password now has six
        // characters, so the length message gives way to the mismatch.
        QTest::keyClicks(page->passwordField(), QStringLiteral("ef"));
        QVERIFY(!page->tooShortShown());
        QVERIFY(page->mismatchShown());
        page->confirmField()->setText(QStringLiteral("abcdef"));
        QVERIFY(!page->mismatchShown());
        QVERIFY(page->confirmButton()->isEnabled());
        // The click has to run the route's callback before it returns, since the result is read
        // next without running the event loop.
        page->confirmButton()->click();
        QCOMPARE(result.toString(), QStringLiteral("abcdef"));

        auto *closed = new SetWalletPasswordDialogPage(QStringLiteral("Set"), QStringLiteral("hint"));
        nav.pushRoute(closed, AppNavigator::RouteKind::Page, {}, [&](const QVariant &v) { result = v; });
        // result still holds abcdef from the first page, so finding it invalid afterwards proves
        // that cancelling ran the callback with an empty value.
        closed->cancel();
        QVERIFY(!result.isValid());
    }

    void passwordSheetAsksUntilAccepted()
    {
        AppNavigator nav;
        nav.setHome(new QWidget);
        nav.resize(430, 800);
        nav.show();
        QStringList tried;
        // The text is taken by value, which keeps it in the coroutine frame over the pause. tried
        // is captured by reference, so the list has to outlive the verifier's calls.
        auto verify = [&tried](QString typed) -> QCoro::Task<std::optional<QString>> {
            tried.append(typed);
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
            // A value accepts the password and becomes the dialog's answer, so the caller gets
            // app-key and not the typed text. nullopt rejects it and the sheet asks again.
            if (typed == QLatin1String("right"))
                co_return QStringLiteral("app-key");
            co_return std::nullopt;
        };
        std::optional<QString> answer = QStringLiteral("unset");
        bool done = false;
        // The lambda captures nothing and gets its targets as arguments, because captures would
        // die with the temporary at the end of this statement while the coroutine is still
        // suspended. The task starts at once, so the sheet already exists when findChild looks for
        // it.
        [](AppNavigator *n, InputPasswordDialog::Verifier v, std::optional<QString> *out,
           bool *finished) -> QCoro::Task<void> {
            *out = co_await InputPasswordDialog::show(n, std::move(v));
            *finished = true;
        }(&nav, verify, &answer, &done);
        auto *sheet = nav.findChild<InputPasswordDialog *>();
        QVERIFY(sheet);
        // Blanks only: nothing to submit.
        sheet->field()->setText(QStringLiteral("   "));
        QVERIFY(!sheet->canSubmit());
        // submit() applies the check itself: called directly with blanks only, it does not reach
        // the verifier.
        sheet->submit();
        QVERIFY(tried.isEmpty());
        // Blanks around the text are cut before verification. The verifier notes the attempt
        // before its pause and rejects it only afterwards, hence the two separate waits.
        sheet->field()->setText(QStringLiteral("  wrong "));
        sheet->submit();
        QTRY_COMPARE(tried, QStringList{QStringLiteral("wrong")});
        QTRY_VERIFY(!sheet->errorText().isEmpty());
        QVERIFY(!done);
        sheet->field()->setText(QStringLiteral(" right "));
        QVERIFY(sheet->errorText().isEmpty());
        sheet->submit();
        QTRY_VERIFY(done);
        QCOMPARE(answer, std::optional<QString>(QStringLiteral("app-key")));
        QCOMPARE(tried.last(), QStringLiteral("right"));
    }

    void overlappingLoadingRunsShowOneOverlay()
    {
        QWidget area;
        area.resize(400, 600);
        area.show();
        WalletLoading loading(&area);
        LoadingDialog *dialog = &loading;
        AppLoadingOverlay &overlay = *loading.overlay();
        bool firstDone = false;
        bool secondDone = false;
        bool firstFailed = false;
        // Each run ends when the test releases it, not after a time of its
        // own: on a loaded machine the second could end before the first is
        // seen. (A flag looked at every few milliseconds: QCoro binds the
        // private-signal argument of QTimer::timeout from null.)
        bool releaseFirst = false;
        bool releaseSecond = false;
        // Runs a task that fails once released. The inner lambda is a local of the outer
        // coroutine, so its captured pointer stays alive through all the waits.
        auto first = [](LoadingDialog *d, const bool *release, bool *done, bool *failed) -> QCoro::Task<void> {
            auto failing = [release]() -> QCoro::Task<Status> {
                while (!*release)
                    co_await QCoro::sleepFor(std::chrono::milliseconds(5));
                co_return fail(QStringLiteral("first failed"));
            };
            Status s = co_await runUnderLoading(d, failing);
            *failed = !s;
            *done = true;
        };
        auto second = [](LoadingDialog *d, const bool *release, bool *done) -> QCoro::Task<void> {
            auto slow = [release]() -> QCoro::Task<Status> {
                while (!*release)
                    co_await QCoro::sleepFor(std::chrono::milliseconds(5));
                co_return Status();
            };
            co_await runUnderLoading(d, slow);
            *done = true;
        };
        // Both coroutines run up to their first sleep inside these calls, so the overlay must show
        // and count two runs before any event is processed.
        first(dialog, &releaseFirst, &firstDone, &firstFailed);
        second(dialog, &releaseSecond, &secondDone);
        QVERIFY(overlay.isShowing());
        QCOMPARE(overlay.activeRuns(), 2);
        releaseFirst = true;
        QTRY_VERIFY(firstDone);
        QVERIFY(firstFailed);
        // A failed run has to be counted out like a successful one, and going from 2 runs to 1
        // must leave the overlay up for the other.
        QVERIFY(overlay.isShowing());
        QCOMPARE(overlay.activeRuns(), 1);
        releaseSecond = true;
        QTRY_VERIFY(secondDone);
        QVERIFY(!overlay.isShowing());
    }

    void tipDialogIsTrueOnlyForConfirm()
    {
        AppNavigator nav;
        nav.setHome(new QWidget);
        nav.resize(430, 800);
        nav.show();
        // Opens a tip dialog, lets act work on it and returns the answer. After 2 seconds the wait
        // gives up with nullopt, so the comparison fails instead of the test hanging.
        auto run = [&nav](QWidget *footer, std::function<void(CommonTipDialog *)> act) -> std::optional<bool> {
            std::optional<bool> answer;
            [](AppNavigator *n, QWidget *f, std::optional<bool> *out) -> QCoro::Task<void> {
                const QString noTitle;
                *out = co_await CommonTipDialog::show(n, QStringLiteral("Sure?"), noTitle, f);
            }(&nav, footer, &answer);
            auto *dialog = qobject_cast<CommonTipDialog *>(
                nav.topWidget()->findChild<CommonTipDialog *>());
            act(dialog);
            QElapsedTimer t;
            t.start();
            while (!answer && t.elapsed() < 2000)
                QTest::qWait(5);
            return answer;
        };
        QCOMPARE(run(nullptr, [](CommonTipDialog *d) { static_cast<QAbstractButton *>(d->confirmButton())->click(); }),
                 std::optional<bool>(true));
        QCOMPARE(run(nullptr, [](CommonTipDialog *d) { static_cast<QAbstractButton *>(d->cancelButton())->click(); }),
                 std::optional<bool>(false));
        // A footer of the caller that closes the dialog without a value.
        auto *footer = new QPushButton(QStringLiteral("Later"));
        // The close is posted with the dialog as context, so it runs in the wait loop after act
        // has returned. Closing without a value must read as false, not as no answer.
        QCOMPARE(run(footer, [](CommonTipDialog *d) {
                     QTimer::singleShot(0, d, [d] { closeWalletRoute(d); });
                 }),
                 std::optional<bool>(false));
        // A press outside does not close it.
        std::optional<bool> answer;
        [](AppNavigator *n, std::optional<bool> *out) -> QCoro::Task<void> {
            *out = co_await CommonTipDialog::show(n, QStringLiteral("Sure?"));
        }(&nav, &answer);
        QTest::mouseClick(nav.topWidget(), Qt::LeftButton, {}, QPoint(2, 2));
        // Gives a wrongly started close time to reach the coroutine; checked at once, the empty
        // answer would prove little.
        QTest::qWait(20);
        QVERIFY(!answer);
        // Taking the route off the navigator without a value also ends the wait with false.
        nav.pop();
        QTRY_COMPARE(answer, std::optional<bool>(false));
    }

    void networkIconChoices_data()
    {
        QTest::addColumn<QString>("chainId");
        QTest::addColumn<QString>("token");
        QTest::addColumn<bool>("onlyChain");
        QTest::addColumn<QString>("builtIn");
        QTest::newRow("native on BSC") << "56" << "native" << true << "assets/icons/chain/bsc.png";
        QTest::newRow("empty token on ETH") << "1" << "" << true << "assets/icons/chain/eth.png";
        QTest::newRow("other chain") << "137" << "" << true << "";
        QTest::newRow("USDT") << "56" << "0x55d398326f99059fF775485246999027B3197955" << false
                              << "assets/icons/chain/usdt.png";
        // The same contract address in other letter case: the built-in lookup compares exactly, so
        // the view falls back to the store icon.
        QTest::newRow("USDT other case") << "56" << "0x55d398326f99059ff775485246999027b3197955" << false << "";
    }
    void networkIconChoices()
    {
        QFETCH(QString, chainId);
        QFETCH(QString, token);
        QFETCH(bool, onlyChain);
        QFETCH(QString, builtIn);
        NetworkIconView icon(chainId, QStringLiteral("evm"), token, QString(), 32);
        QCOMPARE(icon.onlyChain(), onlyChain);
        QCOMPARE(icon.builtInIcon().value_or(QString()), builtIn);
        // Only the end of the address is compared, which leaves the host open: chain 137 must end
        // in evm_chain_137.png.
        if (builtIn.isEmpty())
            QVERIFY(icon.iconStoreUrl().endsWith(onlyChain ? QStringLiteral("/images/app/evm_chain_") + chainId + ".png"
                                                           : QStringLiteral("/images/app/evm_token_") + token + ".png"));
    }

    void highlightedAddressRuns()
    {
        // Twelve characters are no more than a head and a tail of six each, so nothing is split
        // and the whole text is the head.
        const auto twelve = HighlightedAddress::runsOf(QStringLiteral("0x1234567890"));
        QCOMPARE(twelve.head, QStringLiteral("0x1234567890"));
        QVERIFY(twelve.middle.isEmpty() && twelve.tail.isEmpty());
        // One character more splits it: 0x1234 in front, 678901 at the end and the single 5
        // between them.
        const auto thirteen = HighlightedAddress::runsOf(QStringLiteral("0x12345678901"));
        QCOMPARE(thirteen.middle, QStringLiteral("5"));
    }

    // The plain middle of an address reads on the wallet's cards in both
    // themes (drawn near-black, it vanished on the dark receive card).
    void highlightedAddressMiddleIsLegible_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void highlightedAddressMiddleIsLegible()
    {
        QFETCH(bool, dark);
        // Applied before the widget is built and the surface colour is read, so both belong to the
        // same theme.
        ThemeLook::instance().apply(dark ? ThemeMode::Dark : ThemeMode::Light, 1.0, QStringLiteral("en"));
        HighlightedAddress address(QStringLiteral("0xf39Fd6e51aad88F6F4ce6aB8827279cffFb92266"), Qt::AlignLeft, 16);
        address.resize(300, address.heightForWidth(300));
        const QColor card = MobileTone::color(&MobileTone::surface);
        QImage image(address.size(), QImage::Format_RGB32);
        image.fill(card);
        {
            // DrawChildren alone leaves out the widget's own background, so the text lies on the
            // card colour filled above. The scope ends the painter before the image is read.
            QPainter p(&image);
            address.render(&p, {}, {}, QWidget::DrawChildren);
        }
        // The first line past its six yellow characters holds only the middle.
        const QImage middle = image.copy(100, 0, 150, image.height() / 2);
        // Starts at the contrast of a colour with itself, so a strip without visible text stays at
        // 1 and fails. The maximum is taken because smoothed glyph edges blend into the card and
        // only the strongest pixel stands for the stroke.
        double best = 1.0;
        for (int y = 0; y < middle.height(); ++y)
            for (int x = 0; x < middle.width(); ++x)
                best = std::max(best, legibility::contrastRatio(middle.pixel(x, y), card.rgb()));
        QVERIFY2(best >= 4.5, qPrintable(QString::number(best)));
    }

    void nextButtonWithoutActionIsDisabled()
    {
        auto *button = nextBottomButton();
        QVERIFY(!button->isEnabled());
        QVERIFY(!button->labelText().isEmpty());
        setBottomAction(button, [] {});
        QVERIFY(button->isEnabled());
        // The button was never given a parent here, so the test has to delete it.
        delete button;
    }
};

QV_TEST_MAIN(TestWalletDialogs)

} // namespace tst_wallet_dialogs

#include "tst_wallet_dialogs.moc"
