/*
 * Picks starting folders and builds name filters for file dialogs.
 */
#include "app/ui/app_folders.h"

#include "app/core/l10n/app_strings.h"

#include <QDir>
#include <QStandardPaths>

namespace AppFolders {

namespace {

QString folder(QStandardPaths::StandardLocation location)
{
    const QString path = QStandardPaths::writableLocation(location);
    // A configured folder that is missing on disk also falls back to home, so a dialog is not sent
    // to a path that does not exist.
    return !path.isEmpty() && QDir(path).exists() ? path : QDir::homePath();
}

} // namespace

QString pictures()
{
    return folder(QStandardPaths::PicturesLocation);
}

QString documents()
{
    return folder(QStandardPaths::DocumentsLocation);
}

QString downloads()
{
    return folder(QStandardPaths::DownloadLocation);
}

QString imageFilter()
{
    // Only the label is translated; the bracketed patterns stay fixed, in the form that
    // portalFilters() splits.
    return AppStrings::s(QStringLiteral("files.images")) + QStringLiteral(" (*.png *.jpg *.jpeg *.gif *.webp *.bmp *.heic)");
}

QString videoFilter()
{
    return AppStrings::s(QStringLiteral("files.videos")) + QStringLiteral(" (*.mp4 *.mov *.m4v)");
}

} // namespace AppFolders
