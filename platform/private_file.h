#pragma once

#include <QByteArray>
#include <QString>

namespace qv {

// Writes `bytes` to `path` whole or not at all (a temporary file renamed into
// place), with mode 0600, creating the folder when needed. On failure returns
// false, leaves any previous file as it was and puts the reason in `error`.
bool writePrivateFile(const QString &path, const QByteArray &bytes, QString *error = nullptr);

// Makes `path` a folder that only this user can enter, or finds it so: a
// missing folder is made with mode 0700 (missing parents as QDir::mkpath makes
// them); one that is there must be a folder itself (no symbolic link), this
// user's own, of mode 0700. Anything else is refused, never changed: false,
// with the reason in `error`.
bool ensurePrivateFolder(const QString &path, QString *error = nullptr);

// One name for every spelling of `path` (relative, "..", a linked folder), so
// that stores owning a file can find the one backend of that file.
QString fileIdentity(const QString &path);

} // namespace qv
