#pragma once

#include <functional>
#include <string>

// The engine's diagnostic log. Every line goes to the log sink the host
// installs (setLogSink: the program's log), or without one to standard error
// ("[LumivorAV:<tag>] <message>"); to the system log at information level; and
// to an append-only file shared by every process of the user
// ("pid=<pid> [LumivorAV:<tag>] <message>").
//
// The file lives in the user's runtime folder ($XDG_RUNTIME_DIR, else a private
// /tmp/quorvex-<uid> folder), is opened per line without following links and is
// created with mode 0600. QV_LAV_LOG_FILE overrides the path (tests).
//
// Tags: "I" ordinary lines, "E" start-up failures, "D" rate-limited details.
// Messages are cut to 2047 characters, then their control characters are
// escaped (escapeControls). Thread-safe.

void lav_log_write(const char *tag, const char *format, ...) __attribute__((format(printf, 2, 3)));

// Lines of the host's video and audio glue: the log sink (or standard error) and
// the system log, not the engine's file.
void lav_system_log(const char *format, ...) __attribute__((format(printf, 1, 2)));

namespace lav {

// `text` with backslashes doubled and control characters (line breaks among
// them) written as "\xNN", so one call always makes one line.
std::string escapeControls(const char *text);

// The file the next line goes to ("" when no usable folder exists).
std::string logFilePath();

// Where the lines go instead of standard error: `prefix`
// is "[LumivorAV:<tag>] " for the engine's lines and empty for the glue's,
// `message` the escaped text. Called on the logging thread, one line at a
// time; null restores standard error.
using LogSink = std::function<void(const std::string &prefix, const std::string &message)>;
void setLogSink(LogSink sink);

// Tests: every formatted line is also handed to `observer` (tag, message); null removes it.
using LogObserver = std::function<void(const std::string &tag, const std::string &message)>;
void setLogObserver(LogObserver observer);

} // namespace lav
