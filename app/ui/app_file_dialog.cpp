/*
 * Opens the portal's file chooser where one runs and a QFileDialog otherwise, and brings every way
 * of ending into one callback. open() wraps the caller's `done` with once(), then hands that
 * wrapper to the portal, the widget dialog and the destroyed signals, so whichever ends first
 * delivers the paths and the rest do nothing. The awaitable choose() is built on open() with a
 * temporary object whose destruction wakes it.
 */
#include "app/ui/app_file_dialog.h"

#include "app/core/async/signal_wait.h"
#include "app/ui/app_file_portal.h"

#include <QCoroTask>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QLocale>
#include <QPointer>
#include <QScreen>
#include <QTreeView>

#include <algorithm>
#include <memory>

namespace AppFileDialog {

namespace {

QFileDialog *makeDialog(QWidget *parent, const Request &request)
{
    auto *dialog = new QFileDialog(parent, request.title, request.folder);
    // Closing deletes the dialog, so its destroyed signal comes after finished in the normal case
    // too.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    switch (request.mode) {
    case Mode::OpenFile:
        dialog->setFileMode(QFileDialog::ExistingFile);
        break;
    case Mode::OpenFiles:
        dialog->setFileMode(QFileDialog::ExistingFiles);
        break;
    case Mode::Save:
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        break;
    }
    if (!request.filters.isEmpty())
        dialog->setNameFilters(request.filters);
    if (!request.defaultSuffix.isEmpty())
        dialog->setDefaultSuffix(request.defaultSuffix);
    if (!request.suggestedName.isEmpty())
        dialog->selectFile(request.suggestedName);
    return dialog;
}

} // namespace

void fitColumns(QFileDialog *dialog)
{
    // A desktop dialog shows itself; the widget one has a detail view.
    auto *tree = dialog ? dialog->findChild<QTreeView *>(QStringLiteral("treeView")) : nullptr;
    if (!tree || dialog->testAttribute(Qt::WA_DontShowOnScreen))
        return;
    QHeaderView *header = tree->header();
    // The samples below cover columns 1 to 3, so a view with fewer than four columns is left
    // alone.
    if (header->count() < 4)
        return;
    // The name takes what is left; size, type and date are as wide as their
    // header and what they show.
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column < header->count(); ++column)
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);

    // The width those columns take with typical contents, and a name column
    // of some thirty characters beside them.
    const QFontMetrics fm(tree->font());
    const int pad = 2 * tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree) + 24;
    // Indexed by column: the name's entry is empty because its width is measured apart. The byte
    // count, 1072693248, still fits an int.
    const QString samples[] = {
        QString(),
        QLocale().formattedDataSize(1023 * 1024 * 1024),
        QStringLiteral("OpenDocument Text"),
        QLocale().toString(QDateTime(QDate(2000, 12, 28), QTime(22, 58)), QLocale::ShortFormat),
    };
    int columns = fm.horizontalAdvance(QString(30, QLatin1Char('n')));
    for (int column = 1; column < 4; ++column)
        columns += std::max(header->sectionSizeHint(column), fm.horizontalAdvance(samples[column]) + pad);
    // Everything beside the view's viewport: the places, margins, frame.
    const int chrome = dialog->width() - tree->viewport()->width() + 8;
    int width = columns + chrome;
    // At most nine tenths of the screen: 1728 on one 1920 wide.
    if (QScreen *screen = dialog->screen())
        width = std::min(width, screen->availableGeometry().width() * 9 / 10);
    // The dialog is only ever widened, never narrowed.
    if (width <= dialog->width())
        return;
    const int grown = width - dialog->width();
    dialog->resize(width, std::max(dialog->height(), 440));
    // Moving left by half the growth keeps the centre in place: from 800 to 1000 wide, it moves
    // 100 left.
    if (dialog->isVisible())
        dialog->move(dialog->x() - grown / 2, dialog->y());
}

namespace {

// `done` once, whichever comes first.
using Once = std::function<void(QStringList)>;
Once once(std::function<void(QStringList)> done)
{
    // Copies of the returned function share this one callback. It is emptied before it is called,
    // so a second call, even from inside the first, finds nothing to run.
    auto pending = std::make_shared<std::function<void(QStringList)>>(std::move(done));
    return [pending](QStringList paths) {
        if (auto f = std::exchange(*pending, {}))
            f(std::move(paths));
    };
}

QFileDialog *openWidgetDialog(QWidget *parent, const Request &request, const Once &done)
{
    QFileDialog *dialog = makeDialog(parent, request);
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, done](int code) {
        QStringList paths;
        // A rejected dialog reports an empty list.
        if (code == QDialog::Accepted)
            for (const QString &path : dialog->selectedFiles())
                if (!path.isEmpty())
                    paths.append(path);
        done(paths);
    });
    // Covers a dialog destroyed without finishing, for example together with its parent. After
    // finished has reported, this call does nothing.
    QObject::connect(dialog, &QObject::destroyed, [done] { done({}); });
    // open() returns at once, unlike exec(). The columns are fitted afterwards, when the view's
    // real widths can be read.
    dialog->open();
    fitColumns(dialog);
    return dialog;
}

} // namespace

QFileDialog *open(QWidget *parent, const Request &request, std::function<void(QStringList)> done)
{
    const Once finish = once(std::move(done));
    if (!AppFilePortal::runs())
        return openWidgetDialog(parent, request, finish);
    // The desktop's dialog; the widget one when the portal fails.
    QPointer<QWidget> guard(parent);
    // A null guard alone could mean either no parent from the start or a parent since deleted;
    // this flag tells them apart. In the second case `finish` has already run and no fallback
    // dialog may open.
    const bool parented = parent != nullptr;
    if (parent)
        QObject::connect(parent, &QObject::destroyed, [finish] { finish({}); });
    AppFilePortal::choose(parent, request, finish, [guard, parented, request, finish] {
        if (!parented || guard)
            openWidgetDialog(guard, request, finish);
    });
    return nullptr;
}

QCoro::Task<QStringList> choose(QWidget *parent, Request request)
{
    // A holder that goes away once the answer is in.
    auto chosen = std::make_shared<QStringList>();
    // Shared ownership keeps the result alive for both the callback and the coroutine, whichever
    // ends last.
    QPointer<QObject> holder = new QObject;
    open(parent, request, [chosen, holder](QStringList paths) {
        *chosen = std::move(paths);
        if (holder)
            holder->deleteLater();
    });
    // If the callback has already run, deleteLater() usually leaves the holder alive until the
    // event loop turns, so waiting still works. If it is gone, the answer is already in.
    if (holder) {
        auto gone = qv::signalOrGone(holder.data(), &QObject::destroyed);
        co_await gone;
    }
    co_return *chosen;
}

} // namespace AppFileDialog
