#pragma once

// The desktop portal's file chooser (org.freedesktop.portal.FileChooser on
// the session bus): the desktop's own open and save dialogs, also where Qt's
// platform theme offers none. AppFileDialog asks here first.
//
// Main thread.

#include "app/ui/app_file_dialog.h"

class QWidget;

namespace AppFilePortal {

// Whether a portal runs on the session bus now (the name has an owner; a
// portal that would only start on demand does not count).
bool runs();

// Asks the portal. `done` runs once with the chosen paths (none: cancelled);
// `failed` runs instead when the portal cannot be asked or answers with an
// error, so that the caller opens its own dialog.
void choose(QWidget *parent, const AppFileDialog::Request &request, std::function<void(QStringList)> done,
            std::function<void()> failed);

// The portal's filter list for name filters such as "Images (*.png *.jpg)":
// each filter's name and its glob patterns.
QList<QPair<QString, QStringList>> portalFilters(const QStringList &filters);

} // namespace AppFilePortal
