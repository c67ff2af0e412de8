#pragma once

// Where the file dialogs of every page open: the user's Pictures, Documents
// or Downloads folder (the home folder when the desktop names none), never the
// program's working folder; and their file-type filters in the UI language.

#include <QString>

namespace AppFolders {
QString pictures();
QString documents();
QString downloads();

// "Images (*.png *.jpg ...)" and the like, in the UI language.
QString imageFilter();
QString videoFilter();
} // namespace AppFolders
