#include "app/social/moments/moment_file_dialog.h"

#include "app/core/async/signal_wait.h"
#include "app/ui/app_folders.h"

#include <QFileDialog>
#include <QPointer>

#include <memory>

QCoro::Task<QStringList> chooseMomentFiles(QWidget *parent, QString filter, bool many)
{
    QPointer<QFileDialog> dialog = new QFileDialog(parent ? parent->window() : nullptr, QString(), AppFolders::pictures(),
                                                   filter);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(many ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    auto chosen = std::make_shared<QStringList>();
    QObject::connect(dialog.data(), &QDialog::finished, dialog.data(), [dialog, chosen](int code) {
        if (code == QDialog::Accepted && dialog)
            *chosen = dialog->selectedFiles();
    });
    dialog->open();
    auto finished = qv::signalOrGone(dialog.data(), &QDialog::finished);
    co_await finished;
    QStringList paths;
    for (const QString &path : std::as_const(*chosen))
        if (!path.isEmpty())
            paths.append(path);
    co_return paths;
}

QCoro::Task<std::optional<QString>> chooseMomentFile(QWidget *parent, QString filter)
{
    QCoro::Task<QStringList> choosing = chooseMomentFiles(parent, filter, false);
    const QStringList paths = co_await choosing;
    if (paths.isEmpty())
        co_return std::nullopt;
    co_return paths.first();
}
