#pragma once

// Steps several flows share, made only of the driver's actions: signing in by
// e-mail code, opening a rail page, becoming friends.

#include "flows/flow_driver.h"

#include <QString>

namespace qv::flows {

class FlowServer;

// The text of a string-table key in the program's current language.
QString ui(const char *key);

// On the login page: the e-mail mode, the address, "send code", the code
// the development server accepts, "log in"; done when the home shell shows.
FlowStep signInByEmail(Person &person, const QString &email, const QString &code = QStringLiteral("123456"));

// A page of the rail by its label ("nav.chats", "nav.contacts", ...).
FlowStep openRail(Person &person, const char *labelKey);

// `asker` finds `answerer` by e-mail on the contacts page and sends a
// request; `answerer` accepts it from the contacts page's new friends.
FlowStep becomeFriends(Person &asker, Person &answerer, const QString &answererEmail, const QString &askerName);

// In the open-file dialog that just opened: the path typed into its name
// field, the completion list closed, Return.
FlowStep chooseFile(Person &person, const QString &path);

// The contacts page, the friend's row, "send message": the chat page shows.
FlowStep openChatFromContacts(Person &person, const QString &friendName);

// Whether the named switch or button shows as on.
bool isChecked(Person &person, const QString &name);
// How light the named widget looks (0 black .. 1 white); -1 when not on screen.
double luminance(Person &person, const QString &name);

// Fails with the step's message; for steps checked inside helpers.
#define QV_STEP(step)                                                                                        \
    do {                                                                                                     \
        ::qv::flows::FlowStep qvStep_ = (step);                                                              \
        if (!qvStep_.ok)                                                                                     \
            return qvStep_;                                                                                  \
    } while (false)

} // namespace qv::flows
