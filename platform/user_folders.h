#pragma once

#include <QString>

namespace qv {

// The profile this program runs in: the environment's QV_PROFILE when it is a
// valid name (1 to 32 letters, digits, '_' or '-'), else empty (the user's
// own). `make run` gives each profile its own configuration, data, cache and
// runtime folders; the folders below complete that.
QString profileName();

// The user's documents folder as the desktop reports it. A named profile has
// one of its own inside its data folder, so no file one profile keeps there is
// seen by another.
QString documentsFolder();

// The documents folder the desktop reports, whatever the profile.
QString desktopDocumentsFolder();

// Where copies of the files this user sends wait for their upload (chat
// pictures and files, the posters of moments' videos): <temporary
// folder>/quorvex-<uid>-files, the same on every run, so that a send that
// failed is retried from it after a restart. One folder for every profile of
// the user (the files' names carry the time they were made). Only the usual
// path: writeNewPrivateFile (private_file.h) makes it, or writes into a folder
// drawn in its place; a copy is read back through openLocalFile (sent_copies.h).
QString sentFilesFolder();

} // namespace qv
