#pragma once

#include "app/wallet/services/data/wallet_db_open.h"

namespace qv::wallet {

// A database open that made a new key for a database that was there, or moved
// an unreadable database aside, is reported as a failure: the wallet now open
// is not the one the user had, and a command run on it would say so silently.
inline Status reportRecovery(const WalletDbOpenNotes &notes)
{
    if (!notes.newKey && notes.movedAside.isEmpty())
        return {};
    QString text;
    if (notes.newKey)
        text = QStringLiteral("the secret store held no key for the wallet database, so a new key was made; ");
    if (!notes.movedAside.isEmpty())
        text += QStringLiteral("the database could not be opened and was moved aside to \"%1\"; a new, empty one "
                               "was created in its place")
                    .arg(notes.movedAside);
    else
        text += QStringLiteral("the database is unchanged");
    return fail(text + QStringLiteral(" (nothing else was done)"));
}

} // namespace qv::wallet
