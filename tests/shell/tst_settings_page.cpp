// The settings page: choice cards follow the theme controller, the clear-chat
// flow, and the Account section of "halvento" sessions.
#include "app/core/l10n/app_strings.h"
#include "app/core/theme/theme_controller.h"
#include "app/shell/session/session_port.h"
#include "app/shell/settings/settings_page.h"
#include "app/shell/settings/settings_referral.h"
#include "app/shell/settings/settings_widgets.h"
#include "app/ui/app_button.h"
#include "app/ui/app_confirm_dialog.h"
#include "app/ui/app_snack_bar.h"
#include "app/ui/theme_look.h"
#include "platform/preference_store.h"
#include "testutil/test_main.h"

#include <QCoroSignal>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>

namespace tst_settings_page {

namespace {

// Drives the settings page and its dialogs with simulated clicks and keys, against a real theme
// controller on a temporary preference file and a fake session. Before each test a new store and
// controller are built and attached to the shared look, and afterwards they are destroyed. The
// fake session counts calls, records bind codes and plays back results set by the test, so a test
// prepares the fake, acts on the page, then waits for the coroutines behind it to settle. A signal
// object lets a test hold the clearing of chats half-way and release it later.
class Gate : public QObject
{
    Q_OBJECT
public:
    void open() { emit opened(); }
signals:
    void opened();
};

// Answers from plain fields that a test sets beforehand. It has to outlive the page or section
// that gets its address, so the tests declare it first.
class FakeSession : public SessionPort
{
public:
    bool halvento = false;
    bool failClear = false;
    int clears = 0;
    int profileFetches = 0;
    Gate gate; // holds the clear until opened
    bool holdClear = false;
    std::optional<HalventoProfile> profile;
    // bindReferral tests set its flags; the text for a failure comes from describeReferralBind
    // below.
    HalventoBindReferralResult bindResult;
    QStringList bound;

    QCoro::Task<void> bootstrap() override { co_return; }
    QCoro::Task<void> restoreForSubWindow() override { co_return; }
    bool booting() const override { return false; }
    bool signedIn() const override { return true; }
    bool hasSavedLogin() const override { return true; }
    // This flag decides whether the page shows its Account section.
    bool isQvVizoSession() const override { return halvento; }
    QCoro::Task<void> clearAllLocalChatHistory() override
    {
        // Counted before the hold and the failure, so a clear that throws still counts as one.
        ++clears;
        if (holdClear) {
            const std::chrono::milliseconds noLimit(-1);
            // A timeout of -1 ms means waiting without limit. A signal is not remembered, so
            // opening the gate before this wait begins would not release it.
            co_await qCoro(&gate, &Gate::opened, noLimit);
        }
        // Thrown inside a coroutine, this stays in the task and reaches the caller at its
        // co_await.
        if (failClear)
            throw std::runtime_error("disk full");
    }
    QCoro::Task<std::optional<HalventoProfile>> fetchQvVizoProfile() override
    {
        ++profileFetches;
        co_return profile;
    }
    QCoro::Task<HalventoBindReferralResult> bindQvVizoReferral(QString code) override
    {
        // Stores the code as it arrives, so a test can see that the caller has trimmed it.
        bound << code;
        co_return bindResult;
    }
    QString describeReferralBind(const HalventoBindReferralResult &) const override { return QStringLiteral("bind failed"); }
};

// Without a snack bar the result is a null string, which compares equal to the "" that the tables
// use for no message.
QString snackText(QWidget *window)
{
    auto *bar = window->findChild<AppSnackBar *>();
    return bar ? bar->text() : QString();
}

} // namespace

class TestSettingsPage : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // The controller is built on the store, so the store is created first and released last, here
    // and in cleanup().
    std::unique_ptr<PreferenceStore> m_store;
    std::unique_ptr<ThemeController> m_theme;

    ChoiceCard *card(QWidget &page, const QString &name) { return page.findChild<ChoiceCard *>(name); }

private slots:
    void init()
    {
        ThemeLook::setAnimationsEnabled(false);
        // The file is named after the test function, without the row's tag, so the rows of one
        // table use the same path.
        m_store = std::make_unique<PreferenceStore>(m_dir.filePath(QStringLiteral("p-%1.json").arg(QTest::currentTestFunction())));
        m_theme = std::make_unique<ThemeController>(*m_store);
        // Written before load() so that the controller starts in English. bindFlows compares
        // literal English text, and cardsCallTheController leaves the language at zh.
        m_store->setString(QStringLiteral("settings.locale"), QStringLiteral("en"));
        m_theme->load();
        ThemeLook::instance().attach(m_theme.get());
    }
    void cleanup()
    {
        m_theme.reset();
        m_store.reset();
    }

    void fontCardsFollowTheStoredScale_data()
    {
        QTest::addColumn<double>("stored");
        QTest::addColumn<QString>("selected"); // "" none
        QTest::newRow("0.9") << 0.9 << "settings-font-small";
        QTest::newRow("1.0") << 1.0 << "settings-font-standard";
        QTest::newRow("1.15") << 1.15 << "settings-font-large";
        // The controller snaps a stored 1.1 to 1.15 when it loads, so a card is
        // always selected; the cards compare the controller's scale exactly.
        QTest::newRow("1.1 selects the snapped large") << 1.1 << "settings-font-large";
    }
    void fontCardsFollowTheStoredScale()
    {
        QFETCH(double, stored);
        QFETCH(QString, selected);
        m_store->setDouble(QStringLiteral("settings.font_scale"), stored);
        // init() has already loaded the controller, so the scale written just now needs a second
        // load before the page is built.
        m_theme->load();
        SettingsPage page(m_theme.get(), nullptr);
        // Checks all three cards, so a row also proves that the other two are not selected.
        for (const QString name : {QStringLiteral("settings-font-small"), QStringLiteral("settings-font-standard"),
                                   QStringLiteral("settings-font-large")})
            QCOMPARE(card(page, name)->isSelected(), name == selected);
    }

    // Follows a click through the layers: the controller's value, the card's selected state, and
    // for the theme also the stored preference. Cards are looked up by name again for each check
    // instead of being kept as pointers.
    void cardsCallTheController()
    {
        SettingsPage page(m_theme.get(), nullptr);
        page.resize(600, 1200);
        page.show();
        QTest::mouseClick(card(page, QStringLiteral("settings-theme-light")), Qt::LeftButton);
        QCOMPARE(m_theme->themeMode(), ThemeMode::Light);
        QVERIFY(card(page, QStringLiteral("settings-theme-light"))->isSelected());
        QVERIFY(!card(page, QStringLiteral("settings-theme-dark"))->isSelected());
        QCOMPARE(m_store->getString(QStringLiteral("settings.theme_mode")), QStringLiteral("light"));
        QTest::mouseClick(card(page, QStringLiteral("settings-font-small")), Qt::LeftButton);
        QCOMPARE(m_theme->fontScale(), 0.9);
        QTest::mouseClick(card(page, QStringLiteral("settings-lang-zh")), Qt::LeftButton);
        QCOMPARE(m_theme->locale(), QStringLiteral("zh"));
        QVERIFY(card(page, QStringLiteral("settings-lang-zh"))->isSelected());
        // The language choice must reach the string table too, not just the controller.
        QCOMPARE(AppStrings::language(), QStringLiteral("zh"));
    }

    // A clear runs after the confirm button alone; cancelling or clicking outside leaves the count
    // at 0 and shows no message. A failing clear also counts as 1 but ends with the failure text.
    void clearChatFlow_data()
    {
        QTest::addColumn<QString>("answer"); // confirm, cancel, outside
        QTest::addColumn<bool>("fail");
        QTest::addColumn<int>("clears");
        QTest::addColumn<QString>("snackKey");
        QTest::newRow("confirmed") << "confirm" << false << 1 << "settings.clearChatDone";
        QTest::newRow("failing") << "confirm" << true << 1 << "settings.clearChatFailed";
        QTest::newRow("cancelled") << "cancel" << false << 0 << "";
        QTest::newRow("dismissed") << "outside" << false << 0 << "";
    }
    void clearChatFlow()
    {
        QFETCH(QString, answer);
        QFETCH(bool, fail);
        QFETCH(int, clears);
        QFETCH(QString, snackKey);
        FakeSession session;
        session.failClear = fail;
        SettingsPage page(m_theme.get(), &session);
        page.resize(600, 900);
        page.show();
        QTest::mouseClick(page.clearButton(), Qt::LeftButton);
        auto *dialog = page.findChild<AppConfirmDialog *>(QStringLiteral("settings-clear-chat-dialog"));
        QVERIFY(dialog);
        QVERIFY(page.findChild<QAbstractButton *>(QStringLiteral("settings-clear-chat-confirm")));
        // The outside click lands at (2, 2), in the overlay's corner and away from its middle.
        if (answer == u"confirm")
            QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        else if (answer == u"cancel")
            QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        else
            QTest::mouseClick(dialog->overlay(), Qt::LeftButton, {}, QPoint(2, 2));
        // findChild also finds hidden widgets, so this waits until the dialog has really left the
        // page, not just until it is invisible.
        QTRY_VERIFY(!page.findChild<AppConfirmDialog *>());
        QCoreApplication::processEvents();
        QCOMPARE(session.clears, clears);
        QCOMPARE(snackText(&page), snackKey.isEmpty() ? QString() : AppStrings::s(snackKey));
        // Checked for every row, so an exception from the session must release the busy state as
        // well.
        QVERIFY(!page.clearBusy());
        QVERIFY(page.clearButton()->isEnabled());
    }

    // Holds the first clear open to look at the page in between. The button must be disabled and
    // show the loading text, and a second request must change nothing.
    void clearChatBusyIgnoresRequests()
    {
        FakeSession session;
        session.holdClear = true;
        SettingsPage page(m_theme.get(), &session);
        page.resize(600, 900);
        page.show();
        page.onClear();
        auto *dialog = page.findChild<AppConfirmDialog *>();
        QVERIFY(dialog);
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        // Waits for the clear to be under way before the gate is opened, as an earlier signal
        // would be lost.
        QTRY_VERIFY(page.clearBusy());
        QVERIFY(!page.clearButton()->isEnabled());
        QCOMPARE(page.clearButton()->labelText(), AppStrings::s(QStringLiteral("common.loading")));
        // The first dialog must be gone before the next request, or the search below would find it
        // and take it for a new one.
        QTRY_VERIFY(!page.findChild<AppConfirmDialog *>());
        page.onClear(); // ignored while busy: no new dialog
        QCoreApplication::processEvents();
        QVERIFY(!page.findChild<AppConfirmDialog *>());
        session.gate.open();
        QTRY_VERIFY(!page.clearBusy());
        // Still one after the release: the ignored request was not queued for later.
        QCOMPARE(session.clears, 1);
    }

    void accountSectionOnlyForHalvento()
    {
        FakeSession quorvex;
        SettingsPage plain(m_theme.get(), &quorvex);
        QVERIFY(!plain.accountSection());
        QVERIFY(!plain.findChild<ReferralSection *>());

        FakeSession halvento;
        // Set, together with the profile, before the page is built, because the page chooses its
        // sections from the session it is given.
        halvento.halvento = true;
        HalventoProfile profile;
        profile.userId = QStringLiteral("u");
        profile.referralCode = QStringLiteral("ABC123");
        halvento.profile = profile;
        SettingsPage page(m_theme.get(), &halvento);
        auto *section = page.findChild<ReferralSection *>();
        QVERIFY(section);
        // The fake answers without suspending, so a section still loading here shows that loading
        // does not finish inside the constructor. The next line lets the event loop complete it.
        QVERIFY(section->loading());
        QTRY_VERIFY(!section->loading());
        QCOMPARE(halvento.profileFetches, 1);
        QVERIFY(page.findChild<QWidget *>(QStringLiteral("settings-referral-code")));
        QVERIFY(page.findChild<QWidget *>(QStringLiteral("settings-bind-referrer")));
    }

    // The first load makes one fetch, so 2 means that the profile was reloaded after binding.
    // Already bound is handled like success: the same message and a reload, although success is
    // false. A blank code never reaches the session.
    void bindFlows_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("success");
        QTest::addColumn<bool>("alreadyBound");
        QTest::addColumn<QStringList>("bound");
        QTest::addColumn<int>("fetches");
        QTest::addColumn<QString>("snack");
        QTest::newRow("blank code does nothing") << "   " << true << false << QStringList{} << 1 << "";
        QTest::newRow("bound") << " AB12 " << true << false << QStringList{"AB12"} << 2 << "Referrer bound";
        QTest::newRow("already bound reloads") << "AB12" << false << true << QStringList{"AB12"} << 2 << "Referrer bound";
        QTest::newRow("failure keeps profile") << "AB12" << false << false << QStringList{"AB12"} << 1 << "bind failed";
    }
    void bindFlows()
    {
        QFETCH(QString, code);
        QFETCH(bool, success);
        QFETCH(bool, alreadyBound);
        QFETCH(QStringList, bound);
        QFETCH(int, fetches);
        QFETCH(QString, snack);
        FakeSession session;
        session.halvento = true;
        session.bindResult.success = success;
        session.bindResult.alreadyBound = alreadyBound;
        ReferralSection section(&session);
        // The first fetch must be done before binding starts, so that the counts in the table
        // begin at 1.
        QTRY_VERIFY(!section.loading());
        section.bindWith(code);
        QTRY_COMPARE(session.profileFetches, fetches);
        // Where one fetch is expected, the comparison above holds at once, so this is the wait
        // that lets the bind finish before its results are read.
        QTRY_VERIFY(!section.binding());
        QCOMPARE(session.bound, bound);
        QCOMPARE(snackText(&section), snack);
    }

    void bindDialogRefusesWhitespaceAndCapitalises()
    {
        QWidget window;
        window.resize(500, 400);
        window.show();
        // The outer optional stays empty while the dialog is open; the inner one is the dialog's
        // own result.
        std::optional<std::optional<QString>> answer;
        // The pointers are passed as parameters, not captured: a coroutine copies its parameters
        // into its frame, but the temporary lambda, with any captures, is gone after this
        // statement. The task starts at once, so the dialog can be found right below.
        auto task = [](QWidget *w, std::optional<std::optional<QString>> *out) -> QCoro::Task<void> {
            *out = co_await showBindReferralDialog(w);
        }(&window, &answer);
        auto *dialog = window.findChild<BindReferralDialog *>();
        QVERIFY(dialog);
        QTest::keyClicks(dialog->field(), QStringLiteral("ab c1"));
        QCOMPARE(dialog->field()->text(), QStringLiteral("ABC1"));
        QTest::keyClicks(dialog->field(), QString(40, u'x'));
        // ABC1 is still in the field, so of the 40 typed characters 28 fit before the limit of 32.
        QCOMPARE(dialog->field()->text().size(), 32);
        dialog->field()->clear();
        dialog->submit(); // empty: the dialog stays
        QVERIFY(!answer);
        QTest::keyClicks(dialog->field(), QStringLiteral("zz9"));
        QTest::keyClick(dialog->field(), Qt::Key_Return);
        QTRY_VERIFY(answer.has_value());
        QCOMPARE(*answer, std::optional<QString>(QStringLiteral("ZZ9")));
    }
};

QV_TEST_MAIN(TestSettingsPage)

} // namespace tst_settings_page

#include "tst_settings_page.moc"
