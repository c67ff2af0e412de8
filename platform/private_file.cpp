#include "platform/private_file.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace qv {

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

bool ensurePrivateFolder(const QString &path, QString *error)
{
    const auto refuse = [&](const QString &why) {
        if (error)
            *error = path + QStringLiteral(": ") + why;
        return false;
    };
    const QString parent = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(parent))
        return refuse(QStringLiteral("cannot make ") + parent);
    const QByteArray native = QFile::encodeName(path);
    // Made with its final mode: there is no moment at which it is open to others.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return refuse(QString::fromLocal8Bit(std::strerror(errno)));
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0)
        return refuse(QString::fromLocal8Bit(std::strerror(errno)));
    if (S_ISLNK(st.st_mode))
        return refuse(QStringLiteral("a symbolic link, not a folder"));
    if (!S_ISDIR(st.st_mode))
        return refuse(QStringLiteral("not a folder"));
    if (st.st_uid != ::getuid())
        return refuse(QStringLiteral("belongs to another user"));
    if ((st.st_mode & 0777) != 0700)
        return refuse(QStringLiteral("mode %1, not 0700").arg(st.st_mode & 0777, 4, 8, QLatin1Char('0')));
    return true;
}

QString fileIdentity(const QString &path)
{
    const QFileInfo info(path);
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : folder + u'/' + info.fileName();
}

} // namespace qv
