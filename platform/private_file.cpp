#include "platform/private_file.h"

#include "platform/log.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSaveFile>

#include <cerrno>
#include <cstdlib>
#include <cstring>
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

// What stands at a folder's path: a folder only this user can enter, this
// user's own with a wider mode, or anything else.
struct FolderCheck
{
    enum class Verdict { Private, OwnWithWiderMode, Refused } verdict = Verdict::Refused;
    QString why; // empty when private
};

// Makes the folder when missing (0700 from the start: there is no moment at
// which it is open to others) and judges what stands there without changing it.
FolderCheck checkFolder(const QString &path)
{
    const auto refused = [](const QString &why) { return FolderCheck{FolderCheck::Verdict::Refused, why}; };
    const QString parent = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(parent))
        return refused(QStringLiteral("cannot make ") + parent);
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return refused(systemError());
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0)
        return refused(systemError());
    if (S_ISLNK(st.st_mode))
        return refused(QStringLiteral("a symbolic link, not a folder"));
    if (!S_ISDIR(st.st_mode))
        return refused(QStringLiteral("not a folder"));
    if (st.st_uid != ::getuid())
        return refused(QStringLiteral("belongs to another user"));
    if ((st.st_mode & 0777) != 0700) {
        const QString why = QStringLiteral("mode %1, not 0700").arg(st.st_mode & 0777, 4, 8, QLatin1Char('0'));
        // Others may have put entries of theirs into a folder they could write to.
        const bool othersCouldWrite = (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
        return {othersCouldWrite ? FolderCheck::Verdict::Refused : FolderCheck::Verdict::OwnWithWiderMode, why};
    }
    return {FolderCheck::Verdict::Private, {}};
}

// Narrows this user's own folder to 0700, through a handle that cannot follow
// a link put in its place meanwhile.
bool narrowOwnFolder(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    const bool narrowed = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid()
                          && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0 && ::fchmod(fd, 0700) == 0;
    ::close(fd);
    return narrowed;
}

// The folders drawn this run in place of a usual one that could not be used.
QMutex standInsMutex;
QHash<QString, QString> standIns;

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

QString privateFolder(const QString &usual, QString *error)
{
    QMutexLocker lock(&standInsMutex);
    QString passedOver;
    if (const auto drawn = standIns.constFind(usual); drawn != standIns.cend()) {
        if (checkFolder(*drawn).verdict == FolderCheck::Verdict::Private)
            return *drawn;
        passedOver = *drawn + QStringLiteral(": no longer a private folder of this user");
    } else {
        const FolderCheck check = checkFolder(usual);
        if (check.verdict == FolderCheck::Verdict::Private)
            return usual;
        if (check.verdict == FolderCheck::Verdict::OwnWithWiderMode && narrowOwnFolder(usual)) {
            log::line(log::platform(), kTag, usual + QStringLiteral(": ") + check.why + QStringLiteral(", narrowed to 0700"));
            return usual;
        }
        passedOver = usual + QStringLiteral(": ") + check.why;
    }
    // A name nobody can take first: drawn by the system and made 0700 in one step.
    QByteArray name = QFile::encodeName(usual + QStringLiteral("-XXXXXX"));
    if (!::mkdtemp(name.data())) {
        const QString why = QStringLiteral("no private folder for the files: %1; and none could be made beside it: %2")
                                .arg(passedOver, systemError());
        log::warning(log::platform(), kTag, why);
        if (error)
            *error = why;
        return {};
    }
    const QString drawn = QFile::decodeName(name);
    standIns.insert(usual, drawn);
    log::warning(log::platform(), kTag,
                 QStringLiteral("passed over %1; the files go to %2 for the rest of this run").arg(passedOver, drawn));
    return drawn;
}

QString fileIdentity(const QString &path)
{
    const QFileInfo info(path);
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : folder + u'/' + info.fileName();
}

} // namespace qv
