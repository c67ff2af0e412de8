#pragma once

// The media engine's lines in the program's log: installs the engine's log
// sink so that every line of the engine and of its glue is written through
// the one log API, under the category "qv.lav", with its text unchanged.
// Idempotent; any thread.

#include <QLoggingCategory>

namespace lav {

Q_DECLARE_LOGGING_CATEGORY(logCategory)

void routeLogToProgramLog();

} // namespace lav
