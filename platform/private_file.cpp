#include "platform/private_file.h"

#include "platform/file_handle.h"
#include "platform/log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSaveFile>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qv {

namespace {

constexpr QStringView kTag = u"[Files] ";

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// A folder only this user can enter, held open: the files go in through the
// handle, so a link or another folder put at its name meanwhile gets nothing.
struct HeldFolder
{
    QString path;
    FileHandle handle;
};

// What stands at a folder's path, judged on a handle opened without following
// a link: held when it is a folder only this user can enter, else why not.
struct FolderCheck
{
    FileHandle handle; // valid when private
    QString why;   // empty when private
};

QString describeUnopened(const QByteArray &native)
{
    const QString opening = systemError();
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0)
        return opening;
    if (S_ISLNK(st.st_mode))
        return QStringLiteral("a symbolic link, not a folder");
    if (!S_ISDIR(st.st_mode))
        return QStringLiteral("not a folder");
    if (st.st_uid != ::getuid())
        return QStringLiteral("belongs to another user");
    return opening;
}

// Makes the folder when missing (0700 from the start: there is no moment at
// which it is open to others) and judges what stands there without changing it.
FolderCheck checkFolder(const QString &path)
{
    const auto refused = [](const QString &why) { return FolderCheck{FileHandle(), why}; };
    const QString parent = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(parent))
        return refused(QStringLiteral("cannot make ") + parent);
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return refused(systemError());
    FileHandle folder(::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (!folder.valid())
        return refused(describeUnopened(native));
    struct stat st {};
    if (::fstat(folder.fd(), &st) != 0)
        return refused(systemError());
    if (!S_ISDIR(st.st_mode))
        return refused(QStringLiteral("not a folder"));
    if (st.st_uid != ::getuid())
        return refused(QStringLiteral("belongs to another user"));
    if ((st.st_mode & 0777) != 0700) {
        // Narrowing it would not help: a handle another account opened on it
        // while it was wider still lists it. Only its owner may remove it.
        const bool own = (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
        return refused(QStringLiteral("mode %1, not 0700%2")
                           .arg(st.st_mode & 0777, 4, 8, QLatin1Char('0'))
                           .arg(own ? QStringLiteral(" (this user's own folder: it may be removed)") : QString()));
    }
    return {std::move(folder), {}};
}

// The folders drawn this run in place of a usual one that could not be used.
QMutex standInsMutex;
QHash<QString, QString> standIns;

std::function<void(const QString &)> beforeWriteHook;

// The folder for files whose usual place is `usual`, held open (see
// writeNewPrivateFile); none, with the reason in `error` and in the log, when
// no private folder can be had.
HeldFolder holdPrivateFolder(const QString &usual, QString *error)
{
    QMutexLocker lock(&standInsMutex);
    QString passedOver;
    if (const auto drawn = standIns.constFind(usual); drawn != standIns.cend()) {
        FolderCheck check = checkFolder(*drawn);
        if (check.handle.valid())
            return {*drawn, std::move(check.handle)};
        passedOver = *drawn + QStringLiteral(": no longer a private folder of this user");
    } else {
        FolderCheck check = checkFolder(usual);
        if (check.handle.valid())
            return {usual, std::move(check.handle)};
        passedOver = usual + QStringLiteral(": ") + check.why;
    }
    const auto none = [error](const QString &why) {
        log::warning(log::platform(), kTag, why);
        if (error)
            *error = why;
        return HeldFolder{};
    };
    // A name nobody can take first: drawn by the system and made 0700 in one step.
    QByteArray name = QFile::encodeName(usual + QStringLiteral("-XXXXXX"));
    if (!::mkdtemp(name.data()))
        return none(QStringLiteral("no private folder for the files: %1; and none could be made beside it: %2")
                        .arg(passedOver, systemError()));
    const QString drawn = QFile::decodeName(name);
    FolderCheck check = checkFolder(drawn);
    if (!check.handle.valid())
        return none(QStringLiteral("no private folder for the files: %1; and the one made beside it, %2: %3")
                        .arg(passedOver, drawn, check.why));
    standIns.insert(usual, drawn);
    log::warning(log::platform(), kTag,
                 QStringLiteral("passed over %1; the files go to %2 for the rest of this run").arg(passedOver, drawn));
    return {drawn, std::move(check.handle)};
}

bool isPlainName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
           && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

constexpr int kMaxNumbered = 100;

// "name-n.ext" for "name.ext", "name-n" for a name without an extension.
QString numberedName(const QString &fileName, int n)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString number = QStringLiteral("-%1").arg(n);
    return dot > 0 ? fileName.left(dot) + number + fileName.mid(dot) : fileName + number;
}

bool writeAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

} // namespace

bool writePrivateFile(const QString &path, const QByteArray &bytes, QString *error)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        if (file.write(bytes) == bytes.size() && file.commit())
            return true;
    }
    if (error)
        *error = file.errorString();
    file.cancelWriting();
    return false;
}

QString writeNewPrivateFile(const QString &usual, const QString &fileName, const QByteArray &bytes, QString *error)
{
    const auto fail = [error](const QString &why) {
        log::warning(log::platform(), kTag, why);
        if (error)
            *error = why;
        return QString();
    };
    if (!isPlainName(fileName))
        return fail(QStringLiteral("not written: %1 is not a plain file name").arg(fileName));
    const HeldFolder folder = holdPrivateFolder(usual, error); // logs why when there is none
    if (!folder.handle.valid())
        return {};
    std::function<void(const QString &)> hook;
    {
        QMutexLocker lock(&standInsMutex);
        hook = beforeWriteHook;
    }
    if (hook)
        hook(folder.path);
    // A name already taken there (a copy made in the same millisecond) is
    // left alone: the file gets a number before its extension.
    QString chosen = fileName;
    FileHandle file;
    for (int n = 1; n <= kMaxNumbered; ++n) {
        file = FileHandle(::openat(folder.handle.fd(), QFile::encodeName(chosen).constData(),
                               O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (file.valid() || errno != EEXIST || n == kMaxNumbered)
            break;
        chosen = numberedName(fileName, n);
    }
    const QString openError = file.valid() ? QString() : systemError();
    const QString path = QDir(folder.path).filePath(chosen);
    const QByteArray name = QFile::encodeName(chosen);
    if (!file.valid())
        return fail(QStringLiteral("not written: %1: %2").arg(path, openError));
    const bool written = ::fchmod(file.fd(), 0600) == 0 && writeAll(file.fd(), bytes) && ::close(file.release()) == 0;
    if (!written) {
        const QString why = systemError();
        ::unlinkat(folder.handle.fd(), name.constData(), 0);
        return fail(QStringLiteral("not written: %1: %2").arg(path, why));
    }
    // The path names the file only while the folder's name still leads to the
    // folder it went into.
    struct stat held {};
    struct stat named {};
    if (::fstat(folder.handle.fd(), &held) != 0 || ::lstat(QFile::encodeName(folder.path).constData(), &named) != 0
        || held.st_dev != named.st_dev || held.st_ino != named.st_ino) {
        ::unlinkat(folder.handle.fd(), name.constData(), 0);
        return fail(QStringLiteral("not written: %1 was moved or replaced while %2 was written into it")
                        .arg(folder.path, chosen));
    }
    return path;
}

bool openOwnFile(QFile &file, const QString &path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    if (!isPlainName(info.fileName()))
        return false;
    const FileHandle folder(::open(QFile::encodeName(info.path()).constData(),
                               O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (!folder.valid())
        return false;
    struct stat st {};
    if (::fstat(folder.fd(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()
        || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return false;
    // Not blocking on a FIFO: whatever is no regular file is refused below.
    FileHandle opened(::openat(folder.fd(), QFile::encodeName(info.fileName()).constData(),
                           O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!opened.valid() || ::fstat(opened.fd(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid())
        return false;
    const int flags = ::fcntl(opened.fd(), F_GETFL);
    if (flags < 0 || ::fcntl(opened.fd(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        return false;
    if (file.isOpen())
        file.close();
    if (!file.open(opened.fd(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return false;
    opened.release(); // the file closes it now
    return true;
}

QString fileIdentity(const QString &path)
{
    const QFileInfo info(path);
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : folder + u'/' + info.fileName();
}

void forgetDrawnFoldersForTests()
{
    QMutexLocker lock(&standInsMutex);
    standIns.clear();
}

void setBeforePrivateWriteForTests(std::function<void(const QString &folder)> hook)
{
    QMutexLocker lock(&standInsMutex);
    beforeWriteHook = std::move(hook);
}

} // namespace qv
