#pragma once

#include <functional>
#include <string>

// The engine's diagnostic log. Every line goes to three sinks: standard error
// ("[LumivorAV:<tag>] <message>"), the system log at information level, and an
// append-only file shared by every process of the user ("pid=<pid> [LumivorAV:<tag>] <message>").
//
// The file lives in the user's runtime folder ($XDG_RUNTIME_DIR, else a private
// /tmp/quorvex-<uid> folder), is opened per line without following links and is
// created with mode 0600. QV_LAV_LOG_FILE overrides the path (tests).
//
// Tags: "I" ordinary lines, "E" start-up failures, "D" rate-limited details.
// Messages are cut to 2047 characters, then their control characters are
// escaped (escapeControls). Thread-safe.

void lav_log_write(const char *tag, const char *format, ...) __attribute__((format(printf, 2, 3)));

// Lines of the host's video and audio glue: standard error and the system log only
// (not the engine's file).
void lav_system_log(const char *format, ...) __attribute__((format(printf, 1, 2)));

namespace lav {

// `text` with backslashes doubled and control characters (line breaks among
// them) written as "\xNN", so one call always makes one line.
std::string escapeControls(const char *text);

// The file the next line goes to ("" when no usable folder exists).
std::string logFilePath();

// Tests: every formatted line is also handed to `observer` (tag, message); null removes it.
using LogObserver = std::function<void(const std::string &tag, const std::string &message)>;
void setLogObserver(LogObserver observer);

} // namespace lav
