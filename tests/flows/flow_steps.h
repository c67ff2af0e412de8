#pragma once

// Steps several flows share, made only of the driver's actions: signing in by
// e-mail code, opening a rail page, becoming friends.

#include "flows/flow_driver.h"

#include <QString>

#include <initializer_list>

namespace qv::flows {

class FlowServer;
class FlowWorld;

// The text of a string-table key in the program's current language.
QString ui(const char *key);
// The same for a key of the wallet screens' table.
QString walletUi(const char *key);

// On the login page: the e-mail mode, the address, "send code", the code
// the development server accepts, "log in"; done when the home shell shows.
FlowStep signInByEmail(Person &person, const QString &email, const QString &code = QStringLiteral("123456"));

// A page of the rail by its label ("nav.chats", "nav.contacts", ...).
FlowStep openRail(Person &person, const char *labelKey);

// `asker` finds `answerer` by e-mail on the contacts page and sends a
// request; `answerer` accepts it from the contacts page's new friends.
FlowStep becomeFriends(Person &asker, Person &answerer, const QString &answererEmail, const QString &askerName);

// Two users of a started world, each signed in by e-mail (label@domain): the
// first in this program's windows, the second in a second program. With
// `friends` the first asks, the second accepts (the first's name is its
// label), and the step ends once the server holds the friendship.
struct TwoPeople
{
    struct Options
    {
        QString first = QStringLiteral("ann");
        QString second = QStringLiteral("ben");
        QString domain = QStringLiteral("flows.test");
        bool friends = true;
    };
    Person *first = nullptr;
    Person *second = nullptr;
    QString firstUid;
    QString secondUid;
};
FlowStep signInTwoPeople(FlowWorld &world, TwoPeople &people, const TwoPeople::Options &options = {});

// In the open-file dialog that just opened: the path typed into its name
// field, the completion list closed, Return.
FlowStep chooseFile(Person &person, const QString &path);
// Several files of one folder: the folder typed and entered first, then the
// names in quotes, as a person picks them in the dialog's list.
FlowStep chooseFiles(Person &person, const QString &folder, const QStringList &names);

// The entry `entry` of the menu a right click on the target opens. The
// step waits for the menu a person sees; a click that opened none (the list
// moved under the pointer as a picture above it finished loading) is made
// again, as a person does.
FlowStep chooseFromMenu(Person &person, const Target &target, const QString &entry);

// The contacts page, the friend's row, "send message": the chat page shows.
FlowStep openChatFromContacts(Person &person, const QString &friendName);

// The chat with the friend on screen, as a person gets back to it: left as
// it is when its header names the friend and its composer shows, else its row
// of the chats page, else (with `orFromContacts`) the contacts page
// (openChatFromContacts). Without a row and without `orFromContacts`, the
// step ends on the chats page.
FlowStep showChatWith(Person &person, const QString &friendName, bool orFromContacts = true);

// The contacts page, the friend's row, the remark field of the friend's
// pane: the remark typed over the old one and saved.
FlowStep setRemark(Person &person, const QString &friendName, const QString &remark);

// Whether the named switch or button shows as on.
bool isChecked(Person &person, const QString &name);
// How light the named widget looks (0 black .. 1 white); -1 when not on screen.
double luminance(Person &person, const QString &name);

// --- the wallet (the Assets tab of the main window) ---

// The development server's local chain and the phrase of its funded accounts.
inline const QString kLocalChainId = QStringLiteral("31337");
inline const QString kAnvilPhrase = QStringLiteral("test test test test test test test test test test test junk");

// The Assets tab; done when its onboarding (no wallet yet) or its dashboard shows.
FlowStep openWallet(Person &person);

// From the onboarding: the terms ticked, "Create Wallet", the local chain, the
// guide, the three statements, the phrase revealed and copied, the quiz
// answered from it, the first wallet password set; done on the dashboard.
// `phrase` gets the words as copied.
FlowStep createFirstWallet(Person &person, const QString &password, QStringList *phrase = nullptr);

// A recovery phrase imported on the local chain under `name`: from the
// onboarding while no wallet exists (the password is then set), else from the
// dashboard's "add wallet" (the password is asked). Done on the dashboard.
FlowStep importPhraseWallet(Person &person, const QString &phrase, const QString &name, const QString &password);

// Answers the wallet's password prompt, whichever shows: a new password (typed
// twice) or the password asked for.
FlowStep answerWalletPassword(Person &person, const QString &password);

// In a test's cleanup(): after a failed case, each person's windows as PNG
// files in the folder QV_FLOW_SHOTS names (when set), named after the case.
void shootFailedCase(std::initializer_list<Person *> people);

// Fails with the step's message; for steps checked inside helpers.
#define QV_STEP(step)                                                                                        \
    do {                                                                                                     \
        ::qv::flows::FlowStep qvStep_ = (step);                                                              \
        if (!qvStep_.ok)                                                                                     \
            return qvStep_;                                                                                  \
    } while (false)

} // namespace qv::flows
