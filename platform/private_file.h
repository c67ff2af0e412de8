#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class QFile;

namespace qv {

// Writes `bytes` to `path` whole or not at all (a temporary file renamed into
// place), with mode 0600, creating the folder when needed. On failure returns
// false, leaves any previous file as it was and puts the reason in `error`.
bool writePrivateFile(const QString &path, const QByteArray &bytes, QString *error = nullptr);

// Writes `bytes` as the new file `fileName` (a plain name, no folder) into the
// folder kept private for files whose usual place is `usual`, and answers its
// whole path. That folder is `usual` itself when it is a folder only this user
// can enter (a folder itself, no symbolic link, this user's own, of mode 0700;
// made so when missing, missing parents as QDir::mkpath makes them). Anything
// else there is left as it is and nothing is written into it or where it
// leads, also this user's own folder of a wider mode (a handle another account
// opened on it earlier lists it whatever its mode becomes): a folder is made
// beside it under a name the system draws (`usual`-XXXXXX, 0700 in one step)
// and used in its place for the rest of the run; the log says once which
// folder was passed over and why. The file is made through a handle of the
// folder opened and checked just before (mode 0600, never over an entry
// already there: a name taken gets "-1", "-2", ... before its extension;
// never through a link), and removed again when the folder's
// name no longer leads to that folder once it is written. Empty, with the
// reason in `error` and in the log, when no private folder can be had or the
// file cannot be written. Safe from any thread.
QString writeNewPrivateFile(const QString &usual, const QString &fileName, const QByteArray &bytes,
                            QString *error = nullptr);

// Opens `path` for reading into `file` only while it is this user's own where
// it lies: its folder is a folder of this user's (no symbolic link) that no
// other account can write into, and the file is a regular file of this user's
// (no symbolic link). The checks are made on the opened handles of the folder
// and the file. False otherwise, or when it cannot be opened.
bool openOwnFile(QFile &file, const QString &path);

// One name for every spelling of `path` (relative, "..", a linked folder), so
// that stores owning a file can find the one backend of that file.
QString fileIdentity(const QString &path);

// --- for tests ---------------------------------------------------------------------
// Forgets the folders drawn in place of usual ones, as a new run starts.
void forgetDrawnFoldersForTests();
// Called with a folder's path once it was found private, before a file is
// written into it by writeNewPrivateFile; empty: nothing is called.
void setBeforePrivateWriteForTests(std::function<void(const QString &folder)> hook);

} // namespace qv
