/*
 * Builds an open-dialog request that starts in the pictures folder and waits for the chosen paths;
 * the single-file variant runs the same path and reduces the list to its first entry or none.
 */
#include "app/social/moments/moment_file_dialog.h"

#include "app/ui/app_file_dialog.h"
#include "app/ui/app_folders.h"

#include <QCoroTask>

QCoro::Task<QStringList> chooseMomentFiles(QWidget *parent, QString filter, bool many)
{
    AppFileDialog::Request request;
    request.mode = many ? AppFileDialog::Mode::OpenFiles : AppFileDialog::Mode::OpenFile;
    request.folder = AppFolders::pictures();
    if (!filter.isEmpty())
        request.filters = {filter};
    // The parent is read only before the wait, since it may be gone afterwards.
    QCoro::Task<QStringList> choosing = AppFileDialog::choose(parent ? parent->window() : nullptr, request);
    co_return co_await choosing;
}

QCoro::Task<std::optional<QString>> chooseMomentFile(QWidget *parent, QString filter)
{
    QCoro::Task<QStringList> choosing = chooseMomentFiles(parent, filter, false);
    const QStringList paths = co_await choosing;
    if (paths.isEmpty())
        co_return std::nullopt;
    co_return paths.first();
}
