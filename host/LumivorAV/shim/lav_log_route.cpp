/*
 * Forwards each engine log line to the program's log at Info level, with the engine's prefix as
 * the tag.
 */
#include "lav_log_route.h"

#include "lav_log.h"
#include "platform/log.h"

#include <QString>

namespace lav {

Q_LOGGING_CATEGORY(logCategory, "qv.lav")

void routeLogToProgramLog()
{
    setLogSink([](const std::string &prefix, const std::string &message) {
        const QString tag = QString::fromStdString(prefix);
        qv::log::write(logCategory(), qv::log::Level::Info, tag, QString::fromStdString(message));
    });
}

} // namespace lav
