#pragma once

#include <QString>
#include <QStringView>

#include <functional>

// Log lines keep the short tags the rest of the program uses ("[Notify] ",
// "【IMCORE-TCP】", "IM " ...): the tag is written as given, followed by the text.
// Never pass secrets (tokens, passwords, keys) to these functions.
namespace qv::log {

// Writes `tag` + `text` to the debug console.
void line(QStringView tag, const QString &text);

// Like line(), but compiled into debug builds only; a release build writes nothing.
void debugLine(QStringView tag, const QString &text);

// Tests capture lines through a sink; a null sink restores the console.
using Sink = std::function<void(const QString &)>;
void setSink(Sink sink);

} // namespace qv::log
