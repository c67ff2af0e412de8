#include "platform/sent_copies.h"

#include "platform/private_file.h"
#include "platform/user_folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace qv {

bool isSentCopyPath(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QString folder = QFileInfo(QDir::cleanPath(QFileInfo(path).absoluteFilePath())).path();
    const QString usual = QDir::cleanPath(sentFilesFolder());
    const QString temporary = QFileInfo(usual).path();
    return folder == temporary || folder == usual
           || (folder.startsWith(usual + QLatin1Char('-')) && QFileInfo(folder).path() == temporary);
}

bool openLocalFile(QFile &file, const QString &path)
{
    if (path.isEmpty())
        return false;
    if (isSentCopyPath(path))
        return openOwnFile(file, path);
    file.setFileName(path);
    return file.open(QIODevice::ReadOnly);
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
