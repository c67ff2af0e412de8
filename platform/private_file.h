#pragma once

#include <QByteArray>
#include <QString>

namespace qv {

// Writes `bytes` to `path` whole or not at all (a temporary file renamed into
// place), with mode 0600, creating the folder when needed. On failure returns
// false, leaves any previous file as it was and puts the reason in `error`.
bool writePrivateFile(const QString &path, const QByteArray &bytes, QString *error = nullptr);

// One name for every spelling of `path` (relative, "..", a linked folder), so
// that stores owning a file can find the one backend of that file.
QString fileIdentity(const QString &path);

} // namespace qv
