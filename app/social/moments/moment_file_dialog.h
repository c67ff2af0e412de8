#pragma once

// The system's open dialog for the moments pages, without a nested event loop:
// the window keeps running while it is open, and the page that asked may go
// away meanwhile (the caller checks it after the wait). Gives the chosen files,
// none when the user cancelled or the dialog went away.
//
// Main thread.

#include <QString>
#include <QStringList>

#include <optional>

#include <qcoro/qcorotask.h>

class QWidget;

QCoro::Task<QStringList> chooseMomentFiles(QWidget *parent, QString filter, bool many);
// One file; none when cancelled.
QCoro::Task<std::optional<QString>> chooseMomentFile(QWidget *parent, QString filter);
