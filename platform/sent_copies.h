#pragma once

// Reading back the local files the client's own records name: the copies of
// what this user sent (staged in the temporary folder, see sentFilesFolder),
// pictures kept in the profile, downloads. A copy in the temporary folder is
// read only while it is still this user's own: that folder can go (emptied at
// boot, by an age cleaner) and any account may make one of the same name. The
// temporary folder of the run that staged a copy need not be this run's (TMPDIR
// set or not), so a copy is told by where it lies, not by this run's folder.

#include <QByteArray>
#include <QString>

#include <optional>

class QFile;

namespace qv {

// Whether `path` lies where copies of sent files are kept, in whichever
// temporary folder: directly in a folder named as sentFilesFolder() is
// (quorvex-<uid>-files) or as one drawn in its place
// (quorvex-<uid>-files-XXXXXX), or directly in a folder another account may
// write into (where older builds put them, the temporary folder itself).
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
