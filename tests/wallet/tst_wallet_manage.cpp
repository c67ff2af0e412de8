// Wallet management pages: the details rows, rename, delete behind the
// password with the next current account and the vault's leftovers, key
// export, sub-wallets, network sync, nodes over fake nodes, custom networks.

#include "app/ui/app_loading_overlay.h"
#include "app/ui/app_popup.h"
#include "app/ui/theme_look.h"
#include "app/wallet/pages/base/wallet_navigation.h"
#include "app/wallet/pages/create/backup_flow.h"
#include "app/wallet/pages/host/wallet_host_layers.h"
#include "app/wallet/pages/networks/custom_network_pages.h"
#include "app/wallet/pages/networks/node_page.h"
#include "app/wallet/pages/wallets/create_wallet_child_page.h"
#include "app/wallet/pages/wallets/export_prikey_pages.h"
#include "app/wallet/pages/wallets/wallet_detail_dialogs.h"
#include "app/wallet/pages/wallets/wallet_detail_page.h"
#include "app/wallet/pages/wallets/wallet_pickers.h"
#include "app/wallet/pages/wallets/wallet_sync_page.h"
#include "app/wallet/pages/widgets/dialog/common_tip_dialog.h"
#include "app/wallet/services/data/chain_data_service.h"
#include "app/wallet/services/data/wallet_books.h"
#include "app/wallet/services/data/wallet_manager.h"
#include "app/wallet/services/dialogs/scripted_dialogs.h"
#include "app/wallet/services/events/event_manager.h"
#include "app/wallet/services/events/wallet_events.h"
#include "app/wallet/services/hive/custom_rpc_manager.h"
#include "app/wallet/services/utils/wallet_kit.h"
#include "app/wallet/services/wallet_container.h"
#include "app/wallet/storage/keys/core_mnemonic.h"
#include "app/wallet/storage/keys/core_private_key.h"
#include "app/wallet/storage/keys/wallet_account.h"
#include "app/wallet/storage/vault/secure_storage_impl.h"
#include "recording_toaster.h"
#include "tests/fakes/fake_evm_node.h"
#include "testutil/port_block.h"
#include "testutil/test_main.h"
#include "wallet_pages_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTest>
#include <QTextDocumentFragment>

namespace tst_wallet_manage {

using namespace qv::wallet;
using qv::test::await;

namespace {

// The widely known test phrase of Ethereum development nodes. Its first account is kAddress0, the
// one kKey0 opens, so a test that needs a phrase wallet and an imported key at different addresses
// has to take another phrase, as walletListRefreshesBalances() does.
const QString kPhrase = QStringLiteral("test test test test test test test test test test test junk");
const QString kPassword = QStringLiteral("wallet pw 1");
// anvil's development key 0 (a published test key).
const char *kKey0 = "0xac0974bec39a17e36ba4a6b4d238ff944bacb478cbed5efcae784d7bf4f2ff80";
const QString kAddress0 = QStringLiteral("0xf39Fd6e51aad88F6F4ce6aB8827279cffFb92266");

// Fixture for the page tests: the pages run over the fixture's host, while a scripted prompt
// stands in for the person typing the password. An empty typed list acts as a closed prompt, and
// the prompt counts how often it was asked, which is how the tests tell a repeated question from a
// remembered password.
struct Manage : qv::test::WalletPagesFixture
{
    ScriptedPasswordPrompt prompt;

    // Offline unless a test asks for ethernet: the tests that talk to a fake node or to anvil pass
    // it, the others do without a network.
    explicit Manage(const QString &connectivityKind = QStringLiteral("none"))
    {
        connectivity->setKind(connectivityKind);
        prompt.newPassword = kPassword;
        prompt.typed = {kPassword};
        usePrompt();
    }
    void usePrompt() { host->container()->setDialogs(WalletDialogs{&prompt, app->loading()}); }

    // The phrase wallet at index 0 on the local chain, made current.
    void createPhraseWallet()
    {
        WalletManager manager(data(), host->chainData());
        auto mnemonic = CoreMnemonic::importWords(kPhrase.toStdString());
        // In a helper a failed QVERIFY leaves only the helper: the failure is recorded, but the
        // calling test goes on.
        QVERIFY(mnemonic);
        QVERIFY(await(manager.createFirstWalletFromMnemonicForChain(
            QStringLiteral("evm"), network.chainid, true, mnemonic.value(), WalletType::importMnemonic)));
        // Creating the wallet may have asked for a password; from here on the counts belong to the
        // test alone.
        prompt.askedExisting = prompt.askedNew = 0;
    }
    // An imported-key account with its key in the vault.
    AccountAddressData importKey(const QString &chainId, const QString &name)
    {
        // The key is fixed, so the account's address is kAddress0 whatever the chain or name. A
        // failure is only logged, because QVERIFY returns without a value and cannot be used in a
        // method that returns one.
        WalletManager manager(data(), host->chainData());
        auto key = CorePrivateKey::fromHex(kKey0);
        const bool ok = bool(await(manager.importPrivateKeyCreateWallet(name, QStringLiteral("evm"), chainId, key.value())));
        if (!ok)
            qWarning("import failed");
        prompt.askedExisting = prompt.askedNew = 0;
        return *db().accounts().oneAccountByAddress(QStringLiteral("evm"), chainId, kAddress0).value();
    }
    // A failed query and a chain without accounts both give an empty list; the two cannot be told
    // apart here.
    QList<AccountAddressData> accounts(const QString &chainId)
    {
        auto rows = db().accounts().findAccountByChain(QStringLiteral("evm"), chainId);
        return rows ? rows.value() : QList<AccountAddressData>();
    }
    // Writes an account row straight to the database: this helper stores no key and picks no
    // current account. The account id is made from address and chain, so one address on two chains
    // gives two accounts. Type 1 is an imported key and 0 a phrase wallet, as detailRows_data()
    // uses them. The row is read back for the id the database gave it.
    AccountAddressData addRow(const QString &address, const QString &chainId, const QString &name, qint64 type = 1)
    {
        AccountAddressData row;
        row.accountId = QStringLiteral("id-") + address + chainId;
        row.name = name;
        row.address = address;
        row.chainid = chainId;
        row.chainType = QStringLiteral("evm");
        row.type = type;
        row.isBackup = true;
        (void)db().insertOne(AccountAddressCompanion::fromRow(row));
        return *db().accounts().oneAccountByAddress(row.chainType, chainId, address).value();
    }
    // Polls up to 200 times 10 ms, about 2 s, with qWait() running the event loop so that pages
    // opened by a coroutine can appear. It gives null when no T came to the top, so callers check
    // the result before using it.
    template <class T>
    T *waitTop()
    {
        for (int i = 0; i < 200 && !top<T>(); ++i)
            QTest::qWait(10);
        return top<T>();
    }
};

AccountAddressData account(qint64 type, bool backedUp, const QString &chainType)
{
    AccountAddressData a;
    a.type = type;
    a.isBackup = backedUp;
    a.chainType = chainType;
    return a;
}

} // namespace

class TestWalletManage : public QObject
{
    Q_OBJECT
private slots:
    // The rules behind the rows: key export is in each set; only type 0 has a phrase and
    // sub-wallets; the phrase row is Backup until isBackup is set and Export after it; Sync is
    // there for evm and not for tron. The order of the rows is compared too.
    void detailRows_data()
    {
        using R = WalletDetailPage::Row;
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("backedUp");
        QTest::addColumn<QString>("chainType");
        QTest::addColumn<QList<int>>("rows");
        const auto rows = [](std::initializer_list<R> list) {
            QList<int> out;
            for (R r : list)
                out << int(r);
            return out;
        };
        QTest::newRow("key on evm") << 1 << true << "evm" << rows({R::ExportKey, R::Sync});
        QTest::newRow("key elsewhere") << 1 << true << "tron" << rows({R::ExportKey});
        QTest::newRow("phrase not backed up")
            << 0 << false << "evm" << rows({R::ExportKey, R::BackupPhrase, R::SubWallets, R::Sync});
        QTest::newRow("phrase backed up")
            << 0 << true << "evm" << rows({R::ExportKey, R::ExportPhrase, R::SubWallets, R::Sync});
    }
    void detailRows()
    {
        QFETCH(int, type);
        QFETCH(bool, backedUp);
        QFETCH(QString, chainType);
        QFETCH(QList<int>, rows);
        QList<int> shown;
        for (WalletDetailPage::Row r : WalletDetailPage::rowsFor(account(type, backedUp, chainType)))
            shown << int(r);
        QCOMPARE(shown, rows);
    }

    // Renaming changes that one row; blanks cannot confirm; a 21st character is refused.
    void renameTouchesOneRow()
    {
        Manage f;
        f.addNetwork(QStringLiteral("56"), QStringLiteral("BNB"), QStringLiteral("BNB"), QStringLiteral("http://127.0.0.1:9/"));
        const AccountAddressData a = f.addRow(kAddress0, f.network.chainid, QStringLiteral("first"));
        // The same address and name on a second chain: the row that must keep its old name.
        f.addRow(kAddress0, QStringLiteral("56"), QStringLiteral("first"));
        auto *page = new WalletDetailPage(f.host.get(), a, AddressBalanceData{});
        f.nav()->pushRoute(page, AppNavigator::RouteKind::Page, {});
        page->rename();
        auto *sheet = f.waitTop<EditNameWalletDialog>();
        QVERIFY(sheet);
        sheet->field()->setText(QStringLiteral("   "));
        QVERIFY(!sheet->canConfirm());
        // The three blanks are still in the field, so 3 + 26 = 29 characters are offered.
        // keyClicks() types them one by one as a user would, and the field stops at its limit.
        QTest::keyClicks(sheet->field(), QStringLiteral("abcdefghijklmnopqrstuvwxyz"));
        QCOMPARE(sheet->field()->text().size(), EditNameWalletDialog::kMaxLength);
        // The blanks at both ends go on confirming: "  renamed " is stored as "renamed".
        sheet->field()->setText(QStringLiteral("  renamed "));
        sheet->confirm();
        QTRY_COMPARE(page->account().name, QStringLiteral("renamed"));
        QCOMPARE(f.accounts(f.network.chainid).first().name, QStringLiteral("renamed"));
        QCOMPARE(f.accounts(QStringLiteral("56")).first().name, QStringLiteral("first"));
    }

    // Edit Wallet Name opened from its button takes the keyboard in its name
    // field: typing renames (spaces went to the button under the sheet, each
    // opening one more sheet); closed, the button has the focus again.
    void renameSheetTakesTheKeyboard()
    {
        Manage f;
        // Keyboard focus follows the active window: until this window is active, focusWidget() may
        // give null and the focus checks below would mean nothing.
        QApplication::setActiveWindow(f.app);
        QVERIFY(QTest::qWaitForWindowActive(f.app));
        const AccountAddressData a = f.addRow(kAddress0, f.network.chainid, QStringLiteral("first"));
        auto *page = new WalletDetailPage(f.host.get(), a, AddressBalanceData{});
        f.nav()->pushRoute(page, AppNavigator::RouteKind::Page, {});
        auto *edit = page->findChild<QAbstractButton *>(QStringLiteral("wallet-detail-edit-name"));
        QVERIFY(edit);
        QTRY_VERIFY(edit->isVisible());
        edit->setFocus(Qt::TabFocusReason);
        QTest::keyClick(edit, Qt::Key_Space);
        auto *sheet = f.waitTop<EditNameWalletDialog>();
        QVERIFY(sheet);
        // Counted with the sheet open. Each blank that reached the button below would open a sheet
        // and raise it.
        const int routes = f.nav()->routeCount();
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(sheet->field()));
        // The keys go to whatever has the focus, not to the field by name; that is what the test
        // is about. The text has blanks at the start and inside, the key that also presses a
        // button.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral(" my  wallet"));
        QCOMPARE(f.nav()->routeCount(), routes);
        QCOMPARE(sheet->field()->text(), QStringLiteral(" my  wallet"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // Only the blanks at the ends are cut; the two inside stay.
        QTRY_COMPARE(page->account().name, QStringLiteral("my  wallet"));
        QTRY_COMPARE(f.nav()->routeCount(), routes - 1);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(edit));
    }

    // Cancelling the password deletes nothing; deleting the current account
    // picks the newest of its chain, else of any chain, else none; the key
    // leaves the vault once no row uses it.
    void deleteFlow()
    {
        Manage f;
        f.addNetwork(QStringLiteral("56"), QStringLiteral("BNB"), QStringLiteral("BNB"), QStringLiteral("http://127.0.0.1:9/"));
        // Three accounts, in order of age: the imported one on the local chain, one on chain 56,
        // then a newer one on the local chain. Only the first has its key in the vault, through
        // importKey().
        const AccountAddressData imported = f.importKey(f.network.chainid, QStringLiteral("key"));
        const AccountAddressData other = f.addRow(QStringLiteral("0x70997970C51812dc3A010C7d01b50e0d17dc79C8"),
                                                  QStringLiteral("56"), QStringLiteral("other"));
        const AccountAddressData newer = f.addRow(QStringLiteral("0x3C44CdDdB6a900fa2b585dd299e03d12FA4293BC"),
                                                  f.network.chainid, QStringLiteral("newer"));
        f.data().changeCurrentAccount(imported.address, imported.chainType, imported.chainid);
        QCOMPARE(f.data().currentAccount()->id, imported.id);
        QVERIFY(await(f.data().secureStorage().containsEntry(imported.accountId)));

        // Runs one deletion through the page: details, warning, password. The two cases end
        // differently, so each waits for its own sign: with the password the page is destroyed,
        // without it the prompt has been asked once. A failed check in here leaves only the
        // lambda, not the test.
        const auto remove = [&](const AccountAddressData &row, bool typePassword) {
            f.prompt.typed = typePassword ? QStringList{kPassword} : QStringList{};
            auto *page = new WalletDetailPage(f.host.get(), row, AddressBalanceData{});
            f.nav()->pushRoute(page, AppNavigator::RouteKind::Page, {});
            // QPointer turns null when the page is destroyed, so it can be tested after the page
            // is gone, where the plain pointer could not.
            QPointer<WalletDetailPage> guard(page);
            page->deleteWallet();
            auto *warning = f.waitTop<WarningDialog>();
            QVERIFY(warning);
            closeWalletRoute(warning, true);
            if (typePassword)
                QTRY_VERIFY(!guard);
            else
                QTRY_COMPARE(f.prompt.askedExisting + f.prompt.askedNew, 1);
            // A cancelled deletion leaves the page open; it is taken off by hand so that the next
            // run does not start on top of it.
            if (guard)
                f.nav()->finish(guard);
            f.prompt.askedExisting = f.prompt.askedNew = 0;
        };

        // The prompt closed: nothing goes.
        remove(imported, false);
        QCOMPARE(f.accounts(f.network.chainid).size(), 2);
        QCOMPARE(f.data().currentAccount()->id, imported.id);

        // The current account goes: the newest of its chain follows; the key leaves the vault.
        remove(imported, true);
        QCOMPARE(f.accounts(f.network.chainid).size(), 1);
        // The newer account is chosen though the one on chain 56 exists too, because the same
        // chain comes before any other.
        QTRY_COMPARE(f.data().currentAccount()->id, newer.id);
        // No row uses the key's account id any more, so its entry has to go. The removal may
        // finish after the rows are gone, hence the polling.
        QTRY_VERIFY(!await(f.data().secureStorage().containsEntry(imported.accountId)));

        // Only another chain is left: its newest account follows.
        remove(newer, true);
        QTRY_COMPARE(f.data().currentAccount()->id, other.id);

        // The last one: no current account, and the event still fires.
        int events = 0;
        // The listener is added only now, so the three earlier runs do not count. At least one
        // event is asked for, not exactly one.
        EventManager listener(&f.host->kit()->eventBus());
        listener.listen<CurrentAccountChangeEvent>([&](const CurrentAccountChangeEvent &) { ++events; });
        remove(other, true);
        QTRY_VERIFY(!f.data().currentAccount());
        QTRY_VERIFY(events >= 1);
        QVERIFY(!f.data().walletCreated());
    }

    void keyExport()
    {
        Manage f;
        const AccountAddressData a = f.importKey(f.network.chainid, QStringLiteral("key"));
        auto *page = new WalletDetailPage(f.host.get(), a, AddressBalanceData{});
        f.nav()->pushRoute(page, AppNavigator::RouteKind::Page, {});
        page->openRow(WalletDetailPage::Row::ExportKey);
        auto *guide = f.waitTop<ExportPrikeyGuidePage>();
        QVERIFY(guide);
        guide->toggle(0);
        guide->toggle(1);
        guide->next(); // two of three: nothing
        guide->toggle(2);
        // Two toggles cancel out: item 2 is unchecked again, so next() must stay put and not ask
        // for the password.
        guide->toggle(2);
        QVERIFY(!guide->allChecked());
        guide->next();
        QCOMPARE(f.prompt.asked(), 0);

        // All three, then the prompt closed: the guide stays as it was.
        guide->toggle(2);
        f.prompt.typed = {};
        guide->next();
        QTRY_COMPARE(f.prompt.asked(), 1);
        // Time for a page opened by mistake to appear; checked at once, the guide could still be
        // on top in either case.
        QTest::qWait(50);
        QCOMPARE(f.top<ExportPrikeyGuidePage>(), guide);
        QVERIFY(guide->allChecked());

        // With the password the key page replaces the guide.
        f.prompt.typed = {kPassword};
        guide->next();
        auto *keyPage = f.waitTop<ExportPrikeyPage>();
        QVERIFY(keyPage);
        // Were the guide only covered and not replaced, the depth would be 4, and pop() below
        // would land on it and not on the details.
        QCOMPARE(f.nav()->pageDepth(), 3); // home, details, key
        QVERIFY(!keyPage->keyShown());
        // Copying does not depend on the key being shown: the clipboard gets the whole key while
        // the page still hides it.
        keyPage->copyKey();
        QCOMPARE(QApplication::clipboard()->text(), QString::fromLatin1(kKey0));
        keyPage->toggleShown();
        QVERIFY(keyPage->keyShown());
        f.nav()->pop();
        QCOMPARE(f.top<WalletDetailPage>(), page);
    }

    // Warnings made of runs read as sentences in both languages: the English
    // runs are spaced ("risks.Do not", "Security reminder:Only" ran together),
    // the Chinese ones, ending in full-width punctuation, are not.
    void warningRuns_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("joined");
        QTest::newRow("key en") << "key" << "en" << "risks. Never take a screenshot of it or store or send it over a network, so that";
        QTest::newRow("key zh") << "key" << "zh" << "风险。切勿截屏";
        QTest::newRow("node en") << "node" << "en" << "Security reminder: Only add trusted nodes.";
        QTest::newRow("node zh") << "node" << "zh" << "安全提醒：";
        QTest::newRow("backup en") << "backup" << "en" << "safe place. Never take a screenshot of it or store or send it over a network, so that";
        QTest::newRow("backup zh") << "backup" << "zh" << "地点，切勿截屏或通过网络存储和传输，以免";
    }
    void warningRuns()
    {
        QFETCH(QString, page);
        QFETCH(QString, language);
        QFETCH(QString, joined);
        // The language is set before the widget is built, so its texts are made in that language.
        ThemeLook::instance().apply(ThemeLook::instance().mode(), 1.0, language);
        std::unique_ptr<QWidget> shown;
        if (page == u"key")
            shown = std::make_unique<ExportPrikeyPage>(QStringLiteral("key"));
        else if (page == u"backup")
            shown = std::make_unique<BackupMnemonicPage>(QStringList(12, QStringLiteral("word")), BackupFlow{});
        else
            shown = std::make_unique<AddNodeDialog>(AddNodeDialog::OnConfirm{});
        // Only rich-text labels are read, and their HTML is turned into plain text: the blank
        // between two runs can sit in either run's markup, and only the joined text shows whether
        // it is there.
        QString warning;
        for (QLabel *label : shown->findChildren<QLabel *>())
            if (label->textFormat() == Qt::RichText)
                warning += QTextDocumentFragment::fromHtml(label->text()).toPlainText();
        // The look is shared by the whole process. It goes back to Chinese before the checks,
        // because a failed check returns at once and would leave the later tests in the wrong
        // language; customNetworks() compares a Chinese message.
        ThemeLook::instance().apply(ThemeLook::instance().mode(), 1.0, QStringLiteral("zh"));
        QVERIFY2(warning.contains(joined), qPrintable(warning));
        if (language == u"zh")
            QVERIFY2(!warning.contains(joined + u' '), qPrintable(warning));
    }

    void batchField_data()
    {
        // Zero clears the field and cannot be confirmed; a number over 20 is replaced by 20;
        // letters stay as typed but cannot be confirmed. The huge row has 20 digits, more than 64
        // bits hold, and must still count as too many and not as letters.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("newText"); // "<same>": unchanged
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("count");
        QTest::newRow("zero") << "0" << "" << false << 0;
        QTest::newRow("too many") << "25" << "20" << true << 20;
        QTest::newRow("letters") << "abc" << "<same>" << false << 0;
        QTest::newRow("blanks") << " 7 " << "<same>" << true << 7;
        QTest::newRow("twenty") << "20" << "<same>" << true << 20;
        QTest::newRow("huge") << "99999999999999999999" << "20" << true << 20;
    }
    void batchField()
    {
        QFETCH(QString, typed);
        QFETCH(QString, newText);
        QFETCH(bool, enabled);
        QFETCH(int, count);
        const AddBatchWalletDialog::Validated v = AddBatchWalletDialog::validate(typed);
        // An absent newText leaves the field alone and is shown as "<same>", which keeps it apart
        // from an empty text that clears the field.
        QCOMPARE(v.newText.value_or(QStringLiteral("<same>")), newText);
        QCOMPARE(v.enabled, enabled);
        QCOMPARE(v.count, count);
    }

    // Suggestions, a single addition at a chosen index (an existing index is
    // refused), the password once for singles and every time for batches,
    // batch names and indexes.
    void subWallets()
    {
        Manage f;
        f.createPhraseWallet();
        const AccountAddressData first = f.accounts(f.network.chainid).first();
        auto *page = new CreateWalletxChildPage(f.host.get(), first);
        f.nav()->pushRoute(page, AppNavigator::RouteKind::Page, {});
        // The phrase wallet itself is index 0, so the first suggestion is index 1 with the name
        // ETH-1.
        QCOMPARE(page->controller().list().size(), 1);
        QCOMPARE(page->controller().getLastSubWallet()->index, 1);
        QCOMPARE(page->controller().getLastSubWallet()->name, QStringLiteral("ETH-1"));
        f.prompt.askedExisting = f.prompt.askedNew = 0;

        // One at index 2, typed over the suggestion.
        std::optional<bool> done;
        // The coroutine reads its captures from the lambda object, not from a copy in its own
        // frame, so the lambda is kept in a variable that outlives it. The task is dropped on the
        // call, yet the coroutine runs on, and done is set when createOneChild() is through.
        auto one = [&]() -> QCoro::Task<void> { done = co_await page->createOneChild(); };
        one();
        auto *sheet = f.waitTop<AddOneChildWalletDialog>();
        QVERIFY(sheet);
        QTRY_VERIFY(sheet->preview());
        sheet->indexField()->setText(QStringLiteral("7"));
        sheet->indexField()->setText(QStringLiteral("2"));
        // Confirming is shut from the moment the text changes until the preview for it is there,
        // so the address of an earlier index cannot be confirmed for a new one.
        QVERIFY(sheet->hasDisabled());
        const int before = sheet->previewsStarted();
        QTRY_VERIFY(!sheet->hasDisabled());
        QCOMPARE(sheet->previewsStarted(), before + 1); // 7 then 2 within 500 ms: one preview
        sheet->confirm();
        QTRY_VERIFY(done.has_value());
        QVERIFY(*done);
        QCOMPARE(page->controller().list().size(), 2);
        // The suggestion is the highest index plus one, not the first gap: index 1 is free, yet 3
        // comes next.
        QCOMPARE(page->controller().getLastSubWallet()->index, 3); // indexes 0 and 2

        // The same index again previews the stored account and is refused.
        done.reset();
        one();
        sheet = f.waitTop<AddOneChildWalletDialog>();
        QVERIFY(sheet);
        sheet->indexField()->setText(QStringLiteral("2"));
        // The delay is cut short: the timer is stopped so that it cannot fire later, and the
        // update is run by hand.
        sheet->debounce().stop();
        sheet->handleIndexChangeAndUpdateAddress();
        QTRY_VERIFY(!sheet->hasDisabled());
        QString stored2;
        for (const WalletDataInfo &info : page->controller().list())
            if (info.index == 2)
                stored2 = info.address.value_or(QString());
        QVERIFY(!stored2.isEmpty());
        QCOMPARE(sheet->shownAddress(), stored2);
        // An empty index field counts as 0.
        sheet->indexField()->setText(QString());
        QCOMPARE(sheet->currentInputIndex(), 0);
        sheet->indexField()->setText(QStringLiteral("2"));
        QTRY_VERIFY(!sheet->hasDisabled());
        sheet->confirm();
        QTRY_VERIFY(done.has_value());
        QVERIFY(!*done);
        QCOMPARE(page->controller().list().size(), 2);
        QCOMPARE(f.prompt.asked(), 1); // two singles, one password

        // A batch of 3 after the highest index 2, named from the chain's count.
        // Four accounts on the chain in all (two of other wallets).
        f.addRow(QStringLiteral("0x90F79bf6EB2c4f870365E785982E1f101E93b906"), f.network.chainid, QStringLiteral("x"));
        f.addRow(QStringLiteral("0x15d34AAf54267DB7D7c367839AAf71A00a2C6A65"), f.network.chainid, QStringLiteral("y"));
        std::optional<bool> batch;
        auto many = [&]() -> QCoro::Task<void> { batch = co_await page->createBatch(); };
        many();
        auto *batchSheet = f.waitTop<AddBatchWalletDialog>();
        QVERIFY(batchSheet);
        QTest::keyClicks(batchSheet->field(), QStringLiteral("3"));
        batchSheet->confirm();
        QTRY_VERIFY(batch.has_value());
        QVERIFY(*batch);
        // One question for the two singles and one more for the batch make 2.
        QCOMPARE(f.prompt.asked(), 2);
        QList<WalletDataInfo> list = page->controller().list();
        // Sorted by index, the list holds 0, 2, 3, 4 and 5: the batch starts after the highest
        // index and leaves the gap at 1.
        std::sort(list.begin(), list.end(), [](const auto &a, const auto &b) { return a.index < b.index; });
        QCOMPARE(list.size(), 5);
        QCOMPARE(list.at(2).index, 3);
        // Index and name count separately. The chain had 4 accounts before the batch, so the first
        // new one is ETH-4 at index 3, and the third ETH-6 at index 5.
        QCOMPARE(list.at(2).name, QStringLiteral("ETH-4"));
        QCOMPARE(list.at(4).index, 5);
        QCOMPARE(list.at(4).name, QStringLiteral("ETH-6"));
    }

    // The query is looked for as a part of the chain id or the name, in either letter case: 133 is
    // found inside 31337, and BNB matches the lower-case name. An empty query finds nothing and
    // does not return the whole list.
    void syncSearch_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("empty") << "" << QStringList{};
        QTest::newRow("chain id part") << "133" << QStringList{"31337"};
        QTest::newRow("capitals") << "BNB" << QStringList{"56"};
        QTest::newRow("leading blank") << " chain" << QStringList{"56"};
        QTest::newRow("no match") << "zzz" << QStringList{};
    }
    void syncSearch()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, found);
        NetworkData a;
        a.chainid = QStringLiteral("31337");
        a.name = QStringLiteral("local anvil");
        a.symbol = QStringLiteral("eth");
        NetworkData b;
        b.chainid = QStringLiteral("56");
        b.name = QStringLiteral("bnb chain");
        b.symbol = QStringLiteral("bnb");
        QStringList ids;
        for (const NetworkData &n : WalletSyncPage::filterNetworks({a, b}, query))
            ids << n.chainid;
        QCOMPARE(ids, found);
    }

    // Networks where the address lives are marked and cannot be picked; the
    // rows are written for the selection only, in its order.
    void syncWritesTheSelectionInOrder()
    {
        Manage f;
        for (const char *id : {"1", "10", "56", "137"})
            f.addNetwork(QString::fromLatin1(id), QStringLiteral("Net ") + id, QStringLiteral("N"), QStringLiteral("http://127.0.0.1:9/"));
        const AccountAddressData a = f.importKey(f.network.chainid, QStringLiteral("key"));
        f.addRow(kAddress0, QStringLiteral("10"), QStringLiteral("copy"));
        auto *page = new WalletSyncPage(f.host.get(), a);
        f.nav()->pushRoute(page, AppNavigator::RouteKind::Page, {});
        QVERIFY(page->existsOn(f.network.chainid));
        QVERIFY(page->existsOn(QStringLiteral("10")));
        page->tapNetwork(QStringLiteral("10"));
        QVERIFY(page->selectedChainIds().isEmpty());
        page->tapNetwork(QStringLiteral("137"));
        page->tapNetwork(QStringLiteral("1"));
        page->tapNetwork(QStringLiteral("56"));
        // A second tap takes 137 out again. It was tapped first, so what is left is 1 and 56, in
        // the order of their taps.
        page->tapNetwork(QStringLiteral("137"));
        QCOMPARE(page->selectedChainIds(), (QStringList{"1", "56"}));
        // Focus hides the header.
        page->searchField()->setFocus();
        QTRY_VERIFY(!page->headerVisible());
        QVERIFY(await(page->startSync()));
        QCOMPARE(f.accounts(QStringLiteral("1")).size(), 1);
        QCOMPARE(f.accounts(QStringLiteral("56")).size(), 1);
        QVERIFY(f.accounts(QStringLiteral("137")).isEmpty());
        // Row ids grow with each insert, so the smaller id shows that chain 1 was written before
        // chain 56.
        QVERIFY(f.accounts(QStringLiteral("1")).first().id < f.accounts(QStringLiteral("56")).first().id);
        QCOMPARE(f.accounts(QStringLiteral("56")).first().type, 1);
        QCOMPARE(f.nav()->pageDepth(), 1); // back at the wallet home
    }

    // Both limits belong to the faster side: 300 ms is still Fast and 700 ms still Medium. A
    // failure is Error however quick it was, and a node without a result is Pending.
    void speedScale_data()
    {
        QTest::addColumn<bool>("success");
        QTest::addColumn<int>("ms");
        QTest::addColumn<int>("speed");
        using S = NodePage::Speed;
        QTest::newRow("300 green") << true << 300 << int(S::Fast);
        QTest::newRow("301 yellow") << true << 301 << int(S::Medium);
        QTest::newRow("700 yellow") << true << 700 << int(S::Medium);
        QTest::newRow("701 red") << true << 701 << int(S::Slow);
        QTest::newRow("failed fast") << false << 10 << int(S::Error);
    }
    void speedScale()
    {
        QFETCH(bool, success);
        QFETCH(int, ms);
        QFETCH(int, speed);
        NodeSpeedResult r;
        r.success = success;
        r.durationMs = ms;
        QCOMPARE(int(NodePage::speedOf(r)), speed);
        QCOMPARE(NodePage::speedOf(std::nullopt), NodePage::Speed::Pending);
    }

    // Three nodes: fast, slower than the limit, failing. Values, then
    // "Error"; the selection rule; every refusal of a new node.
    void nodesAgainstFakeNodes()
    {
        FakeEvmNode node;
        QVERIFY(node.listenAll());
        // The delay is three times the 4000 ms limits set below, so this node runs into the limit
        // even on a slow machine.
        node.setPathDelay(QStringLiteral("/slow"), 12000);
        node.setRpcError(QStringLiteral("/failing"), -32000, QStringLiteral("down"));
        node.setPathDelay(QStringLiteral("/late-id"), 12000);
        node.chainId = QStringLiteral("777");
        Manage f(QStringLiteral("ethernet"));
        const QString servers = QStringLiteral("[{\"uri\":\"%1\",\"name\":\"fast\"},{\"uri\":\"%2\",\"name\":\"slow\"},"
                                               "{\"uri\":\"%3\",\"name\":\"failing\"}]")
                                    .arg(node.url(QStringLiteral("/fast")), node.url(QStringLiteral("/slow")),
                                         node.url(QStringLiteral("/failing")));
        // The network's current node is not in the server list, and .invalid is a name reserved
        // never to resolve.
        f.addNetwork(QStringLiteral("777"), QStringLiteral("Net"), QStringLiteral("ETH"),
                     QStringLiteral("http://elsewhere.invalid/"), servers);
        auto *page = new NodePage(f.host.get(), QStringLiteral("777"), QStringLiteral("evm"));
        // Limits a loaded machine's answers stay within, and delays beyond them.
        page->speedTimeout = std::chrono::milliseconds(4000);
        page->chainIdTimeout = std::chrono::milliseconds(4000);
        // Loading comes after the limits so that no request can start with the page's own ones.
        // The 4 s also stay under the 5 s for which QTRY_VERIFY waits by default.
        page->loadData();
        f.nav()->pushRoute(page, AppNavigator::RouteKind::Page, {});
        QCOMPARE(page->serverNodes().size(), 3);
        // No node is the network's current one: the first server node is marked.
        QVERIFY(page->serverNodes().at(0).selected);
        QTRY_VERIFY(page->speedsDone());
        // (Its colour depends on the machine's load; the scale has its own table.)
        QVERIFY(page->serverNodes().at(0).speed->success);
        QCOMPARE(page->serverNodes().at(0).speed->blockNumber, std::optional<qint64>(100));
        QCOMPARE(NodePage::speedOf(page->serverNodes().at(1).speed), NodePage::Speed::Error);
        QCOMPARE(NodePage::speedOf(page->serverNodes().at(2).speed), NodePage::Speed::Error);

        // Refusals: other chain, no chain id in time, duplicate; offline.
        node.chainId = QStringLiteral("56");
        QVERIFY(!await(page->addNode(QStringLiteral("other"), node.url(QStringLiteral("/other")))));
        node.chainId = QStringLiteral("777");
        QVERIFY(!await(page->addNode(QStringLiteral("late"), node.url(QStringLiteral("/late-id")))));
        QVERIFY(!await(page->addNode(QStringLiteral("dup"), node.url(QStringLiteral("/fast")))));
        f.connectivity->setKind(QStringLiteral("none"));
        QVERIFY(!await(page->addNode(QStringLiteral("offline"), node.url(QStringLiteral("/mine")))));
        f.connectivity->setKind(QStringLiteral("ethernet"));
        // None of the four refusals may leave an entry behind.
        QVERIFY(f.data().customRpcManager().getList(QStringLiteral("777"), QStringLiteral("evm")).isEmpty());

        // Accepted, then refused a second time; a trailing slash makes another node.
        QVERIFY(await(page->addNode(QStringLiteral("mine"), node.url(QStringLiteral("/mine")))));
        QVERIFY(!await(page->addNode(QStringLiteral("again"), node.url(QStringLiteral("/mine")))));
        QVERIFY(await(page->addNode(QStringLiteral("slash"), node.url(QStringLiteral("/mine/")))));
        QCOMPARE(page->customNodes().size(), 2);
        // The key is the name, "_rpc_" and the address, so two nodes of one name still have
        // different keys.
        QCOMPARE(page->customNodes().at(0).rpc.key, QStringLiteral("mine_rpc_") + node.url(QStringLiteral("/mine")));

        // Switching writes the network's node and marks the custom row.
        page->selectNode(true, 0);
        // The switch waits for an answer; closing the tip with true confirms it.
        auto *tip = f.waitTop<CommonTipDialog>();
        QVERIFY(tip);
        closeWalletRoute(tip, true);
        QTRY_VERIFY(page->customNodes().size() == 2 && page->customNodes().at(0).selected);
        QVERIFY(!page->serverNodes().at(0).selected);
        QCOMPARE(f.db().networks().oneNetWorkByChain(QStringLiteral("evm"), QStringLiteral("777")).value()->rpcUrl,
                 node.url(QStringLiteral("/mine")));

        // A right click on a custom node offers "Delete"; a server node offers nothing.
        auto rightClick = [page](const QString &name) {
            auto *row = page->findChild<QWidget *>(name);
            if (!row)
                return false;
            QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(20, 20), row->mapToGlobal(QPoint(20, 20)));
            QCoreApplication::sendEvent(row, &event);
            return true;
        };
        QVERIFY(rightClick(QStringLiteral("node-row-server-0")));
        QVERIFY(!f.nav()->window()->findChild<AppPopupMenu *>(QStringLiteral("node-row-menu")));
        QVERIFY(rightClick(QStringLiteral("node-row-custom-1")));
        AppPopupMenu *menu = nullptr;
        // The assignment is inside the polled condition, so menu holds the pointer from the try
        // that succeeded.
        QTRY_VERIFY((menu = f.nav()->window()->findChild<AppPopupMenu *>(QStringLiteral("node-row-menu"))));
        menu->choose(0);
        auto *ask = f.waitTop<CommonTipDialog>();
        QVERIFY(ask);
        closeWalletRoute(ask, true);
        QTRY_COMPARE(page->customNodes().size(), 1);
        QCOMPARE(f.data().customRpcManager().getList(QStringLiteral("777"), QStringLiteral("evm")).size(), 1);
        // The row at index 1, with the trailing slash, is gone; the one in use stays.
        QCOMPARE(page->customNodes().at(0).rpc.uri, node.url(QStringLiteral("/mine")));
    }

    // The wallet list asks the nodes for its wallets' balances: a wallet that
    // is not the current one showed its balance from when it last was (0 ETH
    // after it received 2 ETH). An answer that comes after the user moved to
    // another chain is not shown there.
    void walletListRefreshesBalances()
    {
        FakeEvmNode node;
        QVERIFY(node.listenAll());
        node.chainId = QStringLiteral("778");
        node.setPathDelay(QStringLiteral("/slow"), 400);
        Manage f(QStringLiteral("ethernet"));
        f.addNetwork(QStringLiteral("778"), QStringLiteral("Net"), QStringLiteral("ETH"), node.url(QStringLiteral("/")));
        WalletManager manager(f.data(), f.host->chainData());
        // Not kPhrase: its first account is kAddress0, the address importKey() adds next, and the
        // test needs two different ones.
        const char *otherPhrase = "legal winner thank year wave sausage worth useful legal winner thank yellow";
        QVERIFY(await(manager.createFirstWalletFromMnemonicForChain(QStringLiteral("evm"), QStringLiteral("778"), true,
                                                                    CoreMnemonic::importWords(otherPhrase).value(),
                                                                    WalletType::importMnemonic)));
        f.importKey(QStringLiteral("778"), QStringLiteral("other"));
        // The import made its account the current one, so the phrase wallet is the one whose
        // stored balance could be out of date.
        QCOMPARE(f.data().currentAccount()->address, kAddress0);
        QString phraseAddress;
        for (const AccountAddressData &a : f.accounts(QStringLiteral("778")))
            if (a.address != kAddress0)
                phraseAddress = a.address;
        QVERIFY(!phraseAddress.isEmpty());
        // Balances are keyed by the lower-case address and given in the coin's smallest unit:
        // 2000000000000000000 / 10^18 = 2 ETH.
        node.balances.insert(phraseAddress.toLower(), QStringLiteral("2000000000000000000"));
        node.balances.insert(kAddress0.toLower(), QStringLiteral("1500000000000000000"));

        auto balanceOf = [](const ChainWalletSelectionDialog &sheet, const QString &address) {
            for (const AccountAddressWithBalance &e : sheet.shownEntries())
                if (e.account.address == address)
                    return e.balanceText;
            return QString();
        };
        {
            // The block closes the first sheet before the node is made slow, so the second part
            // works with a sheet of its own.
            ChainWalletSelectionDialog sheet(f.host.get());
            QCOMPARE(sheet.selectedChain()->chainid, QStringLiteral("778"));
            QCOMPARE(balanceOf(sheet, phraseAddress), QStringLiteral("0 ETH")); // the stored one at first
            QTRY_COMPARE(balanceOf(sheet, phraseAddress), QStringLiteral("2 ETH"));
            QTRY_COMPARE(balanceOf(sheet, kAddress0), QStringLiteral("1.5 ETH"));
            const AccountBook book(f.data());
            // The new balance is stored as well, not just shown; the second sheet starts from it.
            QCOMPARE(book.coinBalances(QStringLiteral("evm"), QStringLiteral("778"), {phraseAddress}).value(0).balance,
                     QStringLiteral("2"));
        }

        // A slow node; the user goes to the other chain before it answers.
        QVERIFY(f.db().networks().updateNetworkRpc(QStringLiteral("evm"), QStringLiteral("778"), node.url(QStringLiteral("/slow"))));
        node.balances.insert(phraseAddress.toLower(), QStringLiteral("3000000000000000000"));
        // Gives the local chain one account to show, so the list there is not empty and a wallet
        // of the other chain slipping in would be seen.
        f.addRow(QStringLiteral("0x90F79bf6EB2c4f870365E785982E1f101E93b906"), f.network.chainid, QStringLiteral("x"));
        ChainWalletSelectionDialog sheet(f.host.get());
        QCOMPARE(balanceOf(sheet, phraseAddress), QStringLiteral("2 ETH"));
        // The node needs 400 ms, so the chain is changed while the request for chain 778 is still
        // open.
        sheet.selectChain(f.network);
        const QList<AccountAddressWithBalance> other = sheet.shownEntries();
        QCOMPARE(other.size(), 1);
        // Reading 3 from the database proves the late answer did arrive and was stored. Without
        // this wait the checks below could pass before there was anything to show wrongly.
        QTRY_COMPARE(f.db().balances().findBalanceByChainCoin(QStringLiteral("evm"), QStringLiteral("778"), {phraseAddress})
                         .value().value(0).balance,
                     QStringLiteral("3"));
        // The stored balance may be seen before the sheet is told of it; 50 ms let such an update
        // through.
        QTest::qWait(50);
        QCOMPARE(sheet.selectedChain()->chainid, f.network.chainid);
        QCOMPARE(sheet.shownEntries().size(), 1);
        QCOMPARE(sheet.shownEntries().first().account.address, other.first().account.address);
    }

    // 0x38 is 3 * 16 + 8 = 56, with the x in either case; a decimal id passes unchanged. Bad hex
    // gives the text "null", not an empty string, so callers must compare with that word.
    void customNetworkHelpers_data()
    {
        QTest::addColumn<QString>("entered");
        QTest::addColumn<QString>("compared");
        QTest::newRow("hex") << "0x38" << "56";
        QTest::newRow("hex capitals") << "0X38" << "56";
        QTest::newRow("decimal") << "56" << "56";
        QTest::newRow("bad hex") << "0xzz" << "null";
    }
    void customNetworkHelpers()
    {
        QFETCH(QString, entered);
        QFETCH(QString, compared);
        QCOMPARE(cleanHexChainId(entered), compared);
        QCOMPARE(explorerJson({}), QStringLiteral("[]"));
        QCOMPARE(firstExplorerUrl(explorerJson({QStringLiteral("https://a"), QStringLiteral("https://b")})),
                 QStringLiteral("https://a"));
        // Text that is not JSON gives no address and no failure.
        QCOMPARE(firstExplorerUrl(QStringLiteral("not json")), QString());
    }

    // Accepted are http and https addresses with a host. A bare name without a scheme is refused,
    // and so are the javascript and file schemes.
    void explorerAddress_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("https") << "https://polygonscan.com" << true;
        QTest::newRow("http with port and path") << "http://127.0.0.1:8080/tx" << true;
        QTest::newRow("words") << "not a url" << false;
        QTest::newRow("no scheme") << "polygonscan.com" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("no host") << "https://" << false;
    }
    void explorerAddress()
    {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QCOMPARE(isExplorerUrl(text), accepted);
    }

    // Duplicates by chain id in hex or decimal; an edited network keeps its
    // chain id locked; a proposal's node list stays in order, without
    // explorers an empty list; auto-switch off does not move the wallet.
    void customNetworks()
    {
        qv::test::RecordingToaster toaster; // outlives the host it is set on
        FakeEvmNode node;
        QVERIFY(node.listenAll());
        node.chainId = QStringLiteral("137");
        Manage f(QStringLiteral("ethernet"));
        f.host->chainData()->setAccountServices(&f.data());
        f.addNetwork(QStringLiteral("56"), QStringLiteral("BNB"), QStringLiteral("BNB"), QStringLiteral("http://127.0.0.1:9/"));
        auto *page = new EvmCustomNetworkPage(f.host.get(), std::nullopt, false);
        // Chain 56 is stored in decimal and found by either notation; 0x89 is 8 * 16 + 9 = 137,
        // which is added only further down.
        QVERIFY(page->isFind(QStringLiteral("0x38")));
        QVERIFY(page->isFind(QStringLiteral("56")));
        QVERIFY(!page->isFind(QStringLiteral("0x89")));
        delete page;

        NetworkData edited = f.network;
        auto *edit = new EvmCustomNetworkPage(f.host.get(), edited, true);
        // Field 2 holds the chain id and field 0 the name; the steps below also use 1 for the node
        // address and 4 for the explorer.
        QVERIFY(!edit->form()->field(2)->isEnabled());
        QVERIFY(edit->form()->field(0)->isEnabled());
        delete edit;

        // The page saves with "ETH" for an empty symbol and one explorer element.
        std::optional<bool> saved;
        auto open = [&]() -> QCoro::Task<void> { saved = co_await EvmCustomNetworkPage::show(f.nav(), f.host.get()); };
        open();
        auto *form = f.waitTop<EvmCustomNetworkPage>();
        QVERIFY(form);
        form->form()->field(0)->setText(QStringLiteral("Polygon"));
        form->form()->field(1)->setText(node.url(QStringLiteral("/a")));
        // Entered in hex while the fake node answers 137; the network is stored under the decimal
        // id, as the reads below show.
        form->form()->field(2)->setText(QStringLiteral("0x89"));
        QVERIFY(form->canSave());
        // An explorer that is no web address is refused on sight, and saves nothing.
        auto *explorerError = form->findChild<QLabel *>(QStringLiteral("network-form-explorer-error"));
        QVERIFY(explorerError && explorerError->isHidden());
        form->form()->field(4)->setText(QStringLiteral("not a url"));
        QVERIFY(!form->canSave());
        QVERIFY(!explorerError->isHidden());
        // save() refuses by itself and does not rely on the button being off, so nothing is
        // written even when it is called directly.
        QVERIFY(!await(form->save()));
        QVERIFY(!f.db().networks().oneNetWorkByChain(QStringLiteral("evm"), QStringLiteral("137")).value());
        // The explorer may be empty; only text that is no web address blocks saving.
        form->form()->field(4)->clear();
        QVERIFY(explorerError->isHidden());
        QVERIFY(form->canSave());
        QVERIFY(await(form->save()));
        QTRY_VERIFY(saved.has_value());
        QVERIFY(*saved);
        const NetworkData stored = *f.db().networks().oneNetWorkByChain(QStringLiteral("evm"), QStringLiteral("137")).value();
        QCOMPARE(stored.symbol, QStringLiteral("ETH"));
        QCOMPARE(firstExplorerUrl(stored.browserUrl), QString());
        // With no explorer the column still holds a list in JSON form and is not left empty.
        QVERIFY(stored.browserUrl.value_or(QString()).startsWith(u'['));

        // A page proposal: three nodes in order, no explorers, auto-switch off.
        node.chainId = QStringLiteral("10");
        AddChainProposal proposal;
        proposal.chainId = QStringLiteral("0xa");
        proposal.chainName = QStringLiteral("Optimism");
        proposal.symbol = QStringLiteral("ETH");
        proposal.rpcUrls = {node.url(QStringLiteral("/1")), node.url(QStringLiteral("/2")), node.url(QStringLiteral("/3"))};
        proposal.pageUrl = QStringLiteral("https://app.example.org:8443");
        auto *dialog = new EvmCustomNetworkDialog(f.host.get(), proposal);
        QVERIFY(dialog->requiredFilled());
        // Who proposes it: the page's whole origin, its port included, as the
        // other request sheets name it.
        QStringList texts;
        for (const QLabel *label : dialog->findChildren<QLabel *>())
            texts << label->text();
        // The label texts are joined and searched together, so the check does not depend on which
        // label names the page. The port 8443 must be part of what is shown.
        QVERIFY2(texts.join(u'|').contains(QLatin1String("https://app.example.org:8443")), qPrintable(texts.join(u'|')));
        dialog->toggleAutoSwitch();
        QVERIFY(!dialog->autoSwitch());
        const auto current = f.data().currentAccount();
        QVERIFY(await(dialog->confirm()));
        delete dialog;
        const NetworkData op = *f.db().networks().oneNetWorkByChain(QStringLiteral("evm"), QStringLiteral("10")).value();
        QCOMPARE(op.browserUrl.value_or(QString()), QStringLiteral("[]"));
        QVERIFY(op.serverRpcs->indexOf(QStringLiteral("/1")) < op.serverRpcs->indexOf(QStringLiteral("/2")));
        QVERIFY(op.serverRpcs->indexOf(QStringLiteral("/2")) < op.serverRpcs->indexOf(QStringLiteral("/3")));
        QCOMPARE(f.data().currentAccount().has_value(), current.has_value());

        // Proposed again (in decimal this time): a duplicate, refused.
        proposal.chainId = QStringLiteral("10");
        auto *again = new EvmCustomNetworkDialog(f.host.get(), proposal);
        QVERIFY(!await(again->confirm()));
        delete again;

        // A network with an account on it stays, and its page says why.
        f.addRow(QStringLiteral("0x00000000000000000000000000000000000000a1"), QStringLiteral("137"), QStringLiteral("On 137"));
        // Set only here, so the recorded messages are those from the removal on.
        f.host->toast().setToaster(&toaster);
        auto openOwn = [&]() -> QCoro::Task<void> { co_await EvmCustomNetworkPage::show(f.nav(), f.host.get(), stored, true); };
        openOwn();
        auto *own = f.waitTop<EvmCustomNetworkPage>();
        QVERIFY(own);
        std::optional<bool> removed;
        // This lambda is a temporary and gone once the call returns, so it captures nothing: the
        // pointers are parameters, which the coroutine copies into its frame.
        [](EvmCustomNetworkPage *p, std::optional<bool> *out) -> QCoro::Task<void> { *out = co_await p->remove(); }(
            own, &removed);
        CommonTipDialog *tip = nullptr;
        QTRY_VERIFY((tip = f.app->findChild<CommonTipDialog *>()));
        qobject_cast<QAbstractButton *>(tip->confirmButton())->click();
        QTRY_VERIFY(removed.has_value());
        // The tip was confirmed and the page still refuses: the account on the chain is what
        // decides.
        QVERIFY(!*removed);
        QVERIFY(f.db().networks().oneNetWorkByChain(QStringLiteral("evm"), QStringLiteral("137")).value());
        QCOMPARE(toaster.messages, QStringList{QStringLiteral("清空链下面的钱包才可以删除")});
    }

    // With a real anvil node (skipped without one): adding its address as a
    // custom network reads chain id 31337.
    void anvilCustomNetwork()
    {
        const QString anvil = qEnvironmentVariable("QV_ANVIL_PATH");
        if (!QFile::exists(anvil))
            QSKIP("anvil is not installed (scripts/setup installs it)");
        const quint16 port = qv::test::ownFreePort();
        QProcess process;
        process.start(anvil, {QStringLiteral("--host"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
                              QString::number(port), QStringLiteral("--silent")});
        // Started means only that the process runs; the node may not listen yet, which is why
        // saving is tried again below.
        QVERIFY(process.waitForStarted());
        const QString url = QStringLiteral("http://127.0.0.1:%1").arg(port);
        Manage f(QStringLiteral("ethernet"));
        // The fixture's local network is 31337 already: remove it first.
        QVERIFY(f.db().networks().deleteNetWorkByChain(QStringLiteral("31337")).ok());
        bool saved = false;
        // Up to 50 tries with 200 ms after each failure give the node about 10 s to start
        // listening. Each try uses a new page, deleted afterwards, so no state of a failed save is
        // carried over.
        for (int i = 0; i < 50 && !saved; ++i) {
            auto *page = new EvmCustomNetworkPage(f.host.get(), std::nullopt, false);
            page->form()->field(0)->setText(QStringLiteral("Anvil"));
            page->form()->field(1)->setText(url);
            page->form()->field(2)->setText(QStringLiteral("31337"));
            saved = await(page->save());
            delete page;
            if (!saved)
                QTest::qWait(200);
        }
        // The node is ended before the result is checked: a failed check returns at once, and the
        // process would otherwise still be running then.
        process.terminate();
        QVERIFY2(process.waitForFinished(5000), "anvil ended when asked to");
        QVERIFY(saved);
        QCOMPARE(f.db().networks().oneNetWorkByChain(QStringLiteral("evm"), QStringLiteral("31337")).value()->rpcUrl, url);
    }
};

QV_TEST_MAIN(TestWalletManage)

} // namespace tst_wallet_manage

#include "tst_wallet_manage.moc"
