#pragma once

// Opening a file a peer sent. Only document, picture, audio and video types
// that cannot run code are handed to the desktop's default application;
// anything else (programs, scripts, installers, web pages, macro documents,
// unknown types) is downloaded and shown in the file manager instead. The
// extension taken from the peer's file name is reduced to ASCII letters and
// digits, and the downloaded copy is readable and writable by the owner only
// (never executable).

#include "app/core/models/file_meta.h"

#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

class QWidget;

namespace BubbleFileOpen {

enum class Action { OpenDirectly, ShowInFolder };

// What a file of this name is allowed to do.
Action actionFor(const QString &fileName);

// Downloads the file into the media cache ("files") and opens it or shows it
// in its folder; when the download fails, opens the download address (http
// or https only) instead. `context` may go away meanwhile.
QCoro::Task<void> open(QPointer<QWidget> context, FileMeta meta, QString myUid);

} // namespace BubbleFileOpen
