#pragma once

#include <QByteArray>
#include <QString>

namespace qv {

// Writes `bytes` to `path` whole or not at all (a temporary file renamed into
// place), with mode 0600, creating the folder when needed. On failure returns
// false, leaves any previous file as it was and puts the reason in `error`.
bool writePrivateFile(const QString &path, const QByteArray &bytes, QString *error = nullptr);

// The folder to keep private files in whose usual place is `usual`: `usual`
// itself when it is a folder only this user can enter (a folder itself, no
// symbolic link, this user's own, of mode 0700; made so when missing, missing
// parents as QDir::mkpath makes them), or when it is this user's own folder
// with a wider mode that nobody else could write to (narrowed to 0700 then). Anything else there is left as it is, and nothing is written into it
// or where it leads: a folder is made beside it under a name the system draws
// (`usual`-XXXXXX, 0700 in one step), and used in its place for the rest of
// the run; the log says once which folder was passed over and why. Empty, with
// the reason in `error` and in the log, when no private folder can be had.
// Safe from any thread.
QString privateFolder(const QString &usual, QString *error = nullptr);

// One name for every spelling of `path` (relative, "..", a linked folder), so
// that stores owning a file can find the one backend of that file.
QString fileIdentity(const QString &path);

} // namespace qv
