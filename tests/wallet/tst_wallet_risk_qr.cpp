// The QR scanner page over a still picture and the DApp risk check sheet:
// its variants, "Don't show again", the favourite mark and the address's
// middle label.

#include "app/wallet/pages/base/wallet_navigation.h"
#include "app/wallet/pages/qr/qr_frame_reader.h"
#include "app/wallet/pages/qr/qr_scan_page.h"
#include "app/wallet/pages/qr/qr_scan_source.h"
#include "app/wallet/pages/risk/dapp_check_dialog.h"
#include "app/wallet/pages/risk/wallet_risk_check.h"
#include "app/wallet/services/hive/risk_manager.h"
#include "app/wallet/services/network/config_service.h"
#include "testutil/test_main.h"
#include "wallet_pages_fixture.h"

#include <QPainter>
#include <QTest>

#include <qrencode.h>

namespace tst_wallet_risk_qr {

using namespace qv::wallet;
using qv::test::await;

namespace {

// Draws the text as a black and white code with square modules of the given pixel size. Version 0
// lets the library pick the smallest code that fits, and the last argument keeps upper and lower
// case apart.
QImage qrImage(const QByteArray &text, int module)
{
    QRcode *code = QRcode_encodeString(text.constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1);
    Q_ASSERT(code);
    const int n = code->width;
    // The 8 extra modules are a white margin of 4 on each side, which readers need to find the
    // code. With n = 21 and module = 6 the picture is 29 * 6 = 174 pixels wide.
    QImage img((n + 8) * module, (n + 8) * module, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    // The library stores one byte per module, row by row, and only the lowest bit tells black from
    // white. The other bits carry internal marks, hence the mask.
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            if (code->data[y * n + x] & 1)
                p.fillRect((x + 4) * module, (y + 4) * module, module, module, Qt::black);
    p.end();
    // The library allocated the code, so it has to be released here with its own function; the
    // picture holds its own pixels by then.
    QRcode_free(code);
    return img;
}

// Two codes side by side on one picture.
QImage twoCodes(const QByteArray &left, const QByteArray &right)
{
    const QImage a = qrImage(left, 6);
    const QImage b = qrImage(right, 6);
    // Wide enough for both codes and 40 white pixels between them, on top of their own margins.
    // The taller code sets the height, and the other is aligned to the top.
    QImage img(a.width() + b.width() + 40, std::max(a.height(), b.height()), QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.drawImage(0, 0, a);
    p.drawImage(a.width() + 40, 0, b);
    return img;
}

const QString kDapp = QStringLiteral("https://app.example.org/swap");

// A verdict for kDapp that has not been silenced. A test that needs another address must replace
// info.address itself.
CheckAddressInfo verdict(const QString &type, const QString &action)
{
    CheckAddressInfo info;
    info.address = kDapp;
    info.addressType = QStringLiteral("dapp");
    info.type = type;
    info.action = action;
    info.isNoPrompt = false;
    return info;
}

} // namespace

// Each test has to start its page or check as a coroutine and let it run on while the test drives
// the page. The outcome is written to an optional in the test, and QTRY_VERIFY turns the event
// loop until it is filled.
class TestWalletRiskQr : public QObject
{
    Q_OBJECT
private slots:
    // A picture holding two codes closes the page once, with the first code.
    void stillPictureGivesTheFirstCode()
    {
        qv::test::WalletPagesFixture f;
        const QImage picture = twoCodes("0x1111111111111111111111111111111111111111", "second code");
        // Asks the reader directly which text comes first, so the test does not assume that codes
        // are found from left to right.
        const QStringList found = readQrTexts(picture);
        QCOMPARE(found.size(), 2);
        // The page gets its pictures from whatever this factory returns. The picture is captured
        // by value, so the factory does not depend on the local.
        f.host->qrScanSource = [picture] { return std::make_unique<StillImageScanSource>(picture); };
        // The outer optional is filled when show() has ended; the inner one is empty when the page
        // was closed without a code. One optional could not tell "still open" from "closed with
        // nothing".
        std::optional<std::optional<QString>> result;
        int routesBefore = f.nav()->routeCount();
        auto run = [&]() -> QCoro::Task<void> { result = co_await QRScanPage::show(f.nav()); };
        // The returned task may be dropped: a QCoro coroutine goes on without its task object. The
        // lambda must stay alive, though, since it holds the captures.
        run();
        QTRY_VERIFY(result.has_value());
        QCOMPARE(result->value_or(QString()), found.first());
        // Back to the count from before the page opened, so the second code did not close another
        // route as well.
        QCOMPARE(f.nav()->routeCount(), routesBefore);
    }

    void backGivesNothingAndTorchToggles()
    {
        qv::test::WalletPagesFixture f;
        // A null source stands for a machine without a camera. The page must open all the same,
        // and the torch state still toggles.
        f.host->qrScanSource = [] { return std::unique_ptr<QrScanSource>(); };
        std::optional<std::optional<QString>> result;
        auto run = [&]() -> QCoro::Task<void> { result = co_await QRScanPage::show(f.nav()); };
        run();
        QTRY_VERIFY(f.top<QRScanPage>());
        QRScanPage *page = f.top<QRScanPage>();
        QVERIFY(!page->hasCamera());
        QVERIFY(!page->torchOn());
        page->toggleTorch();
        QVERIFY(page->torchOn());
        page->toggleTorch();
        QVERIFY(!page->torchOn());
        // Codes without text are skipped; after the close later readings are ignored.
        page->onDetected({QString(), QString()});
        QVERIFY(!result.has_value());
        page->goBack();
        // Called before the event loop turns again, so the result must already be settled by
        // goBack(). If this reading won, the inner optional would hold "late".
        page->onDetected({QStringLiteral("late")});
        QTRY_VERIFY(result.has_value());
        QVERIFY(!result->has_value());
    }

    void middleText_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("expected");
        // The scheme is dropped and the piece between the two dots is left. An address without a
        // dot has no such piece and gives an empty text.
        QTest::newRow("three labels") << "https://app.uniswap.org" << "uniswap";
        QTest::newRow("no dot") << "https://localhost" << "";
        QTest::newRow("empty") << "" << "";
        // The path is not removed first: a dot in it counts.
        QTest::newRow("dot in path") << "https://example.com/a.html" << "com/a";
        QTest::newRow("http and https removed") << "http://x.https://y.z" << "y";
    }
    void middleText()
    {
        QFETCH(QString, url);
        QFETCH(QString, expected);
        QCOMPARE(DappCheckDialog::getMiddleText(url), expected);
    }

    void variants_data()
    {
        // The action decides between the forbidden sheet and the one that can be entered. The
        // banner belongs to the black type, whichever action goes with it.
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("banner");
        QTest::addColumn<bool>("forbidden");
        QTest::newRow("black forbid") << "black" << "forbid" << true << true;
        QTest::newRow("black prompt") << "black" << "prompt" << true << false;
        QTest::newRow("not listed") << "" << "" << false << false;
    }
    void variants()
    {
        QFETCH(QString, type);
        QFETCH(QString, action);
        QFETCH(bool, banner);
        QFETCH(bool, forbidden);
        // Warning text is passed for the black type only, so the banner is expected in exactly the
        // rows that have one.
        std::optional<QString> tips;
        if (type == u"black")
            tips = QStringLiteral("warning text");
        DappCheckDialog sheet(std::nullopt, verdict(type, action), tips, {});
        QCOMPARE(sheet.findChild<QWidget *>(QStringLiteral("dapp-check-banner")) != nullptr, banner);
        // The two button sets exclude each other: a forbidden sheet has only the acknowledging
        // button, while the others have Enter, Cancel and the "Don't show again" tick.
        QCOMPARE(sheet.findChild<QWidget *>(QStringLiteral("dapp-check-dont-show")) != nullptr, !forbidden);
        QCOMPARE(sheet.findChild<QWidget *>(QStringLiteral("dapp-check-acknowledged")) != nullptr, forbidden);
        QCOMPARE(sheet.findChild<QWidget *>(QStringLiteral("dapp-check-enter")) != nullptr, !forbidden);
        QCOMPARE(sheet.findChild<QWidget *>(QStringLiteral("dapp-check-cancel")) != nullptr, !forbidden);
        // Without a DApp row the name comes from the address and the host is the provider.
        QCOMPARE(sheet.shownName(), QStringLiteral("example"));
        QCOMPARE(sheet.provider(), QStringLiteral("app.example.org"));
        QVERIFY(!sheet.isFavorite());
    }

    // Through the wallet's risk check: the forbidden DApp never opens; a
    // ticked "Don't show again" with Enter opens the next time without the
    // sheet; Cancel with the tick stores nothing.
    void dontShowAgainIsRemembered()
    {
        qv::test::WalletPagesFixture f;
        // Taken from the host's own boxes, so that it reads back what the sheet has stored and the
        // check finds what the test adds.
        RiskManager &risks = RiskManager::getInstance(*f.host->config()->boxes());
        std::optional<bool> answer;
        // The url is a reference that stays in use while the sheet is open, so callers must pass a
        // string that outlives the check, as kDapp and bad do.
        auto check = [&](const QString &url) -> QCoro::Task<void> {
            answer = co_await checkWalletAddressRisk(f.nav(), f.host.get(), url);
        };

        // Cancel with the tick set.
        check(kDapp);
        QTRY_VERIFY(f.top<DappCheckDialog>());
        f.top<DappCheckDialog>()->onSelected();
        f.top<DappCheckDialog>()->cancel();
        QTRY_VERIFY(answer.has_value());
        QCOMPARE(*answer, false);
        // A missing verdict and a verdict without the flag both count as not silenced, so this
        // holds whether or not the check stored a row.
        QVERIFY(!risks.getHiveRisk(kDapp).value_or(CheckAddressInfo{}).isNoPrompt.value_or(false));

        // Enter with the tick set.
        answer.reset();
        check(kDapp);
        QTRY_VERIFY(f.top<DappCheckDialog>());
        f.top<DappCheckDialog>()->onSelected();
        f.top<DappCheckDialog>()->confirm();
        QTRY_VERIFY(answer.has_value());
        QCOMPARE(*answer, true);
        // Unlike after Cancel, a stored verdict must exist now, and it carries the flag that the
        // next check relies on.
        QVERIFY(risks.getHiveRisk(kDapp)->isNoPrompt.value_or(false));

        // The next check opens at once.
        answer.reset();
        check(kDapp);
        QTRY_VERIFY(answer.has_value());
        QCOMPARE(*answer, true);
        QVERIFY(!f.top<DappCheckDialog>());

        // A forbidden address: only "Got it", and the DApp does not open.
        const QString bad = QStringLiteral("https://bad.example.net");
        CheckAddressInfo forbid = verdict(QStringLiteral("black"), QStringLiteral("forbid"));
        // The helper fills in kDapp, so the address is replaced to match the key the verdict is
        // stored under.
        forbid.address = bad;
        risks.addHiveRisk(bad, forbid);
        answer.reset();
        check(bad);
        QTRY_VERIFY(f.top<DappCheckDialog>());
        QVERIFY(f.top<DappCheckDialog>()->isForbidden());
        QVERIFY(f.top<DappCheckDialog>()->findChild<QWidget *>(QStringLiteral("dapp-check-banner")));
        // The forbidden sheet ends through cancel() too, and the answer is false, as for an
        // ordinary Cancel.
        f.top<DappCheckDialog>()->cancel();
        QTRY_VERIFY(answer.has_value());
        QCOMPARE(*answer, false);
    }

    void favoriteTogglesAndStores()
    {
        qv::test::WalletPagesFixture f;
        DappInfoData dapp;
        dapp.url = kDapp;
        dapp.name = QStringLiteral("Example Swap");
        dapp.isFavorite = false;
        DappCheckDialog::Stores stores;
        // Only the data service is given; it is what toggleFavorite() stores through. The last
        // sheet of this test gets none.
        stores.data = &f.data();
        DappCheckDialog sheet(dapp, verdict({}, {}), std::nullopt, stores);
        QCOMPARE(sheet.shownName(), QStringLiteral("Example Swap"));
        // Reads the table afresh on each call, so it checks what was written and not the sheet's
        // own state. A missing row or an unset mark counts as false.
        const auto stored = [&] {
            auto rows = f.db().dapps().findAllDapps();
            for (const DappInfoData &row : rows.value())
                if (row.url == kDapp)
                    return row.isFavorite.value_or(false);
            return false;
        };
        // Nothing is awaited between the toggle and the check, so the row must be written by the
        // time the call returns.
        sheet.toggleFavorite();
        QVERIFY(sheet.isFavorite());
        QVERIFY(stored());
        sheet.toggleFavorite();
        QVERIFY(!sheet.isFavorite());
        QVERIFY(!stored());

        // Storing fails (no data service): the mark returns.
        DappCheckDialog lonely(dapp, verdict({}, {}), std::nullopt, {});
        // The mark would be set after one toggle, but without a store the write fails and the
        // sheet goes back to the previous state.
        lonely.toggleFavorite();
        QVERIFY(!lonely.isFavorite());
    }
};

QV_TEST_MAIN(TestWalletRiskQr)

} // namespace tst_wallet_risk_qr

#include "tst_wallet_risk_qr.moc"
