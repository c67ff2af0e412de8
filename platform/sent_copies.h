#pragma once

// Reading back the local files the client's own records name: the copies of
// what this user sent (staged in the temporary folder, see sentFilesFolder),
// pictures kept in the profile, downloads. A copy in the temporary folder is
// read only while it is still this user's own: that folder can go (emptied at
// boot, by an age cleaner) and any account may make one of the same name.

#include <QByteArray>
#include <QString>

#include <optional>

class QFile;

namespace qv {

// Whether `path` lies where copies of sent files are kept: directly in
// sentFilesFolder(), in a folder drawn beside it in its place
// (quorvex-<uid>-files-XXXXXX), or directly in the temporary folder (where
// older builds put them).
bool isSentCopyPath(const QString &path);

// Opens a local file the client named for reading into `file`: a sent copy
// (isSentCopyPath) only while it is this user's own (openOwnFile, private_file.h),
// else it counts as gone; any other path as it stands. False when it cannot
// be opened.
bool openLocalFile(QFile &file, const QString &path);

// The whole file as openLocalFile opens it; none when it cannot be read.
std::optional<QByteArray> readLocalFile(const QString &path);

// Whether openLocalFile would open a regular file at `path` now (a sent copy
// is opened to tell; any other path is only looked at).
bool hasLocalFile(const QString &path);

} // namespace qv
