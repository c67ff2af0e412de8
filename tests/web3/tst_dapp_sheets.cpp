// The consent sheet, the payment PIN dialog and the gradient button.
#include "app/core/l10n/app_strings.h"
#include "app/ui/app_overlay.h"
#include "app/ui/dapp_theme.h"
#include "app/ui/profile_chrome_dialog_frame.h"
#include "app/ui/theme_look.h"
#include "app/web3/center/dapp_auth_sheet.h"
#include "app/web3/center/dapp_payment_sheet.h"
#include "app/web3/center/dapp_visual_kit.h"
#include "testutil/test_main.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>

namespace tst_dapp_sheets {

// Drives the PIN dialog, the consent sheet and the primary button as real widgets, with no server
// or web page behind them. Each dialog opens over a shown parent window and gets a callback that
// writes into a local optional, so a test can tell "not reported yet" from any reported outcome.
// Input arrives as synthetic key and mouse events or as direct calls on the sheet, after which the
// test reads the sheet's state or the stored answer. The language and animation switches set in
// initTestCase are global and apply to the slots that follow.
class TestDappSheets : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Without animations the tests can read an answer right after dismiss() or click(), with
        // no wait for a closing effect.
        ThemeLook::setAnimationsEnabled(false);
        AppStrings::setLanguage(QStringLiteral("en"));
    }

    // Keys typed into the PIN dialog: digits, Backspace, Enter, repeats.
    void pinKeys_data()
    {
        QTest::addColumn<QString>("keys"); // digits, 'b' Backspace, 'e' Enter, 'r' a repeated 1, 'x' a letter
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("result"); // "-" when not closed
        QTest::newRow("five digits, Enter does nothing") << "12345e" << 5 << false << "-";
        // A row that confirms is checked for its result alone, so the 0 and false here are
        // placeholders that pinKeys() does not compare.
        QTest::newRow("six digits, Enter confirms") << "123456e" << 0 << false << "123456";
        QTest::newRow("a seventh digit is ignored") << "1234567" << 6 << true << "-";
        QTest::newRow("delete after six disables") << "123456b" << 5 << false << "-";
        // Two Backspaces on an empty PIN must leave the length at 0 rather than take it below.
        QTest::newRow("delete with nothing") << "bb" << 0 << false << "-";
        // 'r' sends a real press of 1 and then an auto-repeat of it. The press counts, the repeat
        // and the letter do not, which leaves length 1.
        QTest::newRow("repeats and letters ignored") << "rx" << 1 << false << "-";
    }
    void pinKeys()
    {
        QFETCH(QString, keys);
        QFETCH(int, length);
        QFETCH(bool, enabled);
        QFETCH(QString, result);
        QWidget window;
        window.resize(800, 800);
        window.show();
        // Two layers: an empty outer optional means the callback has not run, an empty inner one
        // means the dialog closed without a PIN.
        std::optional<std::optional<QString>> answer;
        DappPaymentSheet *sheet = DappPaymentSheet::open(&window, "9.9", "USDT", "Shop", "Gems",
                                                         [&answer](std::optional<QString> pin) { answer = pin; });
        QPointer<DappPaymentSheet> guard(sheet);
        for (const QChar k : keys) {
            if (k == u'b')
                QTest::keyClick(sheet, Qt::Key_Backspace);
            else if (k == u'e')
                QTest::keyClick(sheet, Qt::Key_Return);
            else if (k == u'x')
                QTest::keyClick(sheet, Qt::Key_A);
            else if (k == u'r')
                QTest::keyPress(sheet, Qt::Key_1);
            else
                QTest::keyClick(sheet, Qt::Key(Qt::Key_0 + k.digitValue()), Qt::NoModifier);
            // The QTest key helpers send ordinary presses, so the repeat is built by hand with its
            // last argument marking it as auto-repeat. sendEvent delivers before it returns, so
            // the event can live on the stack.
            if (k == u'r') {
                QKeyEvent repeat(QEvent::KeyPress, Qt::Key_1, Qt::NoModifier, QStringLiteral("1"), true);
                QCoreApplication::sendEvent(sheet, &repeat);
            }
        }
        // The sheet is read only in this branch, where it must still be open; after a confirmation
        // it is closing and the stored answer is what counts.
        if (result == QLatin1String("-")) {
            QVERIFY(!answer);
            QCOMPARE(sheet->length(), length);
            QCOMPARE(sheet->confirmButton()->isEnabled(), enabled);
        } else {
            // Both layers must be filled before the double dereference below, or the test would
            // read an empty optional.
            QVERIFY(answer && *answer);
            QCOMPARE(**answer, result);
        }
    }

    // Confirm with a short PIN shows the hint; a digit clears it; closing gives nothing.
    void hintAndClose()
    {
        QWidget window;
        window.resize(800, 800);
        window.show();
        std::optional<std::optional<QString>> answer;
        // With all four texts empty the sheet must fall back: "--" for the amount, USDT for the
        // currency, DApp for the payee and a translated line for the subject.
        DappPaymentSheet *sheet = DappPaymentSheet::open(&window, {}, {}, {}, {},
                                                         [&answer](std::optional<QString> pin) { answer = pin; });
        QCOMPARE(sheet->amountText(), QStringLiteral("--"));
        QCOMPARE(sheet->currencyText(), QStringLiteral("USDT"));
        QCOMPARE(sheet->payeeText(), QStringLiteral("DApp"));
        QCOMPARE(sheet->subjectText(), AppStrings::s(QStringLiteral("dapp.inAppPay")));
        QVERIFY(sheet->privacyText().contains(QStringLiteral("DApp")));
        sheet->appendDigit(1);
        // One digit is short of the six needed, so confirm() must set the hint and leave the
        // dialog open.
        sheet->confirm();
        QCOMPARE(sheet->error(), AppStrings::s(QStringLiteral("dapp.payPinHint")));
        sheet->appendDigit(2);
        QVERIFY(sheet->error().isEmpty());
        qobject_cast<AppOverlay *>(sheet->frame()->parentWidget())->dismiss(); // a press beside the dialog
        QVERIFY(answer);
        // The callback did run, but with an empty inner value: dismissing reports "no PIN", not an
        // empty string.
        QVERIFY(!*answer);
    }

    // A PIN dialog opened again after a refusal says why in its error line
    // until a digit is typed.
    void refusalShownUntilTyping()
    {
        QWidget window;
        window.resize(800, 800);
        window.show();
        // The last argument is the refusal to show. The callback before it is left empty, so the
        // dismissal at the end also covers a dialog with nobody to report to.
        DappPaymentSheet *sheet = DappPaymentSheet::open(&window, QStringLiteral("1"), {}, {}, {}, {},
                                                         QStringLiteral("支付密码错误"));
        auto *line = sheet->findChild<QLabel *>(QStringLiteral("dappPinError"));
        QVERIFY(line);
        QTRY_VERIFY(line->isVisible());
        QCOMPARE(line->text(), QStringLiteral("支付密码错误"));
        sheet->appendDigit(4);
        QVERIFY(sheet->error().isEmpty());
        // Clearing the stored error is not enough; the label has to disappear with it.
        QVERIFY(!line->isVisible());
        qobject_cast<AppOverlay *>(sheet->frame()->parentWidget())->dismiss(); // a press beside the dialog
    }

    // Known scopes take their texts from the app strings. An unknown one such as custom.x comes
    // back unchanged, so the consent sheet still has something to name it by.
    void scopes()
    {
        QCOMPARE(DappScopes::title(QStringLiteral("payment.create")), QStringLiteral("Initiate payments"));
        QCOMPARE(DappScopes::description(QStringLiteral("profile")),
                 AppStrings::s(QStringLiteral("dapp.scope.profileDesc")));
        QCOMPARE(DappScopes::title(QStringLiteral("custom.x")), QStringLiteral("custom.x"));
        QCOMPARE(DappScopes::description(QStringLiteral("custom.x")), QStringLiteral("custom.x"));
    }

    // Opens the sheet twice: first with a home address but no name, dismissed, then with a name
    // but no address, allowed. That covers both fallbacks and both answers.
    void consent()
    {
        QWidget window;
        window.resize(900, 800);
        window.show();
        DappInfo dapp;
        dapp.homeUrl = QStringLiteral("https://shop.example:8443/app");
        std::optional<bool> answer;
        DappAuthSheet *sheet = DappAuthSheet::open(&window, dapp, {"profile", "payment.create", "custom.x"},
                                                   [&answer](bool allowed) { answer = allowed; });
        // One card for each requested scope, the unknown custom.x included, so nothing asked for
        // goes unseen.
        QCOMPARE(sheet->findChildren<QWidget *>(QStringLiteral("dappScopeCard")).size(), 3);
        QCOMPARE(sheet->findChild<QLabel *>(QStringLiteral("dappAuthName"))->text(),
                 AppStrings::s(QStringLiteral("dapp.authTitle")));
        QVERIFY(sheet->findChild<QWidget *>(QStringLiteral("dappAuthHost")));
        QVERIFY(sheet->findChild<QLabel *>(QString(), Qt::FindChildrenRecursively)); // built
        qobject_cast<AppOverlay *>(sheet->frame()->parentWidget())->dismiss(); // a press beside the dialog
        // Comparing against a filled optional tells a reported refusal from no report at all.
        QCOMPARE(answer, std::optional<bool>(false));

        dapp.homeUrl.reset();
        dapp.name = QStringLiteral("Shop");
        // Removes the first sheet's refusal, so the value checked below can come only from the
        // second one.
        answer.reset();
        sheet = DappAuthSheet::open(&window, dapp, {"email"}, [&answer](bool allowed) { answer = allowed; });
        QVERIFY(!sheet->findChild<QWidget *>(QStringLiteral("dappAuthHost")));
        sheet->allowButton()->click();
        QCOMPARE(answer, std::optional<bool>(true));
    }

    // The primary button: the idle fill at half opacity and no click while
    // disabled; the violet fill, and darker ones hovered and pressed, while enabled.
    void primaryButton()
    {
        // The button is created without a parent, so the unique_ptr owns it.
        std::unique_ptr<AppButton> button(dappPrimaryButton(QStringLiteral("dapp.open"), 44));
        int clicks = 0;
        connect(button.get(), &QAbstractButton::clicked, this, [&clicks] { ++clicks; });
        button->resize(120, 44);
        button->show();
        QCOMPARE(button->height(), 44);
        button->setEnabled(false);
        // QRgb is 0xAARRGGBB, so this fill is fully opaque. The half opacity is a separate style
        // value and is not baked into the colour.
        QCOMPARE(button->currentFill().rgba(), QRgb(0xFF1E1E2A));
        QCOMPARE(button->currentStyle().disabledOpacity, 0.5);
        QTest::mouseClick(button.get(), Qt::LeftButton);
        QCOMPARE(clicks, 0);
        button->setEnabled(true);
        QCOMPARE(button->currentFill().rgba(), QRgb(0xFF7C3AED));
        // setDown() changes the look without emitting clicked, so the count below comes from the
        // one mouse click.
        button->setDown(true);
        QCOMPARE(button->currentFill().rgba(), DappTheme::buttonPressed());
        button->setDown(false);
        QTest::mouseClick(button.get(), Qt::LeftButton);
        QCOMPARE(clicks, 1);
    }
};

QV_TEST_MAIN(TestDappSheets)

} // namespace tst_dapp_sheets

#include "tst_dapp_sheets.moc"
