#include "platform/sent_copies.h"

#include "platform/file_handle.h"
#include "platform/private_file.h"
#include "platform/user_folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qv {

namespace {

// The path as the readers name it: absolute, without "." or "..".
QString cleanAbsolute(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// Whether `name` is the name of a folder of sent copies, whichever temporary
// folder holds it: the usual one (quorvex-<uid>-files) or one the system drew
// in its place (quorvex-<uid>-files-XXXXXX, six letters or digits).
bool isCopyFolderName(const QString &name)
{
    const QString usual = QFileInfo(sentFilesFolder()).fileName();
    if (name == usual)
        return true;
    constexpr qsizetype kDrawn = 6;
    if (name.size() != usual.size() + 1 + kDrawn || !name.startsWith(usual + QLatin1Char('-')))
        return false;
    for (const QChar c : QStringView(name).sliced(usual.size() + 1))
        if (c.unicode() > 127 || !c.isLetterOrNumber())
            return false;
    return true;
}

// Whether an account other than this user's may write into the folder `st`
// describes: writable by all (a temporary folder), by a group not the user's
// own, or owned by another account. The superuser, who may write anywhere,
// does not count, nor does the user's own group (user private groups give
// folders mode 0775).
bool othersCanWrite(const struct stat &st)
{
    return (st.st_mode & S_IWOTH) != 0 || ((st.st_mode & S_IWGRP) != 0 && st.st_gid != ::getgid())
           || (st.st_uid != ::getuid() && st.st_uid != 0);
}

} // namespace

bool isSentCopyPath(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QString clean = cleanAbsolute(path);
    if (isCopyFolderName(QFileInfo(QFileInfo(clean).path()).fileName()))
        return true;
    struct stat st {};
    return ::stat(QFile::encodeName(QFileInfo(clean).path()).constData(), &st) == 0 && othersCanWrite(st);
}

bool openLocalFile(QFile &file, const QString &path)
{
    if (path.isEmpty())
        return false;
    const QString clean = cleanAbsolute(path);
    const QFileInfo info(clean);
    if (isCopyFolderName(QFileInfo(info.path()).fileName()))
        return openOwnFile(file, path);
    // Judged and opened through one handle of the folder, so that what was
    // judged is what is read.
    const FileHandle folder(::open(QFile::encodeName(info.path()).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat st {};
    if (!folder.valid() || ::fstat(folder.fd(), &st) != 0)
        return false;
    if (othersCanWrite(st))
        return openOwnFile(file, path);
    FileHandle opened(::openat(folder.fd(), QFile::encodeName(info.fileName()).constData(),
                               O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (!opened.valid() || ::fstat(opened.fd(), &st) != 0 || S_ISDIR(st.st_mode))
        return false;
    if (file.isOpen())
        file.close();
    file.setFileName(path);
    if (!file.open(opened.fd(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return false;
    opened.release(); // the file closes it now
    return true;
}

std::optional<QByteArray> readLocalFile(const QString &path)
{
    QFile file;
    if (!openLocalFile(file, path))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

bool hasLocalFile(const QString &path)
{
    if (path.isEmpty())
        return false;
    if (!isSentCopyPath(path))
        return QFileInfo(path).isFile();
    QFile file;
    return openOwnFile(file, path);
}

} // namespace qv
