#pragma once

// The one place where pages open file dialogs. The desktop's own dialog opens
// where one runs: the desktop portal's file chooser (AppFilePortal), or the
// dialog of Qt's platform theme for the desktop; elsewhere Qt's widget dialog
// opens, wide enough for its columns (name, size, type, date) to show whole. Every dialog is window-modal over the
// window of `parent`, never blocks the event loop, and is deleted once closed.
//
// Main thread.

#include <QStringList>

#include <functional>

namespace QCoro {
template <typename T>
class Task;
}

class QFileDialog;
class QWidget;

namespace AppFileDialog {

enum class Mode { OpenFile, OpenFiles, Save };

struct Request
{
    Mode mode = Mode::OpenFile;
    QString title;         // empty: the dialog's own
    QString folder;        // where it opens
    QString suggestedName; // Save: the name it proposes
    QStringList filters;   // name filters ("Images (*.png *.jpg)"); empty: all files
    QString defaultSuffix; // Save: added to a name typed without one
};

// Opens the dialog; `done` runs once with the chosen paths (none: cancelled,
// closed, or `parent` went away first). Returns Qt's dialog, or null while
// the desktop's portal shows its own.
QFileDialog *open(QWidget *parent, const Request &request, std::function<void(QStringList)> done);

// The chosen paths (none: cancelled, or the dialog went away).
QCoro::Task<QStringList> choose(QWidget *parent, Request request);

// Widens a widget dialog so that its detail columns show whole (capped by the
// screen). Nothing for a desktop dialog.
void fitColumns(QFileDialog *dialog);

} // namespace AppFileDialog
