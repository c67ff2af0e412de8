// Wallet onboarding: the whole creation flow through the pages with a seeded
// quiz, the skipped backup, phrase and key import, and the input rules.

#include "app/core/l10n/app_strings.h"
#include "app/ui/app_icons.h"
#include "app/ui/app_navigator.h"
#include "app/ui/theme_look.h"
#include "app/wallet/pages/base/wallet_host.h"
#include "app/wallet/pages/base/wallet_navigation.h"
#include "app/wallet/pages/create/backup_flow.h"
#include "app/wallet/pages/create/confirm_mnemonic_page.h"
#include "app/wallet/pages/create/desktop_wallet_onboarding.h"
#include "app/wallet/pages/create/import_pages.h"
#include "app/wallet/pages/create/import_rules.h"
#include "app/wallet/pages/create/select_wallet_network_dialog.h"
#include "app/wallet/pages/host/wallet_host_app.h"
#include "app/wallet/pages/widgets/dialog/password_field.h"
#include "app/wallet/pages/widgets/dialog/wallet_password_dialogs.h"
#include "app/wallet/pages/widgets/wallet_buttons.h"
#include "app/wallet/pages/widgets/wallet_text.h"
#include "app/wallet/services/data/data_service.h"
#include "app/wallet/services/wallet_container.h"
#include "app/wallet/storage/db/app_database.h"
#include "app/wallet/storage/keys/bip39.h"
#include "app/wallet/storage/keys/blockchain_type.h"
#include "fake_secret_store.h"
#include "local_chain.h"
#include "testutil/test_main.h"
#include "wallet_net_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

namespace tst_wallet_onboarding {

using namespace qv::wallet;
using qv::test::await;

namespace {

// A complete wallet host on a temporary folder, with secrets held in memory and one local network
// in the database. Member order matters: the host receives pointers to kv, vault and offline, so
// they are declared before it and outlive it on destruction.
struct Onboarding
{
    QTemporaryDir dir;
    qv::test::MemorySecrets kv;
    qv::test::FakeSecretStore vault;
    std::unique_ptr<Connectivity> offline = Connectivity::manual(QStringLiteral("none"));
    std::unique_ptr<WalletHost> host;
    // Owned through a raw pointer. The destructor body deletes it, which happens before the
    // members are destroyed, so the window is gone before the host it was built on.
    WalletHostApp *app = nullptr;
    NetworkData network;

    Onboarding()
    {
        // Both folders are created before the host starts and lie inside the temporary directory,
        // so they vanish with it.
        QDir().mkpath(dir.filePath(QStringLiteral("support")));
        QDir().mkpath(dir.filePath(QStringLiteral("docs")));
        WalletHost::Deps deps;
        deps.folders = WalletFolders(dir.filePath(QStringLiteral("support")), dir.filePath(QStringLiteral("docs")));
        deps.kvSecrets = &kv;
        deps.vaultSecrets = &vault;
        deps.connectivity = offline.get();
        host = std::make_unique<WalletHost>(std::move(deps));
        (void)await(host->bootstrap().ensureInitialized(false));
        network = qv::test::localChainNetwork(QStringLiteral("http://127.0.0.1:9/"));
        // The sort value goes with createWithQuiz, which expects this network as entry 0 of the
        // network dialog.
        network.sort = 100000;
        network.source = 0;
        (void)db().insertOne(NetworkCompanion::fromRow(network));
        app = new WalletHostApp(host.get(), new QWidget, WalletHostApp::Options{true, true});
        app->resize(1000, 900);
        app->show();
    }
    ~Onboarding() { delete app; }

    AppDatabase &db() { return host->data()->database(); }
    AppNavigator *nav() { return app->navigator(); }
    // Finds a page of type T whether it is the top widget itself or sits inside it, as a dialog's
    // content does. It returns null when there is no page or a different one, so a test can poll
    // it with QTRY_VERIFY until navigation arrives.
    template <class T>
    T *top()
    {
        QWidget *w = nav()->topWidget();
        if (auto *t = qobject_cast<T *>(w))
            return t;
        return w ? w->findChild<T *>() : nullptr;
    }
    // Types the new wallet password into the set-password page.
    void setPassword(const QString &password)
    {
        // The page is opened by a coroutine the test has started but not awaited, so it may not be
        // there yet when this is called.
        QTRY_VERIFY(top<SetWalletPasswordDialogPage>());
        auto *page = top<SetWalletPasswordDialogPage>();
        page->passwordField()->setText(password);
        // Both fields get the same text, as the page asks for the password twice.
        page->confirmField()->setText(password);
        page->confirmPassword();
    }
    QList<AccountAddressData> accounts()
    {
        auto rows = db().accounts().findAccountByChain(network.chainType, network.chainid);
        // A failed query counts as no accounts, which lets QTRY_COMPARE keep polling while a
        // creation is still running.
        return rows ? rows.value() : QList<AccountAddressData>();
    }
};

} // namespace

// Tests that drive pages build their own Onboarding, so accounts and secrets do not carry over
// between them. The tests of typing, words, keys, names and quiz options call ImportRules or
// MnemonicQuiz directly and open no window.
class TestWalletOnboarding : public QObject
{
    Q_OBJECT
private slots:
    // Laid out centred on the page, the two choice cards are wide enough for
    // their subtitles (they had a bare button's width and cut them off).
    void choiceCardsAreWideEnoughForTheirSubtitles()
    {
        Onboarding o;
        // As the Assets tab shows it: the page of a desktop window.
        DesktopWalletOnboarding page(o.host.get());
        DesktopWalletOnboarding *onboarding = &page;
        page.resize(1000, 700);
        page.show();
        for (const char *name : {"onboarding-import", "onboarding-create"}) {
            auto *card = onboarding->findChild<QAbstractButton *>(QString::fromLatin1(name));
            QVERIFY(card);
            // Layout settles only once events run after show(), hence the retry. On failure the
            // message gives the width that was actually reached.
            QTRY_VERIFY2(card->isVisible() && card->width() >= 220, qPrintable(QString::number(card->width())));
        }
    }
    // In English the import card's subtitle wraps at a narrow
    // width: the card grows to hold it instead of cutting its last line.
    void choiceCardsHoldTheirWholeSubtitle()
    {
        ThemeLook &look = ThemeLook::instance();
        // ThemeLook is one object shared by the whole process, so the language is remembered here
        // and put back at the end; otherwise later tests would see English.
        const QString language = look.language();
        look.apply(look.mode(), look.fontScale(), QStringLiteral("en"));
        {
            Onboarding o;
            DesktopWalletOnboarding page(o.host.get());
            // The width is chosen narrow to force the wrap; the check on the text height further
            // down confirms that it really happens.
            page.resize(520, 700);
            page.show();
            auto *card = page.findChild<QAbstractButton *>(QStringLiteral("onboarding-import"));
            QVERIFY(card);
            QTRY_VERIFY(card->isVisible());
            // The subtitle starts under the glyph and title and keeps the
            // card's 24 px padding below it.
            const QRect text = QFontMetrics(ThemeLook::font(12))
                                   .boundingRect(QRect(0, 0, card->width() - 48, 10000), Qt::TextWordWrap,
                                                 wt(u"import_wallet_subtitle"));
            // Guards the test itself: a subtitle that fits on one line would pass the height check
            // below without proving anything about wrapping.
            QVERIFY2(text.height() > QFontMetrics(ThemeLook::font(12)).height(), "the subtitle wraps");
            // 98 px lie above the subtitle and 24 px of padding below it. A subtitle 32 px high
            // therefore needs a card of at least 98 + 32 + 24 = 154 px.
            QTRY_VERIFY2(card->height() >= 98 + text.height() + 24,
                         qPrintable(QStringLiteral("%1 < %2").arg(card->height()).arg(98 + text.height() + 24)));
        }
        // Comes after the inner block, so the page and its host are already destroyed when the
        // language changes back.
        look.apply(look.mode(), look.fontScale(), language);
    }
    // Not yet agreed, a choice asks first, with the terms row's whole
    // sentence; only a confirmation ticks the box and goes on.
    void termsAskedBeforeAChoice()
    {
        ThemeLook &look = ThemeLook::instance();
        const QString before = look.language();
        for (const QString language : {QStringLiteral("en"), QStringLiteral("zh")}) {
            look.apply(look.mode(), look.fontScale(), language);
            Onboarding o;
            auto *onboarding = new DesktopWalletOnboarding(o.host.get());
            o.nav()->pushRoute(onboarding, AppNavigator::RouteKind::Page, {});
            // Searches anew on each call, so the same lambda tells both that the dialog has
            // appeared and that it is gone; a stored pointer could not show the latter.
            const auto termsDialog = [&o] {
                return o.app->findChild<QWidget *>(QStringLiteral("onboarding-terms-dialog"));
            };
            // Cancelling has to come first. It leaves the box unticked, so the second round is
            // asked again; after a confirmation there would be no dialog left to test.
            for (const bool confirm : {false, true}) {
                // go() waits for the dialog's answer, so awaiting it here would block the click
                // that answers it. The wrapper starts it and returns at its first suspension. The
                // page is a parameter and not a capture, because parameters are kept in the
                // coroutine's frame while captures die with the temporary lambda.
                [](DesktopWalletOnboarding *p) -> QCoro::Task<void> { co_await p->go(QStringLiteral("create")); }(
                    onboarding);
                QWidget *dialog = nullptr;
                QTRY_VERIFY((dialog = termsDialog()));
                const QString message = dialog->findChild<QLabel *>(QStringLiteral("app-confirm-message"))->text();
                // The trailing "<" is the start of the markup that follows the terms' name, so the
                // check covers the sentence up to its very end.
                QVERIFY2(message.contains(language == u"en" ? QStringLiteral("By continuing you agree to the Terms of Service<")
                                                            : QStringLiteral("继续即表示你同意服务条款<")),
                         qPrintable(message));
                dialog->findChild<QAbstractButton *>(confirm ? QStringLiteral("app-confirm-confirm")
                                                             : QStringLiteral("app-confirm-cancel"))
                    ->click();
                QTRY_VERIFY(!termsDialog());
                // The box follows the answer: a cancelled dialog leaves it clear, a confirmed one
                // ticks it.
                QCOMPARE(onboarding->findChild<QCheckBox *>(QStringLiteral("onboarding-terms-box"))->isChecked(), confirm);
            }
            // After the confirmation the choice goes on by itself to the network dialog, with no
            // second press.
            QTRY_VERIFY(o.top<SelectWalletNetworkDialog>());
        }
        look.apply(look.mode(), look.fontScale(), before);
    }

    void createWithQuiz()
    {
        Onboarding o;
        // Onboarding: agree, then the network dialog.
        auto *onboarding = new DesktopWalletOnboarding(o.host.get());
        o.nav()->pushRoute(onboarding, AppNavigator::RouteKind::Page, {});
        // Agreeing beforehand makes go() skip the terms dialog, which has its own test.
        onboarding->setAgreed(true);
        [](DesktopWalletOnboarding *p) -> QCoro::Task<void> { co_await p->go(QStringLiteral("create")); }(onboarding);
        QTRY_VERIFY(o.top<SelectWalletNetworkDialog>());
        auto *networks = o.top<SelectWalletNetworkDialog>();
        // Checked before picking by position, so that entry 0 is known to be the local chain that
        // accounts() queries later.
        QCOMPARE(networks->shownNetworks().first().chainid, QStringLiteral("31337"));
        networks->selectNetwork(0);
        QTRY_VERIFY(o.top<CreateWalletGuidePage>());
        o.top<CreateWalletGuidePage>()->understoodButton()->click();
        QTRY_VERIFY(o.top<BackupMnemonicGuidePage>());
        auto *checklist = o.top<BackupMnemonicGuidePage>();
        QVERIFY(!checklist->nextButton()->isEnabled());
        // An unticked statement shows an empty ring, not a pale tick.
        const auto mark = [checklist](int row) {
            return checklist->findChild<QWidget *>(QStringLiteral("backup-check-%1").arg(row + 1))
                ->findChild<AppIconView *>(QStringLiteral("tick"))
                ->property("iconName")
                .toString();
        };
        // One row ticked and one not, so both icons are checked on the same page.
        checklist->toggle(0);
        QCOMPARE(mark(0), QStringLiteral("check_circle"));
        QCOMPARE(mark(1), QStringLiteral("radio_button_unchecked"));
        checklist->toggle(1);
        checklist->toggle(2);
        QVERIFY(checklist->nextButton()->isEnabled());
        // Unticking a single statement has to disable the button again; it follows the current
        // state and not the fact that all three were once ticked.
        checklist->toggle(1);
        QVERIFY(!checklist->nextButton()->isEnabled());
        checklist->toggle(1);
        checklist->nextButton()->click();
        QTRY_VERIFY(o.top<BackupMnemonicPage>());
        auto *phrase = o.top<BackupMnemonicPage>();
        QCOMPARE(phrase->words().size(), 12);
        // Kept as a copy, because the page is left behind long before the words are needed for the
        // vault check.
        const QStringList words = phrase->words();
        phrase->onVerifyPressed();
        QTRY_VERIFY(o.top<ConfirmMnemonicPage>());
        auto *quiz = o.top<ConfirmMnemonicPage>();
        // A fixed seed makes the questions the same in each run. It is set before the questions
        // are read, so the answers below belong to the seeded quiz.
        quiz->setRandom(MnemonicQuiz::randomFrom(42));
        // Takes each answer from the question itself, so the test holds whichever positions the
        // seed selects.
        for (int q = 0; q < 3; ++q)
            quiz->pick(q, quiz->questions()[q].correctWord);
        QVERIFY(quiz->isAllCorrect());
        // Started without waiting for it, because it cannot finish until setPassword below has
        // filled in the password page.
        [](ConfirmMnemonicPage *p) -> QCoro::Task<void> { co_await p->onConfirmPressed(); }(quiz);
        o.setPassword(QStringLiteral("abc123"));
        QTRY_COMPARE(o.accounts().size(), 1);
        const AccountAddressData account = o.accounts().first();
        QCOMPARE(account.accountIndex, qint64(0));
        // Passing the quiz is what counts as a backup; skippedBackupIsNotBackedUp shows the
        // opposite outcome.
        QVERIFY(account.isBackup);
        QVERIFY(!account.walletId.isEmpty());
        auto wallet = o.db().accounts().oneWalletByChain(account.walletId, account.chainType, account.chainid);
        QVERIFY(wallet && wallet.value());
        QCOMPARE(wallet.value()->walletType, qint64(WalletType::appCreateMnemonic));
        QVERIFY(o.host->data()->walletCreated());
        // Phrase and key are in the vault.
        QVERIFY(o.vault.items.size() >= 2);
        // Joins everything stored and searches it for the phrase, so a plain copy is found under
        // whatever key it was saved. The search is for the twelve words in order with single
        // spaces between them.
        QString all;
        for (const QString &v : o.vault.items)
            all += v;
        QVERIFY(!all.contains(words.join(u' ')));
        // The success dialog's "Complete" returns home.
        QTRY_VERIFY(o.nav()->topWidget()->findChild<QAbstractButton *>(QStringLiteral("backup-complete")));
        o.nav()->topWidget()->findChild<QAbstractButton *>(QStringLiteral("backup-complete"))->click();
        // One route is left, the home page: the guide, phrase and quiz pages are all removed from
        // the stack.
        QTRY_COMPARE(o.nav()->routeCount(), 1);
    }

    void skippedBackupIsNotBackedUp()
    {
        Onboarding o;
        // The phrase is given to the page directly, which starts the flow at its last step before
        // the choice and leaves out the guide and checklist.
        const QStringList words = QStringLiteral("legal winner thank year wave sausage worth useful legal winner thank yellow").split(u' ');
        auto *page = new BackupMnemonicPage(words, BackupFlow::create(o.host.get(), o.network));
        o.nav()->pushRoute(page, AppNavigator::RouteKind::Page, {});
        // Suspends on the question whether to skip, so it is started without being awaited and the
        // test then presses the button itself.
        [](BackupMnemonicPage *p) -> QCoro::Task<void> { co_await p->onBackupLaterPressed(); }(page);
        QTRY_VERIFY(o.nav()->topWidget()->findChild<QAbstractButton *>(QStringLiteral("confirm-skip")));
        o.nav()->topWidget()->findChild<QAbstractButton *>(QStringLiteral("confirm-skip"))->click();
        o.setPassword(QStringLiteral("abc123"));
        QTRY_COMPARE(o.accounts().size(), 1);
        QVERIFY(!o.accounts().first().isBackup);
        // Skipping ends at home just as a finished quiz does.
        QTRY_COMPARE(o.nav()->routeCount(), 1);
    }

    void importPhraseGivesTheKnownAddress()
    {
        Onboarding o;
        // The name passed here is the default for the new wallet; the test leaves it alone and
        // finds it on the account below.
        auto *page = new MnemonicImportPage(o.host.get(), o.network, QStringLiteral("ETH-0"));
        o.nav()->pushRoute(page, AppNavigator::RouteKind::Page, {});
        // A phrase widely used by development chains, so the address of its first account is known
        // in advance and checks the derivation from end to end.
        page->phraseField()->setPlainText(
            QStringLiteral("test test test test test test test test test test test junk"));
        QVERIFY(page->canImport());
        [](MnemonicImportPage *p) -> QCoro::Task<void> { co_await p->importWallet(); }(page);
        o.setPassword(QStringLiteral("abc123"));
        QTRY_COMPARE(o.accounts().size(), 1);
        // Compared in lower case, because Ethereum addresses may carry a checksum in the case of
        // their letters.
        QCOMPARE(o.accounts().first().address.toLower(),
                 QStringLiteral("0xf39fd6e51aad88f6f4ce6ab8827279cfffb92266"));
        QCOMPARE(o.accounts().first().name, QStringLiteral("ETH-0"));
        QTRY_COMPARE(o.nav()->routeCount(), 1);
    }

    // These rows concern the shape of text while it is being typed, not whether it is a valid
    // phrase. One trailing blank must pass even after the twelfth word, since it ends that word; a
    // thirteenth word, a leading or double blank and a line break are refused.
    void phraseTyping_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        const QString twelve = QStringLiteral("test test test test test test test test test test test junk");
        QTest::newRow("12 words") << twelve << true;
        QTest::newRow("12 words and a blank") << twelve + u' ' << true;
        QTest::newRow("13th word") << twelve + QStringLiteral(" test") << false;
        QTest::newRow("leading blank") << QStringLiteral(" test") << false;
        QTest::newRow("double blank") << QStringLiteral("test  test") << false;
        QTest::newRow("line break") << QStringLiteral("test\ntest") << false;
    }
    void phraseTyping()
    {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QCOMPARE(ImportRules::acceptsPhraseEdit(text), accepted);
    }

    void phraseFieldRefusesPastes()
    {
        Onboarding o;
        MnemonicImportPage page(o.host.get(), o.network, QStringLiteral("ETH-0"));
        // Sets the accepted text that the refused paste has to fall back to.
        page.phraseField()->setPlainText(QStringLiteral("test test"));
        page.phraseField()->setPlainText(QStringLiteral("test test\ntest"));
        // A refused edit restores the text from before it as a whole; the part ahead of the line
        // break is not taken over on its own.
        QCOMPARE(page.phraseField()->toPlainText(), QStringLiteral("test test"));
        // The shape is right, so the field keeps it, but two words, one of them not on the list,
        // cannot be imported. Typing and importing are judged by separate rules.
        page.phraseField()->setPlainText(QStringLiteral("test tset"));
        QVERIFY(!page.canImport());
    }

    // Twelve listed words whose checksum does not match are refused, and the
    // card says why, whole, under the field and within the page's width; the
    // right phrase in capitals still passes.
    void phraseChecksum_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("importable");
        QTest::newRow("anvil's phrase") << "test test test test test test test test test test test junk" << true;
        QTest::newRow("in capitals") << "TEST TEST TEST TEST TEST TEST TEST TEST TEST TEST TEST JUNK" << true;
        // Twelve words carry 128 bits of entropy and 4 of checksum, and the last word's 11 bits
        // hold the final 7 and those 4. Each word here is on the list and the count is right, so
        // the checksum alone decides.
        QTest::newRow("last word changed") << "test test test test test test test test test test test test" << false;
        QTest::newRow("two words swapped") << "test test test test test test test test test test junk test" << false;
    }
    void phraseChecksum()
    {
        QFETCH(QString, text);
        QFETCH(bool, importable);
        // The expected message is looked up in AppStrings, so the language is fixed before the
        // page is built and the two texts agree.
        AppStrings::setLanguage(QStringLiteral("en"));
        Onboarding o;
        MnemonicImportPage page(o.host.get(), o.network, QStringLiteral("ETH-0"));
        page.resize(360, 640);
        page.show();
        page.phraseField()->setPlainText(text);
        QCOMPARE(page.canImport(), importable);
        // Exact opposites here because each row has twelve listed words, which leaves the checksum
        // as the sole reason to refuse.
        QCOMPARE(ImportRules::checksumFails(text), !importable);
        ImportFieldCard *card = page.phraseCard();
        QCOMPARE(card->errorText(), importable ? QString() : AppStrings::s(QStringLiteral("walletImport.phraseChecksum")));
        // The reason belongs in the error line under the field; the card's trailing text must not
        // carry it as well.
        QVERIFY(!card->trailingText().contains(QLatin1String("checksum")));
        QTRY_VERIFY(card->geometry().right() < page.width());
        if (!importable) {
            auto *error = card->findChild<QLabel *>(QStringLiteral("import-error"));
            QVERIFY(error && error->isVisible() && error->wordWrap());
            // heightForWidth gives the height the wrapped message needs at its present width. A
            // lower label would cut off the last line.
            QTRY_VERIFY(error->height() >= error->heightForWidth(error->width()));
            QVERIFY(error->geometry().right() <= card->width());
        }
    }

    // The key page has no typing filter and no error line: a key that is no
    // private key only leaves the button disabled; the card counts what was typed.
    void keyPageRefusesWithoutALine_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("importable");
        const QString good = QStringLiteral("ac0974bec39a17e36ba4a6b4d238ff944bacb478cbed5efcae784d7bf4f2ff80");
        QTest::newRow("valid") << good << true;
        QTest::newRow("0x and a valid key") << QStringLiteral("0x") + good << true;
        QTest::newRow("blank") << QStringLiteral("  ") << false;
        // Replaces the first two digits instead of adding to them, so the length stays at 64 after
        // the prefix and the letters alone are at fault.
        QTest::newRow("not hex") << QStringLiteral("0xzz") + good.mid(2) << false;
        QTest::newRow("a phrase") << QStringLiteral("test test") << false;
        QTest::newRow("63 digits") << good.left(63) << false;
        // Valid hex, but 33 bytes where a key has 32, so length is checked in both directions.
        QTest::newRow("66 digits") << good + QStringLiteral("00") << false;
        // The right length and all hex, yet zero is not a private key: secp256k1 keys start at 1.
        QTest::newRow("zero key") << QString(64, u'0') << false;
    }
    void keyPageRefusesWithoutALine()
    {
        QFETCH(QString, key);
        QFETCH(bool, importable);
        Onboarding o;
        PrikeyImportPage page(o.host.get(), o.network, QStringLiteral("ETH-1"));
        page.resize(360, 640);
        page.show();
        page.keyField()->setPlainText(key);
        QCOMPARE(page.canImport(), importable);
        QCOMPARE(page.findChild<QWidget *>(QStringLiteral("import-wallet-button"))->isEnabled(), importable);
        const ImportFieldCard *card = page.keyCard();
        // Counts the characters as typed, before any prefix or blank is removed: 0x and a full key
        // show 66, two blanks show 2.
        QCOMPARE(card->trailingText(), walletStrings()->characterCountTemplate(int(key.size())));
        QCOMPARE(card->errorText(), QString());
        // A hidden label is allowed to exist, so the check is on visibility and not on absence.
        for (const QLabel *label : page.findChildren<QLabel *>(QStringLiteral("import-error")))
            QVERIFY(!label->isVisible());
    }

    // This rule looks at the words alone, not at their number or checksum, which is why a single
    // ABANDON passes. A beginning such as "aband" is refused even though it could be completed.
    void wordChecks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("capitals pass the word check") << "ABANDON" << true;
        QTest::newRow("bad word") << "abandon tset" << false;
        QTest::newRow("partly typed") << "aband" << false;
    }
    void wordChecks()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(ImportRules::validateMnemonicWithOnChain(text), valid);
    }

    void privateKeys_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("valid");
        const QString good = QStringLiteral("ac0974bec39a17e36ba4a6b4d238ff944bacb478cbed5efcae784d7bf4f2ff80");
        QTest::newRow("64 digits") << good << true;
        QTest::newRow("0x and 64 digits") << QStringLiteral("0x") + good << true;
        QTest::newRow("63 digits") << good.left(63) << false;
        QTest::newRow("not hex") << QStringLiteral("zz") + good.mid(2) << false;
        QTest::newRow("zero key") << QString(64, u'0') << false;
        QTest::newRow("above the order")
            << QStringLiteral("fffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd0364141") << false;
        QTest::newRow("empty") << QString() << false;
    }
    void privateKeys()
    {
        QFETCH(QString, key);
        QFETCH(bool, valid);
        QCOMPARE(ImportRules::keyInputsValid(key, QStringLiteral("ETH-1")), valid);
        // The second argument is the wallet's name. A name of blanks refuses even the valid keys,
        // so each row is tested with a good name and a blank one.
        QVERIFY(!ImportRules::keyInputsValid(key, QStringLiteral("   ")));
    }

    void defaultNames()
    {
        QCOMPARE(ImportRules::defaultPhraseName(QStringLiteral("ETH"), 0), QStringLiteral("ETH-0"));
        // The number is the count passed in for a phrase, but one more for a key: 0 gives ETH-0
        // and ETH-1, and 2 gives BNB-3.
        QCOMPARE(ImportRules::defaultKeyName(QStringLiteral("ETH"), 0), QStringLiteral("ETH-1"));
        QCOMPARE(ImportRules::defaultKeyName(QStringLiteral("BNB"), 2), QStringLiteral("BNB-3"));
    }

    void quizOptionsHoldForEverySeed()
    {
        // The full English word list is the pool from which the wrong options are drawn.
        QStringList all;
        for (std::string_view w : bip39::englishWords())
            all.append(QString::fromLatin1(w.data(), qsizetype(w.size())));
        // A phrase with a repeated word.
        const QStringList words = QString::fromLatin1("test test test test test test test test test test test junk").split(u' ');
        // Seeds 1 to 200 are tried because a clash between options would appear with some draws
        // and not with others.
        for (quint32 seed = 1; seed <= 200; ++seed) {
            const QList<MnemonicVerificationItem> quiz = MnemonicQuiz::generate(words, all, MnemonicQuiz::randomFrom(seed));
            QCOMPARE(quiz.size(), 3);
            QSet<QString> decoys;
            QSet<int> positions;
            QStringList asked;
            // The answers are gathered in a pass of their own, so the decoys of the first question
            // can also be held against the answers of the later ones.
            for (const MnemonicVerificationItem &item : quiz)
                asked.append(item.correctWord);
            for (const MnemonicVerificationItem &item : quiz) {
                positions.insert(item.position);
                QCOMPARE(item.options.size(), 3);
                // Exactly once: none would make the question impossible to answer, and two would
                // show the same right word twice.
                QCOMPARE(item.options.count(item.correctWord), 1);
                // Positions count from 1, as the user sees them: position 12 stands for words[11],
                // "junk".
                QCOMPARE(item.correctWord, words[item.position - 1]);
                for (const QString &o : item.options)
                    if (o != item.correctWord) {
                        // The set runs across the three questions, so a decoy may not come back in
                        // another one, nor may it be the answer to another one.
                        QVERIFY(!decoys.contains(o));
                        QVERIFY(!asked.contains(o));
                        decoys.insert(o);
                    }
            }
            // The set drops repeats, so a size of 3 means that no place in the phrase is asked
            // about twice.
            QCOMPARE(positions.size(), 3);
            // Three questions with two wrong options each make 6 different decoys.
            QCOMPARE(decoys.size(), 6);
        }
    }
};

QV_TEST_MAIN(TestWalletOnboarding)

} // namespace tst_wallet_onboarding

#include "tst_wallet_onboarding.moc"
