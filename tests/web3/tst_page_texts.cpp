// Texts that pages, DApps and DApp servers supply are shown as they stand:
// each surface below renders a hostile text and the user must see it whole.
// Taken for rich text, "<b>Log in</b> <!--" would show a bold "Log in" and hide
// everything after the comment (a Permit's owner, spender, value and deadline
// once disappeared from the signing sheet this way while all were signed).

#include "app/core/l10n/app_strings.h"
#include "app/ui/theme_look.h"
#include "app/web3/center/dapp_auth_sheet.h"
#include "app/wallet/services/blockchain/evm_service.h"
#include "app/web3/center/dapp_payment_sheet.h"
#include "app/web3/provider/web3_dialog_manager.h"
#include "app/web3/provider/web3_sheets_view.h"
#include "app/web3/window/dapp_web_view_page.h"
#include "testutil/plain_text_check.h"
#include "testutil/test_main.h"

#include <QFile>
#include <QTest>

#include <functional>
#include <memory>

namespace tst_page_texts {

using namespace qv::web3;
using qv::test::kHostileText;

namespace {

using Build = std::function<QWidget *(QWidget *window)>;

// The UTF-8 bytes as 0x-prefixed hex, so "<b" becomes 0x3c62. A personal_sign row passes its
// message in this form and still expects the readable text, so it also covers the sheet's
// decoding.
QString hexOfText(const QString &text)
{
    return QStringLiteral("0x") + QString::fromLatin1(text.toUtf8().toHex());
}

// A request sheet's content for `request`, on a known network.
QWidget *requestSheet(QWidget *window, Web3DialogManager::Request request)
{
    Web3DialogManager::Deps deps;
    qv::wallet::NetworkData network;
    network.chainid = QStringLiteral("1");
    network.symbol = QStringLiteral("ETH");
    deps.network = network;
    // The factory returns a null service, so these sheets have no node to ask and what they show
    // comes from the request alone.
    deps.makeService = [](const qv::wallet::NetworkData &) { return std::unique_ptr<qv::wallet::EvmService>(); };
    auto *manager = new Web3DialogManager(std::move(request), {}, nullptr, deps, window);
    // Loading starts before the widget exists, so the widget is built on a manager that has
    // already read the request.
    manager->loadData();
    return new Web3DialogWidget(manager, PageRequester{QStringLiteral("https://dapp.example"), {}}, window);
}

// Reads the fixture from the directory named by QV_WEB3_TEST_DATA. A file that cannot be opened
// gives a null string and no error here.
QString permitText()
{
    QFile f(QString::fromLocal8Bit(qgetenv("QV_WEB3_TEST_DATA")) + QStringLiteral("/typed_data_permit_hidden_fields.json"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

DappInfo hostileDapp()
{
    DappInfo dapp;
    dapp.id = QStringLiteral("7");
    dapp.name = kHostileText;
    // The suffix makes the description a different string from the name, so the details row can
    // ask for each.
    dapp.description = kHostileText + QStringLiteral(" description");
    dapp.homeUrl = QStringLiteral("https://dapp.example");
    return dapp;
}

} // namespace

// Each data row carries a function that builds one surface and the texts that must be readable on
// it. A new surface needs only a new row.
class TstPageTexts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The check runs after a single pass of the event loop, when an animated sheet could still
        // be on its way in.
        ThemeLook::setAnimationsEnabled(false);
        AppStrings::setLanguage(QStringLiteral("en"));
    }

    void shownAsTheyStand_data()
    {
        QTest::addColumn<Build>("build");
        QTest::addColumn<QStringList>("shown"); // each must be seen whole
        // Captured by value below, because the builder runs after this function has returned.
        const QString permit = permitText();
        // Were "<!--" taken for the start of a comment, everything up to and including "-->" would
        // vanish, so a field name and the closing mark are both required.
        QTest::newRow("signature sheet, typed data hiding fields in a comment")
            << Build([permit](QWidget *w) {
                   return requestSheet(w, EthSignMessage{permit, QStringLiteral("0xabc"), {}, permit, QStringLiteral("V4"),
                                                         QStringLiteral("eth_signTypedData_v4")});
               })
            << QStringList{QStringLiteral("<b>Log in</b> <!--"), QStringLiteral("spender"), QStringLiteral("-->")};
        QTest::newRow("signature sheet, personal message")
            << Build([](QWidget *w) {
                   return requestSheet(w, EthSignMessage{hexOfText(kHostileText), QStringLiteral("0xabc"), {}, {}, {},
                                                         QStringLiteral("personal_sign")});
               })
            << QStringList{kHostileText};
        QTest::newRow("transaction sheet, recipient")
            << Build([](QWidget *w) {
                   // The recipient is no address at all, and the sheet is still expected to show
                   // it exactly as sent.
                   return requestSheet(w, SignTransactionData::read(Json{{"from", "0xf39Fd6e51aad88F6F4ce6aB8827279cffFb92266"},
                                                                        {"to", qv::json::utf8(kHostileText)}}));
               })
            << QStringList{kHostileText};
        QTest::newRow("DApp details, name and description")
            << Build([](QWidget *w) { return DappWebViewPage::detailBody(hostileDapp(), w); })
            << QStringList{kHostileText, kHostileText + QStringLiteral(" description")};
        QTest::newRow("DApp payment, DApp and goods")
            << Build([](QWidget *w) {
                   return DappPaymentSheet::open(w, QStringLiteral("9.9"), QStringLiteral("USDT"), kHostileText,
                                                 kHostileText + QStringLiteral(" goods"));
               })
            << QStringList{kHostileText, kHostileText + QStringLiteral(" goods")};
        QTest::newRow("DApp consent sheet, DApp name")
            << Build([](QWidget *w) { return DappAuthSheet::open(w, hostileDapp(), {QStringLiteral("user_info")}); })
            << QStringList{kHostileText};
    }

    void shownAsTheyStand()
    {
        QFETCH(Build, build);
        QFETCH(QStringList, shown);
        QWidget window;
        window.resize(480, 900);
        // Shown and sized before the surface is built, so sheets open over a visible host.
        window.show();
        QWidget *surface = build(&window);
        QVERIFY(surface);
        // Lets posted events, such as layout requests, run before the texts are looked for.
        QCoreApplication::processEvents();
        // The whole window is searched, not just the returned widget. The first missing text ends
        // the row and is printed as the failure message.
        for (const QString &text : shown)
            QVERIFY2(qv::test::showsPlainText(&window, text), qPrintable(text));
    }
};

// A Q_OBJECT class defined in a .cpp needs its moc code included, hence the include after the
// namespace closes.
QV_TEST_MAIN(TstPageTexts)

} // namespace tst_page_texts

#include "tst_page_texts.moc"
