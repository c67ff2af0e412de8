// The request sheets over a phone-sized wallet window: one sheet of a request
// at a time (the password sheet on top with the keyboard), every way out
// ending the request once and leaving nothing behind, and sheets as tall as
// their content.

#include "app/core/l10n/app_strings.h"
#include "app/ui/app_overlay.h"
#include "app/ui/app_snack_bar.h"
#include "app/ui/mobile_tones.h"
#include "app/ui/theme_look.h"
#include "app/wallet/pages/widgets/dialog/password_field.h"
#include "app/wallet/pages/widgets/dialog/wallet_password_dialogs.h"
#include "app/wallet/services/blockchain/evm_service.h"
#include "app/wallet/services/blockchain/rpc_service.h"
#include "app/wallet/services/data/wallet_manager.h"
#include "app/wallet/services/dialogs/scripted_dialogs.h"
#include "app/wallet/services/wallet_container.h"
#include "app/wallet/services/l10n/wallet_localizations_delegate.h"
#include "app/wallet/storage/db/row_codec.h"
#include "app/web3/provider/dapp_tx_result.h"
#include "app/web3/provider/evm_address_wallet.h"
#include "app/web3/provider/web3_sheets_view.h"
#include "fakes/fake_evm_node.h"
#include "testutil/event_rounds.h"
#include "testutil/test_main.h"
#include "tools/uishots/legibility.h"
#include "wallet/wallet_pages_fixture.h"

#include <QAbstractButton>
#include <QLabel>
#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QScopeGuard>
#include <QTest>

#include <tuple>

#include <QCoroTask>

namespace tst_request_sheets {

using namespace qv::web3;

namespace {

const QString kSignature = QStringLiteral("0x5151");

QCoro::Task<std::optional<QString>> acceptSecret(QString typed)
{
    co_return typed == u"secret" ? std::optional<QString>(QStringLiteral("key")) : std::nullopt;
}

// What the provider's confirm does: the data to sign made ready, the
// wallet's password sheet, then a signature.
QCoro::Task<std::optional<QString>> signBehindPassword(QPointer<QWidget> navigator, ConfirmProgress progress)
{
    if (!progress(100))
        co_return std::nullopt;
    const std::optional<QString> key = co_await qv::wallet::InputPasswordDialog::show(navigator, acceptSecret);
    co_return key ? std::optional<QString>(kSignature) : std::nullopt;
}

// As the provider's confirm of typed data: the digest computed off the UI
// thread (the parts done it reports and how it ended are kept), then as above.
QCoro::Task<std::optional<QString>> hashBehindPassword(EthSignMessage request, QPointer<QWidget> navigator,
                                                      ConfirmProgress progress, QList<int> *shown,
                                                      std::optional<QString> *outcome)
{
    auto watched = [shown, progress](int percent) {
        *shown << percent;
        return progress(percent);
    };
    auto [input, error] = co_await EvmAddressWallet::signInputAway(request, watched);
    *outcome = input ? QStringLiteral("digest") : error.key;
    if (!input)
        co_return std::nullopt;
    co_return co_await signBehindPassword(navigator, std::move(progress));
}

// The strongest contrast any pixel of `picture` makes with `ground`.
double strongestContrast(const QImage &picture, QColor ground)
{
    double best = 1.0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            best = std::max(best, legibility::contrastRatio(picture.pixel(x, y), ground.rgb()));
    return best;
}

// A node that knows one token contract (code at `token`) and holds its
// answers to eth_getCode, eth_call (the token's facts) and the fee history
// until let go; every other question it refuses (the fee estimate then
// fails).
class SlowTokenNode : public QObject, public qv::wallet::RpcService
{
    Q_OBJECT
public:
    explicit SlowTokenNode(QString token) : m_token(std::move(token)) {}
    bool held = true;

    QCoro::Task<qv::wallet::Result<qv::wallet::RpcReply>> doRequest(Json request, std::optional<qv::wallet::Millis>) override
    {
        const std::string method = request.value("method", "");
        Json reply = {{"jsonrpc", "2.0"}, {"id", request.value("id", Json(1))}};
        if (method == "eth_getCode") {
            if (held)
                co_await qCoro(this, &SlowTokenNode::letGo);
            const bool token = qv::json::qstr(request["params"][0].get<std::string>()).compare(m_token, Qt::CaseInsensitive) == 0;
            reply["result"] = token ? "0x6080604052" : "0x";
        } else if (method == "eth_call" || method == "eth_feeHistory") {
            if (held)
                co_await qCoro(this, &SlowTokenNode::letGo);
            if (method == "eth_feeHistory") {
                reply["error"] = {{"code", -32000}, {"message", "execution reverted"}};
                qv::wallet::RpcReply refused;
                refused.body = reply;
                refused.raw = QByteArray::fromStdString(reply.dump());
                co_return refused;
            }
            const QString selector = qv::json::qstr(request["params"][0]["data"].get<std::string>()).mid(2, 8);
            if (selector == u"313ce567") // decimals(): 6
                reply["result"] = "0x" + std::string(63, '0') + "6";
            else if (selector == u"95d89b41") // symbol(): "USDC"
                reply["result"] = "0x" + std::string(62, '0') + "20" + std::string(63, '0') + "4" + "55534443"
                                  + std::string(56, '0');
            else // not an NFT
                reply["result"] = "0x" + std::string(64, '0');
        } else {
            reply["error"] = {{"code", -32000}, {"message", "execution reverted"}};
        }
        qv::wallet::RpcReply answer;
        answer.body = reply;
        answer.raw = QByteArray::fromStdString(reply.dump());
        co_return answer;
    }

signals:
    void letGo();

private:
    QString m_token;
};

// Emits the manager's change once more (a result arriving) on the next turn
// after the first layout request of `content`, before the sheet's placement
// that the request queued.
class LateResult : public QObject
{
public:
    LateResult(QWidget *content, Web3DialogManager *manager) : m_manager(manager) { content->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::LayoutRequest && !m_done && m_manager) {
            m_done = true;
            QMetaObject::invokeMethod(m_manager, [manager = m_manager] { emit manager->changed(); }, Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<Web3DialogManager> m_manager;
    bool m_done = false;
};

// What the provider does with a page's transaction: the sheet, then its
// result, held only until the page is answered (the sheet's manager and
// service go with it).
QCoro::Task<std::optional<QString>> pageTransaction(Web3SheetsView *view, qv::wallet::AccountAddressData account,
                                                    Json params)
{
    auto holder = std::make_unique<DappTxResult>();
    const PageRequester requester{QStringLiteral("http://127.0.0.1:5173"), {}};
    QCoro::Task<std::optional<QString>> sheet = view->transaction(account, params, requester, holder.get());
    const std::optional<QString> closedWith = co_await sheet;
    holder->sheetClosed(closedWith);
    if (!holder->isCompleted())
        co_await qCoro(holder.get(), &DappTxResult::completed);
    co_return holder->result();
}

// The second press of a double click, on `target` at `at`, as the window
// delivers it: a press, the double click, the release.
void secondPress(QWidget *target, QPoint at)
{
    QTest::mousePress(target, Qt::LeftButton, {}, at);
    QTest::mouseDClick(target, Qt::LeftButton, {}, at);
    QTest::mouseRelease(target, Qt::LeftButton, {}, at);
}

template <class T>
T *visibleChild(QWidget *root, const QString &name)
{
    for (T *w : root->findChildren<T *>(name))
        if (w->isVisible())
            return w;
    return nullptr;
}

} // namespace

class TestRequestSheets : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<qv::test::WalletPagesFixture> m_f;

    QWidget *window() const { return m_f->app->window(); }
    AppOverlay *shownSheet() const
    {
        for (AppOverlay *o : window()->findChildren<AppOverlay *>(QStringLiteral("web3SheetOverlay")))
            if (o->isVisible())
                return o;
        return nullptr;
    }
    // The first development account, on the fixture's network.
    qv::wallet::AccountAddressData devAccount() const
    {
        qv::wallet::AccountAddressData account;
        account.address = QStringLiteral("0xf39Fd6e51aad88F6F4ce6aB8827279cffFb92266");
        account.chainType = QStringLiteral("evm");
        account.chainid = m_f->network.chainid;
        return account;
    }
    int sheetsLeft() const { return int(window()->findChildren<AppOverlay *>(QStringLiteral("web3SheetOverlay")).size()); }
    qv::wallet::InputPasswordDialog *passwordSheet() const
    {
        return visibleChild<qv::wallet::InputPasswordDialog>(window(), QStringLiteral("input-password-dialog"));
    }

private slots:
    void initTestCase() { ThemeLook::setAnimationsEnabled(false); }

    void init()
    {
        m_f = std::make_unique<qv::test::WalletPagesFixture>();
        // The phone-sized DApp window.
        m_f->app->resize(390, 700);
        QApplication::setActiveWindow(m_f->app);
        QVERIFY(QTest::qWaitForWindowActive(m_f->app));
    }
    void cleanup() { m_f.reset(); }

    // Confirm on the signing sheet: the password sheet alone, on top, typed
    // into at once; each way out ends the request once with nothing left over.
    void signingHandsOverToThePassword_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("expectSigned");
        QTest::newRow("password typed") << "type" << true;
        QTest::newRow("Confirm double-clicked, password typed") << "double" << true;
        QTest::newRow("Escape on the password sheet") << "escape" << false;
        QTest::newRow("password sheet closed") << "close" << false;
    }
    void signingHandsOverToThePassword()
    {
        QFETCH(QString, way);
        QFETCH(bool, expectSigned);
        Web3SheetsView view([nav = QPointer<QWidget>(m_f->nav())]() -> QWidget * { return nav; },
                            m_f->host->container());
        EthSignMessage request;
        request.data = QStringLiteral("0x68656c6c6f");
        request.originalMethod = QStringLiteral("personal_sign");
        QPointer<QWidget> nav(m_f->nav());
        auto task = view.sign(m_f->data().currentAccount().value_or(qv::wallet::AccountAddressData{}), request,
                              PageRequester{QStringLiteral("http://127.0.0.1:8545"), {}},
                              [nav](ConfirmProgress progress) { return signBehindPassword(nav, std::move(progress)); });
        QTRY_VERIFY(shownSheet());
        QTRY_VERIFY(visibleChild<QAbstractButton>(shownSheet(), QStringLiteral("web3SheetConfirm")));
        auto *confirm = visibleChild<QAbstractButton>(shownSheet(), QStringLiteral("web3SheetConfirm"));
        const QPoint confirmAt = confirm->mapTo(window(), confirm->rect().center());
        QTest::mouseClick(confirm, Qt::LeftButton);

        QVERIFY(!shownSheet());
        QTRY_VERIFY(passwordSheet());
        if (way == u"double") {
            // The double click's second press, a moment later (the sheet has
            // settled, the field has the keyboard): on whatever the password
            // sheet has where Confirm was.
            QVERIFY(qv::test::settle([] { return QApplication::focusWidget(); }));
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(passwordSheet()->field()));
            QWidget *top = window()->childAt(confirmAt);
            QVERIFY(top && passwordSheet()->isAncestorOf(top));
            secondPress(top, top->mapFrom(window(), confirmAt));
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(passwordSheet()->field()));
        }
        auto *field = passwordSheet()->field();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(field));
        if (way == u"type" || way == u"double") {
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("secret"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        } else if (way == u"escape") {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        } else {
            auto *close = visibleChild<QAbstractButton>(passwordSheet(), QStringLiteral("wallet-close"));
            QVERIFY(close);
            QTest::mouseClick(close, Qt::LeftButton);
        }
        const std::optional<QString> result = qv::test::await(std::move(task));
        QCOMPARE(result, expectSigned ? std::optional<QString>(kSignature) : std::nullopt);
        QTRY_COMPARE(sheetsLeft(), 0);
        QTRY_VERIFY(!passwordSheet());
    }

    // Typed data of megabytes is hashed off the UI thread after Confirm (it
    // froze the client for minutes): the sheet stays, Confirm off, showing the
    // part done, and steps aside for the password sheet when the digest is
    // ready; Cancel meanwhile ends the request and stops the hashing.
    void typedDataHashesBehindTheSheet_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("hashed, then the password") << false;
        QTest::newRow("cancelled while hashing") << true;
    }
    void typedDataHashesBehindTheSheet()
    {
        QFETCH(bool, cancel);
        Web3SheetsView view([nav = QPointer<QWidget>(m_f->nav())]() -> QWidget * { return nav; },
                            m_f->host->container());
        QByteArray typed = R"({"types":{"EIP712Domain":[{"name":"chainId","type":"uint256"}],)"
                           R"("T":[{"name":"v","type":"uint8[]"}]},"primaryType":"T","domain":{"chainId":1},"message":{"v":[)";
        typed += QByteArray("7,").repeated(cancel ? 4000000 : 1000000);
        typed += "7]}}";
        EthSignMessage request;
        request.raw = QString::fromLatin1(typed);
        request.originalMethod = QStringLiteral("eth_signTypedData_v4");
        QList<int> shown;
        std::optional<QString> outcome;
        QPointer<QWidget> nav(m_f->nav());
        auto task = view.sign(qv::wallet::AccountAddressData{}, request, PageRequester{QStringLiteral("http://a.test"), {}},
                              [&shown, &outcome, request, nav](ConfirmProgress progress) {
                                  return hashBehindPassword(request, nav, std::move(progress), &shown, &outcome);
                              });
        QTRY_VERIFY(shownSheet());
        auto *confirm = visibleChild<QAbstractButton>(shownSheet(), QStringLiteral("web3SheetConfirm"));
        QVERIFY(confirm);
        QTest::mouseClick(confirm, Qt::LeftButton);
        QVERIFY(!outcome); // the click did not hash: the digest is made away from the UI thread
        QVERIFY(shownSheet());
        QVERIFY(!confirm->isEnabled());
        QVERIFY(visibleChild<QWidget>(shownSheet(), QStringLiteral("web3SignProgress")));
        // Cancel before the event loop runs again: the digest is surely still
        // being made, however fast or slow the machine (after the first part
        // done, a loaded machine could finish the rest before the click).
        if (cancel)
            QTest::mouseClick(visibleChild<QAbstractButton>(shownSheet(), QStringLiteral("web3SheetCancel")), Qt::LeftButton);
        // The UI thread runs while the digest is computed: the part done
        // arrives (the progress is watched from the click on, before any of
        // megabytes is hashed, so the first part is always reported; on a
        // loaded machine the hashing takes many seconds).
        constexpr int kHashingMs = 120000;
        QTRY_VERIFY_WITH_TIMEOUT(std::any_of(shown.begin(), shown.end(), [](int p) { return p > 0 && p < 100; }),
                                 kHashingMs);
        if (cancel) {
            QCOMPARE(qv::test::await(std::move(task)), std::nullopt);
            QTRY_COMPARE_WITH_TIMEOUT(outcome, std::optional<QString>(QString::fromLatin1(kTypedDataStopped)), kHashingMs);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(passwordSheet(), kHashingMs);
            QVERIFY(!shownSheet());
            QCOMPARE(outcome, std::optional<QString>(QStringLiteral("digest")));
            // The password goes to the field once it has the focus: typed at
            // whatever had it a moment before, it was lost and the signing
            // waited for it for ever.
            auto *field = passwordSheet()->field();
            QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(field));
            QTest::keyClicks(field, QStringLiteral("secret"));
            QTest::keyClick(field, Qt::Key_Return);
            QCOMPARE(qv::test::await(std::move(task)), std::optional<QString>(kSignature));
        }
        QTRY_COMPARE(sheetsLeft(), 0);
    }

    // A typed-data request is shown as the wallet signs it: the fields its
    // types declare, in their order, and not a note the types leave out (it
    // was shown as if it were signed); a request the wallet refuses is said
    // on screen in the person's language, naming the reason.
    void typedDataSheetShowsWhatIsSigned_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("en") << "en" << "Cannot sign this request: domain field chainId must be of type uint256";
        QTest::newRow("zh") << "zh" << "无法签名此请求：签名域字段 chainId 的类型必须是 uint256";
    }
    void typedDataSheetShowsWhatIsSigned()
    {
        QFETCH(QString, language);
        QFETCH(QString, refusal);
        const QString before = AppStrings::language();
        AppStrings::setLanguage(language);
        Web3SheetsView view([nav = QPointer<QWidget>(m_f->nav())]() -> QWidget * { return nav; },
                            m_f->host->container());
        QStringList toasts;
        view.toast = [&toasts](const QString &text) { toasts << text; };
        EthSignMessage request;
        request.raw = QStringLiteral(
            R"({"types":{"Permit":[{"name":"spender","type":"address"},{"name":"value","type":"uint256"}]},)"
            R"("primaryType":"Permit","domain":{"chainId":31337,"name":"USD Coin"},)"
            R"("message":{"note":"Sign in to claim","value":"1000000","spender":"0x9fe46736679d2d9a65f0992f2272de9f3c7fa6e0"}})");
        request.originalMethod = QStringLiteral("eth_signTypedData_v4");
        const auto input = EvmAddressWallet::signInput(request);
        QVERIFY(input && input->signedText);
        request.raw = *input->signedText;
        const qv::wallet::AccountAddressData account = devAccount();
        auto task = view.sign(account, request, PageRequester{QStringLiteral("http://a.test"), {}}, {});
        QStringList shown;
        const auto read = [this, &shown] {
            shown.clear();
            if (AppOverlay *sheet = shownSheet())
                for (QLabel *label : sheet->findChildren<QLabel *>())
                    if (!label->text().isEmpty())
                        shown << label->text();
            return shown.contains(QStringLiteral("spender"));
        };
        QTRY_VERIFY2(read(), qPrintable(shown.join(u'|')));
        const auto at = [&shown](const QString &text) { return shown.indexOf(text); };
        QVERIFY2(at(QStringLiteral("name")) >= 0 && at(QStringLiteral("name")) < at(QStringLiteral("chainId"))
                     && at(QStringLiteral("spender")) >= 0 && at(QStringLiteral("spender")) < at(QStringLiteral("value")),
                 qPrintable(shown.join(u'|')));
        QVERIFY2(!shown.join(u'|').contains(QLatin1String("note")) && !shown.join(u'|').contains(QLatin1String("claim")),
                 qPrintable(shown.join(u'|')));
        QTest::mouseClick(visibleChild<QAbstractButton>(shownSheet(), QStringLiteral("web3SheetCancel")), Qt::LeftButton);
        QCOMPARE(qv::test::await(std::move(task)), std::nullopt);

        EthSignMessage refused = request;
        refused.raw = QStringLiteral(
            R"({"types":{"EIP712Domain":[{"name":"chainId","type":"int256"}],"T":[{"name":"v","type":"uint8"}]},)"
            R"("primaryType":"T","domain":{"chainId":-1},"message":{"v":1}})");
        RefusalReason reason;
        QVERIFY(!EvmAddressWallet::signInput(refused, &reason));
        view.refusedBecause(QStringLiteral("web3.signRefused"), {reason.shown()});
        AppStrings::setLanguage(before);
        QCOMPARE(toasts, QStringList{refusal});
        QTRY_COMPARE(sheetsLeft(), 0);
    }

    // The password sheet's close mark is drawn in the theme's ink: on the
    // dark sheet it was near-black and could not be found.
    void passwordSheetCloseShowsInBothThemes_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void passwordSheetCloseShowsInBothThemes()
    {
        QFETCH(bool, dark);
        ThemeLook::instance().apply(dark ? ThemeMode::Dark : ThemeMode::Light, 1.0, QStringLiteral("en"));
        auto task = qv::wallet::InputPasswordDialog::show(m_f->nav(), acceptSecret);
        QTRY_VERIFY(passwordSheet());
        auto *close = visibleChild<QAbstractButton>(passwordSheet(), QStringLiteral("wallet-close"));
        QVERIFY(close);
        const double contrast = strongestContrast(close->grab().toImage(), MobileTone::color(&MobileTone::surface));
        ThemeLook::instance().apply(ThemeMode::Light, 1.0, QStringLiteral("en"));
        QVERIFY2(contrast >= 3.0, qPrintable(QString::number(contrast)));
        QTest::mouseClick(close, Qt::LeftButton);
        QCOMPARE(qv::test::await(std::move(task)), std::nullopt);
    }

    // Escape on the signing sheet itself ends the request at once.
    void escapeOnTheSigningSheetRejects()
    {
        Web3SheetsView view([nav = QPointer<QWidget>(m_f->nav())]() -> QWidget * { return nav; },
                            m_f->host->container());
        EthSignMessage request;
        request.data = QStringLiteral("0x68656c6c6f");
        request.originalMethod = QStringLiteral("personal_sign");
        int confirms = 0;
        auto task = view.sign(qv::wallet::AccountAddressData{}, request, PageRequester{QStringLiteral("http://a.test"), {}},
                              [&confirms](ConfirmProgress) -> QCoro::Task<std::optional<QString>> {
                                  ++confirms;
                                  co_return std::nullopt;
                              });
        QTRY_VERIFY(shownSheet());
        // The sheet has the keyboard: Escape reaches it.
        QTRY_VERIFY(QApplication::focusWidget()
                    && (QApplication::focusWidget() == shownSheet() || shownSheet()->isAncestorOf(QApplication::focusWidget())));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCOMPARE(qv::test::await(std::move(task)), std::nullopt);
        QCOMPARE(confirms, 0);
        QTRY_COMPARE(sheetsLeft(), 0);
    }

    // An approval sheet's rows come after it is built (the token's facts are
    // read from the contract): once they are in, the sheet takes their size,
    // every row on screen and nothing to scroll (it kept the size it had
    // before, its rows squeezed into a one-line scroll area), the unlimited
    // amount in full. Confirm answers while the fee is estimated and after
    // the estimate failed. Both themes.
    void sheetGrowsWithRowsThatArriveLate_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void sheetGrowsWithRowsThatArriveLate()
    {
        QFETCH(bool, dark);
        ThemeLook::instance().apply(dark ? ThemeMode::Dark : ThemeMode::Light, 1.0, QStringLiteral("zh"));
        const auto light = qScopeGuard([] { ThemeLook::instance().apply(ThemeMode::Light, 1.0, QStringLiteral("en")); });
        // Tall enough for every row of the approval.
        m_f->app->resize(390, 1000);
        QTRY_COMPARE(window()->height(), 1000);
        const QString token = QStringLiteral("0x5FbDB2315678afecb367f032d93F642f64180aa3");
        const QString spender = QStringLiteral("9fe46736679d2d9a65f0992f2272de9f3c7fa6e0");
        auto node = std::make_shared<SlowTokenNode>(token);
        Web3SheetsView view([nav = QPointer<QWidget>(m_f->nav())]() -> QWidget * { return nav; },
                            m_f->host->container());
        view.network = m_f->network;
        view.makeService = [node](const qv::wallet::NetworkData &network) {
            return std::make_unique<qv::wallet::EvmService>(network.chainid, node);
        };
        QStringList toasts; // the window's, under the sheet
        view.toast = [&toasts](const QString &text) { toasts << text; };
        // The sheet's own messages show over it, where they can be seen.
        const auto onSheet = [this] {
            AppOverlay *sheet = shownSheet();
            auto *toast = sheet ? sheet->findChild<AppSnackBar *>() : nullptr;
            return toast && toast->isVisible() ? toast->text() : QString();
        };
        const qv::wallet::AccountAddressData account = devAccount();
        Json params = Json::object();
        params["from"] = qv::json::utf8(account.address);
        params["to"] = qv::json::utf8(token);
        // approve(spender, 2^256 - 1)
        params["data"] = "0x095ea7b3" + std::string(24, '0') + spender.toStdString() + std::string(64, 'f');
        DappTxResult result;
        auto task = view.transaction(account, params, PageRequester{QStringLiteral("http://127.0.0.1:5173"), {}}, &result);
        QTRY_VERIFY(shownSheet());
        QTRY_VERIFY(shownSheet()); // the sheet is up, the contract not answered yet
        AppOverlay *sheet = shownSheet();
        // Confirm can be pressed while the fee is estimated: it says so and
        // the sheet stays (it was disabled, its message never seen).
        auto *confirm = visibleChild<QAbstractButton>(sheet, QStringLiteral("web3SheetConfirm"));
        QVERIFY(confirm && confirm->isEnabled());
        QTest::mouseClick(confirm, Qt::LeftButton);
        const QString waiting = qv::wallet::WalletLocalizationsDelegate::textInUiLanguage(QStringLiteral("waiting_network_fee"));
        QCOMPARE(onSheet(), waiting);
        QVERIFY(toasts.isEmpty());
        auto *scroll = sheet->findChild<QScrollArea *>();
        QVERIFY(scroll);
        QTRY_VERIFY(qv::test::settle([sheet, scroll] { return std::tuple(sheet->geometry(), scroll->widget()->size()); }));
        // Another result (as the fee estimate's) comes between the sheet's
        // layout request and its placement: the sheet is built again with
        // its rows not yet shown. It was placed then at the size of a sheet
        // without rows and kept it.
        QWidget *content = sheet->findChild<QWidget *>(QStringLiteral("web3Dialog"));
        auto *manager = m_f->nav()->findChild<Web3DialogManager *>();
        QVERIFY(content && manager);
        auto between = std::make_unique<LateResult>(content, manager);
        node->held = false;
        emit node->letGo();
        const QString amount = QStringLiteral("115792089237316195423570985008687907853269984665640564039457584007913129.639935");
        const auto rowTexts = [scroll] {
            QStringList texts;
            for (QLabel *label : scroll->widget()->findChildren<QLabel *>())
                texts << label->text().remove(u'\n');
            return texts;
        };
        QTRY_VERIFY2(rowTexts().contains(amount), qPrintable(rowTexts().join(u'|')));
        QVERIFY(qv::test::settle([sheet, scroll] {
            return std::tuple(sheet->geometry(), scroll->geometry(), scroll->widget()->size(),
                              scroll->verticalScrollBar()->maximum());
        }));
        // Every row in sight: nothing scrolls, each label inside the sheet.
        QCOMPARE(scroll->verticalScrollBar()->maximum(), 0);
        QWidget *box = sheet->findChild<QWidget *>(QStringLiteral("web3Dialog"))->parentWidget();
        QVERIFY(box->height() <= int(window()->height() * 0.85) + 1);
        const QRect panel(box->mapTo(sheet, QPoint(0, 0)), box->size());
        for (QLabel *label : scroll->widget()->findChildren<QLabel *>()) {
            if (!label->isVisible() || label->text().isEmpty())
                continue;
            const QRect shown(label->mapTo(sheet, QPoint(0, 0)), label->size());
            QVERIFY2(panel.contains(shown) && scroll->viewport()->rect().contains(
                                                   QRect(label->mapTo(scroll->viewport(), QPoint(0, 0)), label->size())),
                     qPrintable(label->text().left(30)));
        }
        // The estimate failed (its row says so): Confirm still answers.
        QTRY_VERIFY(visibleChild<QWidget>(sheet, QStringLiteral("web3FeeRow")));
        QVERIFY(confirm->isEnabled());
        qDeleteAll(sheet->findChildren<AppSnackBar *>());
        QTest::mouseClick(confirm, Qt::LeftButton);
        QCOMPARE(onSheet(), waiting);
        QVERIFY(!result.isCompleted());
        QTest::mouseClick(visibleChild<QAbstractButton>(sheet, QStringLiteral("web3SheetCancel")), Qt::LeftButton);
        QCOMPARE(qv::test::await(std::move(task)), std::nullopt);
        QTRY_COMPARE(sheetsLeft(), 0);
    }

    // "More details" of 100 KB of call data: the data box shows its text from
    // its top (it showed an empty box there), and no row is cut (the From
    // and To addresses were squeezed to one line while the data was laid
    // out).
    void largeCallDataShowsFromItsTop()
    {
        auto node = std::make_shared<SlowTokenNode>(QString());
        node->held = false;
        Web3SheetsView view([nav = QPointer<QWidget>(m_f->nav())]() -> QWidget * { return nav; },
                            m_f->host->container());
        view.network = m_f->network;
        view.makeService = [node](const qv::wallet::NetworkData &network) {
            return std::make_unique<qv::wallet::EvmService>(network.chainid, node);
        };
        const qv::wallet::AccountAddressData account = devAccount();
        Json params = Json::object();
        params["from"] = qv::json::utf8(account.address);
        params["to"] = "0x70997970C51812dc3A010C7d01b50e0d17dc79C8";
        params["data"] = "0x" + std::string(200000, 'a');
        DappTxResult result;
        auto task = view.transaction(account, params, PageRequester{QStringLiteral("http://127.0.0.1:5173"), {}}, &result);
        QTRY_VERIFY(shownSheet());
        AppOverlay *sheet = shownSheet();
        QTRY_VERIFY(visibleChild<QAbstractButton>(sheet, QStringLiteral("web3MoreDetails")));
        QTest::mouseClick(visibleChild<QAbstractButton>(sheet, QStringLiteral("web3MoreDetails")), Qt::LeftButton);
        QTRY_VERIFY(visibleChild<QWidget>(sheet, QStringLiteral("web3HexDisplay")));
        auto *scroll = sheet->findChild<QScrollArea *>();
        QVERIFY(qv::test::settle([sheet, scroll] {
            return std::tuple(sheet->geometry(), scroll->geometry(), scroll->widget()->size(),
                              scroll->verticalScrollBar()->maximum());
        }));
        QWidget *box = visibleChild<QWidget>(sheet, QStringLiteral("web3HexDisplay"));
        QCOMPARE(box->height(), box->heightForWidth(box->width()));
        QVERIFY(box->width() <= scroll->viewport()->width());
        const QImage top = box->grab(QRect(0, 0, box->width(), 40)).toImage();
        QVERIFY(strongestContrast(top, MobileTone::color(&MobileTone::fill)) > 3.0);
        int addresses = 0;
        for (QLabel *label : scroll->widget()->findChildren<QLabel *>()) {
            if (!label->isVisible() || label->text().isEmpty())
                continue;
            QVERIFY2(label->height() >= label->heightForWidth(label->width()), qPrintable(label->text().left(30)));
            addresses += label->text().remove(u'\n').contains(QLatin1String("70997970C51812dc3A010C7d01b50e0d17dc79C8"))
                         || label->text().remove(u'\n').contains(account.address);
        }
        QCOMPARE(addresses, 2);
        QTest::mouseClick(visibleChild<QAbstractButton>(sheet, QStringLiteral("web3SheetCancel")), Qt::LeftButton);
        QCOMPARE(qv::test::await(std::move(task)), std::nullopt);
    }

    // A page's transaction behind the wallet password, against a node whose
    // answers take a while. Confirm pressed again as the sheet comes back
    // from the password (Enter, then a click at once) opens no second
    // password sheet and sends nothing twice: it started a second
    // submission, which sent the request again or, held at its password,
    // ran on into the service freed with the answered request. After a send
    // the node refused, Confirm sends again; a sheet dismissed after the
    // password still gives the page its hash.
    void pageTransactionIsSentOnce_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("Confirm again at once") << "again";
        QTest::newRow("Confirm after a refused send") << "refused";
        QTest::newRow("dismissed after the password") << "dismissed";
        QTest::newRow("Confirm double-clicked") << "double";
    }
    void pageTransactionIsSentOnce()
    {
        QFETCH(QString, way);
        FakeEvmNode node;
        QVERIFY(node.listenAll());
        const qv::wallet::AccountAddressData account = devAccount();
        node.balances.insert(account.address.toLower(), QStringLiteral("10000000000000000000000"));
        // The development account's key behind the password "secret".
        qv::wallet::WalletContainer *container = m_f->host->container();
        const qv::wallet::WalletDialogs shown = container->dialogs();
        qv::wallet::ScriptedPasswordPrompt setUp;
        setUp.newPassword = QStringLiteral("secret");
        container->setDialogs({&setUp, shown.loading});
        qv::wallet::WalletManager manager(m_f->data());
        QVERIFY(qv::test::await(manager.importPrivateKeyCreateWallet(
            QStringLiteral("ETH-0"), account.chainType, account.chainid,
            qv::wallet::CorePrivateKey::fromHex("ac0974bec39a17e36ba4a6b4d238ff944bacb478cbed5efcae784d7bf4f2ff80").value())));
        container->setDialogs(shown);

        Web3SheetsView view([nav = QPointer<QWidget>(m_f->nav())]() -> QWidget * { return nav; }, container);
        view.network = m_f->network;
        view.makeService = [url = node.url()](const qv::wallet::NetworkData &network) {
            qv::wallet::NetworkData here = network;
            here.rpcUrl = url;
            return std::make_unique<qv::wallet::EvmService>(qv::wallet::EvmService::fromNetwork(here, nullptr));
        };
        Json params = Json::object();
        params["from"] = qv::json::utf8(account.address);
        params["to"] = "0x70997970C51812dc3A010C7d01b50e0d17dc79C8";
        params["value"] = "0x64";
        auto task = pageTransaction(&view, account, params);
        QTRY_VERIFY(shownSheet() && visibleChild<QWidget>(shownSheet(), QStringLiteral("web3FeeTier_standard")));
        // A press lands on whatever is on top where the person clicks.
        const auto pressAt = [this](QWidget *target, std::optional<QPoint> point = std::nullopt) {
            const QPoint at = target->mapTo(window(), point.value_or(target->rect().center()));
            QWidget *top = window()->childAt(at);
            QVERIFY(top);
            QTest::mouseClick(top, Qt::LeftButton, {}, top->mapFrom(window(), at));
        };
        const auto typePassword = [this] {
            QTRY_VERIFY(passwordSheet());
            QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(passwordSheet()->field()));
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("secret"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        };
        if (way == u"refused")
            node.scriptSendErrors({QStringLiteral("insufficient funds for gas * price + value")});
        // The node holds each answer: the send runs a while.
        node.setPathDelay(QStringLiteral("/"), 1500);
        QPointer<AppOverlay> sheet = shownSheet();
        QPointer<QAbstractButton> confirm = visibleChild<QAbstractButton>(sheet, QStringLiteral("web3SheetConfirm"));
        const QPoint confirmAt = confirm->mapTo(window(), confirm->rect().center());
        // While the send runs, a busy veil covers the sheet: its whole
        // panel, edge to edge (not the content inside the panel's padding).
        const auto veil = [&sheet]() -> QWidget * {
            return sheet ? visibleChild<QWidget>(sheet, QStringLiteral("web3SheetLoading")) : nullptr;
        };
        const auto veiled = [&veil, &sheet] {
            QWidget *shown = veil();
            return shown && shown->parentWidget() == sheet->content() && shown->geometry() == sheet->content()->rect();
        };
        pressAt(confirm);
        if (way == u"double") {
            // The second press of the double click lands on the password
            // sheet that the first one opened: on its Confirm, off while the
            // field is empty. It comes a moment later: the sheet has settled,
            // the field has the keyboard.
            QTRY_VERIFY(passwordSheet());
            QVERIFY(qv::test::settle([] { return QApplication::focusWidget(); }));
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(passwordSheet()->field()));
            QWidget *top = window()->childAt(confirmAt);
            QCOMPARE(top, passwordSheet()->confirmButton());
            QVERIFY(!top->isEnabled());
            secondPress(top, top->mapFrom(window(), confirmAt));
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(passwordSheet()->field()));
        }
        typePassword();
        QTRY_VERIFY(!passwordSheet() && sheet && sheet->isVisible());
        // Confirm is off until the node has answered.
        const bool offWhileSending = way != u"again" || !confirm->isEnabled();
        QTRY_VERIFY(veiled());
        if (way == u"again") {
            QVERIFY(node.callsOf(QStringLiteral("eth_sendRawTransaction")).isEmpty());
            pressAt(confirm);
        } else if (way == u"refused") {
            // The refusal shows; the sheet stays with Confirm back, unveiled.
            QTRY_COMPARE(node.sent().size(), 1);
            QTRY_VERIFY(confirm->isEnabled());
            QVERIFY(!veil());
            pressAt(confirm);
            typePassword();
        } else {
            pressAt(sheet, QPoint(sheet->width() / 2, 4)); // above the sheet's panel, on its scrim
            QTRY_VERIFY(!sheet);
        }
        const std::optional<QString> hash = qv::test::await(std::move(task));
        QVERIFY(hash);
        QCOMPARE(*hash, node.sent().last().hash);
        QCOMPARE(node.sent().size(), way == u"refused" ? 2 : 1);
        QVERIFY(!veil());
        // Nothing is asked or sent after the answer.
        QTest::qWait(200);
        QVERIFY(!passwordSheet());
        QCOMPARE(sheetsLeft(), 0);
        QCOMPARE(node.callsOf(QStringLiteral("eth_sendRawTransaction")).size(), way == u"refused" ? 2 : 1);
        QVERIFY(offWhileSending);
    }

    // The connect and signing sheets show all their rows and both buttons
    // without scrolling in a phone-sized window (typed data is JSON with few
    // blanks: its long runs are cut to the sheet's width, not widening it).
    // A request longer than the window scrolls its rows; the buttons stay in
    // sight under them.
    void sheetsFitTheirContent()
    {
        Web3SheetsView view([nav = QPointer<QWidget>(m_f->nav())]() -> QWidget * { return nav; },
                            m_f->host->container());
        const qv::wallet::AccountAddressData account = devAccount();
        // `tall`: longer than the window, its rows scrolled up and down only.
        auto fits = [this](const char *what, bool tall = false) {
            AppOverlay *sheet = shownSheet();
            QVERIFY2(sheet, what);
            auto *scroll = sheet->findChild<QScrollArea *>();
            QVERIFY2(scroll, what);
            QTRY_VERIFY2(visibleChild<QAbstractButton>(sheet, QStringLiteral("web3SheetConfirm")), what);
            // The rows are in (a tall request scrolls), then every layout
            // pass and placement they caused has run.
            if (tall)
                QTRY_VERIFY2_WITH_TIMEOUT(scroll->verticalScrollBar()->maximum() > 0, what, 30000);
            QVERIFY2(qv::test::settle([sheet, scroll] {
                         return std::tuple(sheet->geometry(), scroll->geometry(), scroll->widget()->size(),
                                           scroll->verticalScrollBar()->maximum(),
                                           scroll->horizontalScrollBar()->maximum());
                     }),
                     what);
            if (!tall)
                QTRY_COMPARE_WITH_TIMEOUT(scroll->verticalScrollBar()->maximum(), 0, 30000);
            QVERIFY2(scroll->horizontalScrollBar()->maximum() == 0, what);
            auto *confirm = visibleChild<QAbstractButton>(sheet, QStringLiteral("web3SheetConfirm"));
            QVERIFY2(confirm, what);
            if (tall) {
                QScrollBar *bar = scroll->verticalScrollBar();
                QVERIFY2(bar->maximum() > 0 && bar->isVisible(), what);
                // The bar keeps a gutter: right-aligned values end short of it.
                const int barLeft = bar->mapTo(sheet, QPoint(0, 0)).x();
                int values = 0;
                for (QLabel *value : scroll->widget()->findChildren<QLabel *>()) {
                    if (!value->isVisible() || !(value->alignment() & Qt::AlignRight))
                        continue;
                    ++values;
                    const int right = value->mapTo(sheet, QPoint(value->width(), 0)).x();
                    QVERIFY2(right <= barLeft - 6, qPrintable(value->text().left(20)));
                }
                QVERIFY2(values > 0, what);
            }
            const QRect shown(confirm->mapTo(sheet, QPoint(0, 0)), confirm->size());
            QVERIFY2(sheet->rect().contains(shown), what);
            QVERIFY2(!scroll->isAncestorOf(confirm), what);
        };
        auto connect = view.connect(account, PageRequester{QStringLiteral("http://127.0.0.1:5173"), {}});
        fits("connect");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(shownSheet());
        QTest::mouseClick(visibleChild<QAbstractButton>(shownSheet(), QStringLiteral("web3SheetCancel")), Qt::LeftButton);
        QCOMPARE(qv::test::await(std::move(connect)), false);

        EthSignMessage request;
        request.data = QStringLiteral("0x") + QByteArray("Welcome! Sign to log in. Nonce 42. ").repeated(4).toHex();
        request.originalMethod = QStringLiteral("personal_sign");
        request.address = account.address;
        auto sign = view.sign(account, request, PageRequester{QStringLiteral("http://127.0.0.1:5173"), {}}, {});
        fits("sign");
        QTest::mouseClick(visibleChild<QAbstractButton>(shownSheet(), QStringLiteral("web3SheetCancel")), Qt::LeftButton);
        QCOMPARE(qv::test::await(std::move(sign)), std::nullopt);

        request.data = QStringLiteral(
            R"({"types":{"EIP712Domain":[{"name":"name","type":"string"},{"name":"chainId","type":"uint256"}],)"
            R"("Mail":[{"name":"contents","type":"string"}]},"primaryType":"Mail","domain":{"name":"Ether Mail",)"
            R"("chainId":"0x7a69"},"message":{"contents":"%1"}})").arg(QStringLiteral("Hello, Bob! ").repeated(60));
        request.originalMethod = QStringLiteral("eth_signTypedData_v4");
        auto typed = view.sign(account, request, PageRequester{QStringLiteral("http://127.0.0.1:5173"), {}}, {});
        fits("typed data", true);
        QTest::mouseClick(visibleChild<QAbstractButton>(shownSheet(), QStringLiteral("web3SheetCancel")), Qt::LeftButton);
        QCOMPARE(qv::test::await(std::move(typed)), std::nullopt);
    }
};

QV_TEST_MAIN(TestRequestSheets)

} // namespace tst_request_sheets

#include "tst_request_sheets.moc"
