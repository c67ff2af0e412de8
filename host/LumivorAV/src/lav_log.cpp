/*
 * Formats a diagnostic message and hands it to several outputs in turn: the installed sink or else
 * standard error, the system log, and the test observer. lav_log_write also adds a tag prefix,
 * escapes the text and appends the line to a per-user file, whose path is worked out anew for each
 * line. Sink and observer have separate locks, and a failed write is ignored so that logging does
 * not stop the caller.
 */
#include "lav_log.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

namespace lav {
namespace {

constexpr size_t kMessageBuffer = 2048;
constexpr const char *kFileName = "quorvex_lumivorav.log";

std::mutex g_observerMutex;
LogObserver g_observer;
std::mutex g_sinkMutex;
LogSink g_sink;

// Hands the line to the installed sink; false when there is none.
bool toSink(const std::string &prefix, const std::string &message)
{
    // The lock is held during the call, so a sink must not log or call setLogSink itself: the
    // mutex is not recursive and the thread would block on itself.
    std::lock_guard lock(g_sinkMutex);
    if (!g_sink)
        return false;
    g_sink(prefix, message);
    return true;
}

// A folder only this user can write: owned by us, not a link, no group/other write.
bool isPrivateFolder(const std::string &path)
{
    // lstat looks at the link itself, so a link to a folder fails the S_ISDIR test.
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

} // namespace

std::string escapeControls(const char *text)
{
    static const char *kHex = "0123456789abcdef";
    std::string out;
    for (const char *p = text; *p; ++p) {
        // Unsigned, so UTF-8 bytes from 0x80 up do not turn negative and pass for control
        // characters; they are copied unchanged.
        const auto c = static_cast<unsigned char>(*p);
        // Doubling the backslash keeps a literal \x0a in the text distinct from an escaped line
        // feed, which is written as \x0a (10 >> 4 = 0, 10 & 15 = a).
        if (c == '\\') {
            out += "\\\\";
        } else if (c < 0x20 || c == 0x7f) {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += char(c);
        }
    }
    return out;
}

std::string logFilePath()
{
    if (const char *over = std::getenv("QV_LAV_LOG_FILE"); over && *over)
        return over;
    if (const char *runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime && isPrivateFolder(runtime))
        return std::string(runtime) + "/" + kFileName;
    const std::string folder = "/tmp/quorvex-" + std::to_string(getuid());
    // An existing folder is accepted at this point, but whoever made it, it must still pass the
    // ownership and mode check below.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    if (!isPrivateFolder(folder))
        return {};
    return folder + "/" + kFileName;
}

void setLogSink(LogSink sink)
{
    std::lock_guard lock(g_sinkMutex);
    g_sink = std::move(sink);
}

void setLogObserver(LogObserver observer)
{
    std::lock_guard lock(g_observerMutex);
    g_observer = std::move(observer);
}

} // namespace lav

void lav_log_write(const char *tag, const char *format, ...)
{
    char raw[lav::kMessageBuffer];
    va_list args;
    va_start(args, format);
    // vsnprintf cuts to 2047 characters plus the terminator. Escaping comes afterwards, so the
    // final line can be longer.
    std::vsnprintf(raw, sizeof raw, format, args);
    va_end(args);
    if (!tag)
        tag = "I";
    // One event, one line: a line break from a peer or a server never forges another.
    const std::string escaped = lav::escapeControls(raw);
    const char *message = escaped.c_str();

    const std::string prefix = std::string("[LumivorAV:") + tag + "] ";
    const std::string line = prefix + escaped + "\n";
    if (!lav::toSink(prefix, escaped)) {
        // Standard error: one write per line so lines of several threads do not mix.
        (void)!write(STDERR_FILENO, line.data(), line.size());
    }
    syslog(LOG_INFO, "[LumivorAV:%s] %s", tag, message);

    const std::string path = lav::logFilePath();
    if (!path.empty()) {
        // O_APPEND puts each write at the current end of the file, so processes sharing it do not
        // overwrite one another. O_CLOEXEC keeps the descriptor out of programs started meanwhile.
        const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            const std::string fileLine = "pid=" + std::to_string(getpid()) + " " + line;
            (void)!write(fd, fileLine.data(), fileLine.size());
            close(fd);
        }
    }

    // The observer runs under this lock, so it must neither log nor call setLogObserver.
    std::lock_guard lock(lav::g_observerMutex);
    if (lav::g_observer)
        lav::g_observer(tag, message);
}

void lav_system_log(const char *format, ...)
{
    char message[lav::kMessageBuffer];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    if (!lav::toSink(std::string(), message)) {
        const std::string line = std::string(message) + "\n";
        (void)!write(STDERR_FILENO, line.data(), line.size());
    }
    // Passing the text through "%s" keeps percent signs in it from being read as a format.
    syslog(LOG_INFO, "%s", message);
    std::lock_guard lock(lav::g_observerMutex);
    if (lav::g_observer)
        lav::g_observer("S", message);
}
