#pragma once

#include <QLoggingCategory>
#include <QString>
#include <QStringView>

#include <functional>

// The program's one log. Every line belongs to the category of its area
// ("qv.im", "qv.wallet", ...; QT_LOGGING_RULES turns each on or off) and keeps
// the short tag the rest of the program uses ("[Notify] ", "【IMCORE-TCP】",
// "IM " ...): the tag is written as given, followed by the text.
// Never pass secrets (tokens, passwords, keys) to these functions.
namespace qv::log {

// The areas.
Q_DECLARE_LOGGING_CATEGORY(platform) // windows, channels, preferences, configuration
Q_DECLARE_LOGGING_CATEGORY(host)     // the host program: single instance, notifications channel
Q_DECLARE_LOGGING_CATEGORY(core)     // records, chat database, strings, theme
Q_DECLARE_LOGGING_CATEGORY(im)       // the IM link and the session services
Q_DECLARE_LOGGING_CATEGORY(media)    // media cache, voice playback, images
Q_DECLARE_LOGGING_CATEGORY(notify)   // desktop notifications
Q_DECLARE_LOGGING_CATEGORY(ui)       // the UI kit
Q_DECLARE_LOGGING_CATEGORY(webview)  // the web-view layer
Q_DECLARE_LOGGING_CATEGORY(rtc)      // the room layer
Q_DECLARE_LOGGING_CATEGORY(chat)
Q_DECLARE_LOGGING_CATEGORY(social)   // profiles, friends, groups, moments
Q_DECLARE_LOGGING_CATEGORY(wallet)   // written in debug builds only
Q_DECLARE_LOGGING_CATEGORY(web3)
Q_DECLARE_LOGGING_CATEGORY(call)
Q_DECLARE_LOGGING_CATEGORY(live)     // meetings and live rooms
Q_DECLARE_LOGGING_CATEGORY(shell)    // the windows and the pages that compose them
Q_DECLARE_LOGGING_CATEGORY(tools)    // command-line tools, benchmarks and fuzz targets

enum class Level { Debug, Info, Warning, Error };

// Writes `tag` + `text` at `level` to `category` (nothing while the category
// has that level off).
void write(const QLoggingCategory &category, Level level, QStringView tag, const QString &text);

// An ordinary line (information level).
inline void line(const QLoggingCategory &category, QStringView tag, const QString &text)
{
    write(category, Level::Info, tag, text);
}

// A line that reports something going wrong (warning level).
inline void warning(const QLoggingCategory &category, QStringView tag, const QString &text)
{
    write(category, Level::Warning, tag, text);
}

// Like line(), but compiled into debug builds only; a release build writes nothing.
void debugLine(const QLoggingCategory &category, QStringView tag, const QString &text);
// Whether debugLine() writes to `category` now: a caller whose text is costly
// to build (a page's request of megabytes) builds it only then.
bool debugLineOn(const QLoggingCategory &category);

// An entry with its level's mark ("ERROR", "WARN", "INFO", "DEBUG"), the
// message and, when given, the error on its own indented line; debug builds
// only, like debugLine().
void entry(const QLoggingCategory &category, Level level, QStringView tag, const QString &message,
           const QString &error = {});
// The text of such an entry (without the tag).
QString entryText(Level level, const QString &message, const QString &error = {});

// True in debug builds: debugLine() and entry() write.
bool debugBuild();

// Tests capture lines through a sink; a null sink restores the console.
using Sink = std::function<void(const QString &)>;
void setSink(Sink sink);

} // namespace qv::log
