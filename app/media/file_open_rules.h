#pragma once

// Which received files may be handed to the desktop's default application:
// only document, picture, audio and video types whose default handlers show
// content and cannot run code. Programs, scripts, installers, web pages, SVG,
// macro documents and unknown types are shown in their folder instead.

#include <QString>

namespace FileOpenRules {

// The text after the last dot of `fileName`, lower-cased; "" for a name
// without a dot, ending in a dot, or whose tail holds a path separator.
QString extensionOf(const QString &fileName);

// True when a file of this name may be opened directly: its extension,
// reduced to ASCII letters and digits, is unchanged by that and is one of the
// content-only types.
bool canOpenDirectly(const QString &fileName);

} // namespace FileOpenRules
