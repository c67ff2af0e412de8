/*
 * Scripted user journeys for the flow tests: signing in, making friends, picking files, opening
 * chats and setting up wallets, each built from clicks, typing and waits on a Person. A flow
 * reports its outcome as a FlowStep and usually ends by waiting for the screen that proves it
 * worked, so flows can be chained: signInTwoPeople runs signInByEmail twice and then
 * becomeFriends, and the wallet flows share onboardingOnLocalChain and answerWalletPassword.
 * Typing goes to whatever holds the keyboard focus, so the order of click, select and type matters
 * throughout. The same flow works for a local or a remote person, because it touches windows only
 * through Person.
 */
#include "flows/flow_steps.h"
#include "flows/flow_world.h"

#include "app/core/l10n/app_strings.h"
#include "app/wallet/pages/widgets/wallet_text.h"

#include <QRegularExpression>
#include <QTest>

namespace qv::flows {

// Flows look for visible text through the program's own string table, so a click by text matches
// what the running program shows rather than a wording fixed in the test. The key must be Latin-1.
QString ui(const char *key)
{
    return AppStrings::s(QString::fromLatin1(key));
}

// The wallet pages take their texts from a separate lookup, so a wallet key goes through here and
// not through ui().
QString walletUi(const char *key)
{
    return qv::wallet::wt(QString::fromLatin1(key));
}

// Starts from the login page and succeeds only once the home shell is on screen.
FlowStep signInByEmail(Person &person, const QString &email, const QString &code)
{
    // The 30000 is passed unscaled because Person's actions apply patience() themselves; wrapping
    // it here would multiply it twice.
    QV_STEP(person.waitForName(QStringLiteral("login-page"), 30000));
    // The page may open on its QR code: the link below it switches to e-mail.
    if (!person.sees(Target::byName(QStringLiteral("login-email"))))
        QV_STEP(person.clickByName(QStringLiteral("login-mode-link")));
    QV_STEP(person.clickByName(QStringLiteral("login-email")));
    // There is no target to name here: the text lands in the e-mail field only because the click
    // just before gave it the focus.
    QV_STEP(person.typeText(email));
    QV_STEP(person.clickByName(QStringLiteral("login-send-code")));
    QV_STEP(person.clickByName(QStringLiteral("login-code")));
    QV_STEP(person.typeText(code));
    QV_STEP(person.clickByName(QStringLiteral("login-submit")));
    return person.waitForName(QStringLiteral("home-shell"), 30000);
}

// Takes a string key such as "nav.contacts", not the shown text. The search is limited to the
// rail, so the same word elsewhere in the window is not clicked.
FlowStep openRail(Person &person, const char *labelKey)
{
    return person.clickByText(ui(labelKey), QStringLiteral("shell-rail"));
}

// Needs both people signed in. askerName must be the whole text the answerer sees for the asker,
// since text targets match whole texts by default.
FlowStep becomeFriends(Person &asker, Person &answerer, const QString &answererEmail, const QString &askerName)
{
    QV_STEP(openRail(asker, "nav.contacts"));
    QV_STEP(asker.clickByName(QStringLiteral("contacts-add")));
    QV_STEP(asker.clickByName(QStringLiteral("add-friend-search")));
    QV_STEP(asker.typeText(answererEmail));
    QV_STEP(asker.clickByName(QStringLiteral("add-friend-search-button")));
    QV_STEP(asker.clickByName(QStringLiteral("add-friend-send")));
    // The answerer finds the request under "new friends" and accepts it.
    QV_STEP(openRail(answerer, "nav.contacts"));
    // The request may still be on its way from the other person; the click's own wait covers that
    // delay.
    QV_STEP(answerer.clickByText(askerName, QStringLiteral("contacts-list")));
    QV_STEP(answerer.clickByName(QStringLiteral("friend-request-accept")));
    // The accept button going away shows that the answer was taken, so the dialog is closed only
    // after that.
    QV_STEP(answerer.waitGone(Target::byName(QStringLiteral("friend-request-accept"))));
    QV_STEP(answerer.clickByName(QStringLiteral("dialog-frame-close")));
    return answerer.waitGone(Target::byName(QStringLiteral("friend-requests-panel")));
}

// Fills `people` step by step: the persons first, then their uids, so after a failure it may be
// only partly filled.
FlowStep signInTwoPeople(FlowWorld &world, TwoPeople &people, const TwoPeople::Options &options)
{
    const auto email = [&](const QString &label) { return label + QLatin1Char('@') + options.domain; };
    // The first person uses this process's windows, the second a program of their own. Only
    // pointers to what `world` hands out are kept; nothing here takes ownership.
    people.first = &world.local(options.first);
    people.second = &world.remote(options.second);
    QV_STEP(signInByEmail(*people.first, email(options.first)));
    QV_STEP(signInByEmail(*people.second, email(options.second)));
    // The uids can be asked for only after both sign-ins. An empty one means the server has no
    // user for that address, and the check below stops the flow.
    people.firstUid = world.server().uidOfEmail(email(options.first));
    people.secondUid = world.server().uidOfEmail(email(options.second));
    if (people.firstUid.isEmpty() || people.secondUid.isEmpty())
        return FlowStep::failure(QStringLiteral("the server holds no user of %1 or %2")
                                     .arg(email(options.first), email(options.second)));
    if (!options.friends)
        return {};
    // The first person's label is passed as the name to look for, so the program must show that
    // user under exactly this label.
    QV_STEP(becomeFriends(*people.first, *people.second, email(options.second), options.first));
    // becomeFriends ends on what the answerer's screen shows; this waits until the server holds
    // the friendship too, so callers can rely on both. qWaitFor knows nothing of patience(), hence
    // the explicit scaling: 15000 ms becomes 60000 with the default factor of 4.
    if (!QTest::qWaitFor([&] { return world.server().areFriends(people.firstUid, people.secondUid); }, patience(kWaitMs)))
        return FlowStep::failure(
            QStringLiteral("the server never held %1 and %2 as friends").arg(options.first, options.second));
    return {};
}

// Works on Qt's own file dialog, whose name field is called "fileNameEdit"; that dialog must be
// open or about to open.
FlowStep chooseFile(Person &person, const QString &path)
{
    QV_STEP(person.waitForName(QStringLiteral("fileNameEdit")));
    QV_STEP(person.clickByName(QStringLiteral("fileNameEdit")));
    // Selects whatever name the dialog already filled in, so that typing replaces it instead of
    // adding to it.
    QV_STEP(person.pressKey(QStringLiteral("Ctrl+A")));
    QV_STEP(person.typeText(path));
    // An open completion list would take the Return meant for the dialog. With no popup open this
    // does nothing, so the Escape cannot close the dialog itself.
    QV_STEP(person.closePopup());
    QV_STEP(person.pressKey(QStringLiteral("Return")));
    return person.waitGone(Target::byName(QStringLiteral("fileNameEdit")));
}

// Picks several files in two rounds of the same field: Return on a folder enters it and leaves the
// dialog open, Return on the names accepts them.
FlowStep chooseFiles(Person &person, const QString &folder, const QStringList &names)
{
    QV_STEP(person.waitForName(QStringLiteral("fileNameEdit")));
    QV_STEP(person.clickByName(QStringLiteral("fileNameEdit")));
    QV_STEP(person.pressKey(QStringLiteral("Ctrl+A")));
    QV_STEP(person.typeText(folder));
    QV_STEP(person.closePopup());
    QV_STEP(person.pressKey(QStringLiteral("Return")));
    QStringList quoted;
    for (const QString &name : names)
        quoted << QLatin1Char('"') + name + QLatin1Char('"');
    // The second round needs the focus back in the field and the folder text selected for
    // replacement.
    QV_STEP(person.clickByName(QStringLiteral("fileNameEdit")));
    QV_STEP(person.pressKey(QStringLiteral("Ctrl+A")));
    // Qt's dialog reads several names as quoted strings, so a.png and b.png are typed as "a.png"
    // "b.png". A name must not itself contain a double quote.
    QV_STEP(person.typeText(quoted.join(QLatin1Char(' '))));
    QV_STEP(person.closePopup());
    QV_STEP(person.pressKey(QStringLiteral("Return")));
    return person.waitGone(Target::byName(QStringLiteral("fileNameEdit")));
}

FlowStep chooseFromMenu(Person &person, const Target &target, const QString &entry)
{
    const QString menu = QStringLiteral("app-popup-menu");
    // Up to three right clicks, each with a shorter wait than usual, so one press that opens no
    // menu does not fail the flow. Once the menu shows, the result of clicking the entry is final
    // and is not retried.
    for (int attempt = 0; attempt < 3; ++attempt) {
        QV_STEP(person.rightClick(target));
        if (person.waitForName(menu, 5000).ok)
            return person.clickByText(entry, menu);
    }
    return FlowStep::failure(person.label() + QStringLiteral(": no menu opened on ") + target.describe());
}

// The friend must already be in the contacts list; the chat counts as open when its composer is on
// screen.
FlowStep openChatFromContacts(Person &person, const QString &friendName)
{
    QV_STEP(openRail(person, "nav.contacts"));
    QV_STEP(person.clickByText(friendName, QStringLiteral("contacts-list")));
    QV_STEP(person.clickByName(QStringLiteral("friend-profile-message")));
    return person.waitForName(QStringLiteral("chat-composer-field"));
}

// Tries the cheapest way first: the chat already shown, then its row in the chats list, then the
// contacts if orFromContacts is set.
FlowStep showChatWith(Person &person, const QString &friendName, bool orFromContacts)
{
    const Target composer = Target::byName(QStringLiteral("chat-composer-field"));
    // Both are required: the header says whose chat it is, the composer that it can be written in.
    if (person.sees(Target::byText(friendName, QStringLiteral("chat-header"))) && person.sees(composer))
        return {};
    QV_STEP(openRail(person, "nav.chats"));
    // sees() looks once and does not wait, so a row that is not on screen at this moment counts as
    // absent.
    if (person.sees(Target::byText(friendName, QStringLiteral("chatsList")))) {
        QV_STEP(person.clickByText(friendName, QStringLiteral("chatsList")));
        QV_STEP(person.waitForVisible(Target::byText(friendName, QStringLiteral("chat-header"))));
        return person.waitForVisible(composer);
    }
    // Without orFromContacts a missing row still returns success, with the chats tab open and no
    // chat chosen here; a caller that needs the chat must check for it.
    return orFromContacts ? openChatFromContacts(person, friendName) : FlowStep{};
}

FlowStep openWallet(Person &person)
{
    QV_STEP(openRail(person, "nav.assets"));
    // Which of the two screens appears depends on whether the person has a wallet, so either one
    // ends the wait. No single Person wait covers two targets, hence the polling.
    const bool shown = QTest::qWaitFor(
        [&] {
            return person.sees(Target::byName(QStringLiteral("desktop-wallet-onboarding")))
                   || person.sees(Target::byName(QStringLiteral("desktop-assets-dashboard")));
        },
        patience(30000));
    return shown ? FlowStep{} : FlowStep::failure(person.label() + QStringLiteral(": the Assets tab showed neither its onboarding nor its dashboard"));
}

// Handles both forms of the question: the page that sets a first password, and the dialog that
// asks for an existing one.
FlowStep answerWalletPassword(Person &person, const QString &password)
{
    const bool asked = QTest::qWaitFor(
        [&] {
            return person.sees(Target::byName(QStringLiteral("set-wallet-password-page")))
                   || person.sees(Target::byName(QStringLiteral("input-password-dialog")));
        },
        patience(kWaitMs));
    if (!asked)
        return FlowStep::failure(person.label() + QStringLiteral(": no wallet password was asked for"));
    if (person.sees(Target::byName(QStringLiteral("set-wallet-password-page")))) {
        QV_STEP(person.clickByName(QStringLiteral("wallet-password")));
        // Too short so far: the sheet says why Confirm stays off.
        QV_STEP(person.typeText(password.left(3)));
        // Reads the error line under the field afresh at each call, so the two waits below can
        // poll it.
        const auto fieldError = [&person] {
            return person.stateOf(QStringLiteral("wallet-password")).value(QStringLiteral("error")).toString();
        };
        if (!QTest::qWaitFor([&] { return !fieldError().isEmpty(); }, patience(kWaitMs)))
            return FlowStep::failure(person.label() + QStringLiteral(": no error under a too short wallet password"));
        // The focus is still in the field, so the rest is added to the first three characters:
        // "secret1" is typed as "sec" and then "ret1".
        QV_STEP(person.typeText(password.mid(3)));
        // The error is expected to clear only from six characters on; for a shorter password this
        // wait is skipped, as it would run to its bound.
        if (password.size() >= 6 && !QTest::qWaitFor([&] { return fieldError().isEmpty(); }, patience(kWaitMs)))
            return FlowStep::failure(person.label() + QStringLiteral(": the too-short error stayed under the wallet password"));
        QV_STEP(person.clickByName(QStringLiteral("wallet-password-confirm")));
        QV_STEP(person.typeText(password));
        // The backup guide has a button of the same name, so the search is limited to this page.
        QV_STEP(person.clickByName(QStringLiteral("wallet-next-button"), QStringLiteral("set-wallet-password-page")));
        return person.waitGone(Target::byName(QStringLiteral("set-wallet-password-page")));
    }
    QV_STEP(person.clickByName(QStringLiteral("input-password-field")));
    QV_STEP(person.typeText(password));
    QV_STEP(person.clickByName(QStringLiteral("input-password-confirm")));
    return person.waitGone(Target::byName(QStringLiteral("input-password-dialog")), 30000);
}

namespace {

// The onboarding's terms ticked, then the card of `way` ("create", "import")
// and the local chain in the network dialog.
FlowStep onboardingOnLocalChain(Person &person, const QString &way)
{
    QV_STEP(person.waitForName(QStringLiteral("desktop-wallet-onboarding")));
    QV_STEP(person.clickByName(QStringLiteral("onboarding-terms-box")));
    QV_STEP(person.clickByName(QStringLiteral("onboarding-") + way));
    QV_STEP(person.waitForName(QStringLiteral("select-wallet-network")));
    return person.clickByName(QStringLiteral("network-row-") + kLocalChainId);
}

// Each question of the quiz shows a word's number and three words: the one
// of that number in `phrase` is chosen.
FlowStep answerQuiz(Person &person, const QStringList &phrase)
{
    // The numbers are collected in reading order, and the q-th one is taken as the question of the
    // options named quiz-q-0 to quiz-q-2. Texts that are not plain integers are ignored.
    QV_STEP(person.waitForName(QStringLiteral("confirm-mnemonic")));
    QList<int> numbers;
    for (const QString &text : person.readTexts(QStringLiteral("confirm-mnemonic"))) {
        bool isNumber = false;
        const int n = text.trimmed().toInt(&isNumber);
        if (isNumber)
            numbers << n;
    }
    if (numbers.size() != 3)
        return FlowStep::failure(QStringLiteral("the quiz asks for %1 words, not 3").arg(numbers.size()));
    for (int q = 0; q < numbers.size(); ++q) {
        // Guards the at() below, which must not be given an index outside the phrase.
        if (numbers[q] < 1 || numbers[q] > phrase.size())
            return FlowStep::failure(QStringLiteral("the quiz asks for word %1").arg(numbers[q]));
        // The quiz counts words from 1 and the list from 0: word 5 is phrase.at(4).
        const QString wanted = phrase.at(numbers[q] - 1);
        bool found = false;
        for (int o = 0; o < 3 && !found; ++o) {
            const QString option = QStringLiteral("quiz-%1-%2").arg(q).arg(o);
            // The list's contains() compares whole strings, so "act" is not found in an option
            // showing "actor".
            if (person.readTexts(option).contains(wanted)) {
                QV_STEP(person.clickByName(option));
                found = true;
            }
        }
        if (!found)
            return FlowStep::failure(QStringLiteral("the quiz does not offer \"%1\" for word %2").arg(wanted).arg(numbers[q]));
    }
    return person.clickByName(QStringLiteral("quiz-confirm"));
}

} // namespace

// Expects the Assets tab to be on its way to the onboarding already, for instance after
// openWallet; it does not open the tab itself. `phrase` may be null.
FlowStep createFirstWallet(Person &person, const QString &password, QStringList *phrase)
{
    QV_STEP(onboardingOnLocalChain(person, QStringLiteral("create")));
    QV_STEP(person.clickByName(QStringLiteral("create-guide-understood")));
    for (int i = 1; i <= 3; ++i)
        QV_STEP(person.clickByName(QStringLiteral("backup-check-%1").arg(i)));
    QV_STEP(person.clickByName(QStringLiteral("wallet-next-button"), QStringLiteral("backup-mnemonic-guide")));
    QV_STEP(person.clickByName(QStringLiteral("phrase-card")));
    QV_STEP(person.clickByName(QStringLiteral("copy-mnemonic")));
    // The words come from the clipboard, as a paste would give them; extra spaces add no empty
    // words.
    const QStringList words = person.clipboard().split(u' ', Qt::SkipEmptyParts);
    if (words.size() != 12)
        return FlowStep::failure(QStringLiteral("the copied phrase has %1 words").arg(words.size()));
    // Handed out before the quiz, so the caller has the words even when a later step fails.
    if (phrase)
        *phrase = words;
    QV_STEP(person.clickByName(QStringLiteral("backup-verify")));
    QV_STEP(answerQuiz(person, words));
    QV_STEP(answerWalletPassword(person, password));
    QV_STEP(person.click(Target::byName(QStringLiteral("backup-complete")), 30000));
    return person.waitForName(QStringLiteral("desktop-assets-dashboard"), 30000);
}

// Works with or without an existing wallet: openWallet waits for either screen, and the branch
// below picks the matching way to the import page.
FlowStep importPhraseWallet(Person &person, const QString &phrase, const QString &name, const QString &password)
{
    QV_STEP(openWallet(person));
    if (person.sees(Target::byName(QStringLiteral("desktop-wallet-onboarding")))) {
        QV_STEP(onboardingOnLocalChain(person, QStringLiteral("import")));
    } else {
        QV_STEP(person.clickByName(QStringLiteral("dashboard-add-wallet")));
        QV_STEP(person.clickByName(QStringLiteral("add-import")));
        QV_STEP(person.clickByName(QStringLiteral("add-confirm")));
    }
    QV_STEP(person.clickByName(QStringLiteral("import-mnemonic-entry")));
    QV_STEP(person.clickByName(QStringLiteral("import-phrase")));
    QV_STEP(person.typeText(phrase));
    QV_STEP(person.clickByName(QStringLiteral("import-name")));
    // Replaces any name the field already holds, so the wallet gets exactly `name`.
    QV_STEP(person.pressKey(QStringLiteral("Ctrl+A")));
    QV_STEP(person.typeText(name));
    QV_STEP(person.clickByName(QStringLiteral("import-wallet-button")));
    QV_STEP(answerWalletPassword(person, password));
    QV_STEP(person.waitGone(Target::byName(QStringLiteral("mnemonic-import")), 30000));
    return person.waitForName(QStringLiteral("desktop-assets-dashboard"), 30000);
}

// friendName is the name the contacts list shows now, matched as a whole. The old remark is
// selected first, so the new one replaces it.
FlowStep setRemark(Person &person, const QString &friendName, const QString &remark)
{
    QV_STEP(openRail(person, "nav.contacts"));
    QV_STEP(person.clickByText(friendName, QStringLiteral("contacts-list")));
    QV_STEP(person.clickByName(QStringLiteral("friend-profile-remark")));
    QV_STEP(person.clickByName(QStringLiteral("remark-name")));
    QV_STEP(person.pressKey(QStringLiteral("Ctrl+A")));
    QV_STEP(person.typeText(remark));
    QV_STEP(person.clickByName(QStringLiteral("remark-save")));
    return person.waitGone(Target::byName(QStringLiteral("friend-remark-dialog")));
}

// False also when the widget is not on screen, because stateOf() is then empty; wait for the
// widget first when "off" is what is being tested.
bool isChecked(Person &person, const QString &name)
{
    return person.stateOf(name).value(QStringLiteral("checked")).toBool();
}

double luminance(Person &person, const QString &name)
{
    const QJsonObject state = person.stateOf(name);
    // -1 lies outside the 0..1 range, so a widget that is not on screen cannot be mistaken for a
    // black one.
    return state.isEmpty() ? -1 : state.value(QStringLiteral("luminance")).toDouble();
}

// Must run while the failed test is still the current one, as in a cleanup() slot. Does nothing
// unless QV_FLOW_SHOTS names a folder and the test has failed.
void shootFailedCase(std::initializer_list<Person *> people)
{
    const QString dir = qEnvironmentVariable("QV_FLOW_SHOTS");
    if (dir.isEmpty() || !QTest::currentTestFailed())
        return;
    QString stem = QString::fromLatin1(QTest::currentTestFunction());
    // Data rows get their own files. Runs of other characters become one underscore so the tag
    // fits a file name: "two people / emoji" gives "two_people_emoji".
    if (const char *row = QTest::currentDataTag())
        stem += QLatin1Char('-') + QString::fromLatin1(row).replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("_"));
    // Null entries are allowed, for a person who was not started before the case failed. The label
    // ends the stem, which keeps the people's pictures apart.
    for (Person *person : people)
        if (person)
            person->screenshot(dir, stem + QLatin1Char('-') + person->label());
}

} // namespace qv::flows
