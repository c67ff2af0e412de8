/*
 * Works out per-user folder paths from the environment, the desktop's standard locations and the
 * user id, without creating any of them.
 */
#include "platform/user_folders.h"

#include <QDir>
#include <QRegularExpression>
#include <QStandardPaths>

#include <unistd.h>

namespace qv {

QString profileName()
{
    // The name becomes a path component in documentsFolder(); neither "/" nor "." is allowed, so
    // ".." is rejected.
    static const QRegularExpression valid(QStringLiteral("^[A-Za-z0-9_-]{1,32}$"));
    const QString name = qEnvironmentVariable("QV_PROFILE");
    return valid.match(name).hasMatch() ? name : QString();
}

QString desktopDocumentsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QString documentsFolder()
{
    const QString profile = profileName();
    if (profile.isEmpty())
        return desktopDocumentsFolder();
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // An empty result tells the caller there is no folder; appending anyway would give a path
    // starting at the root.
    if (data.isEmpty())
        return {};
    return data + QStringLiteral("/quorvex/profiles/") + profile + QStringLiteral("/Documents");
}

QString sentFilesFolder()
{
    return QDir::tempPath() + QStringLiteral("/quorvex-") + QString::number(::getuid()) + QStringLiteral("-files");
}

} // namespace qv
