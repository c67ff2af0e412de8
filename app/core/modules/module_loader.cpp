/*
 * Looks for a library in a list of places and returns the entry point of the first that loads, has
 * the wanted symbol and passes the caller's check. Refusals are collected on the way and reported
 * only when no candidate wins.
 */
#include "app/core/modules/module_loader.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>
#include <QStringList>

namespace qv {

LoadedModule loadModule(const char *envVariable, const QString &fileName, const QString &builtPath,
                        const char *symbol, const std::function<bool(QFunctionPointer)> &accept)
{
    QStringList candidates;
    const QString fromEnv = qEnvironmentVariable(envVariable);
    if (!fromEnv.isEmpty())
        candidates << fromEnv;
    const QString dir = QCoreApplication::applicationDirPath();
    candidates << dir + QStringLiteral("/../lib/") + fileName << dir + QLatin1Char('/') + fileName << builtPath;

    LoadedModule result;
    QStringList errors;
    for (const QString &path : candidates) {
        // A missing file adds no error, so the "not found" text below appears only when no
        // candidate got as far as loading.
        if (path.isEmpty() || !QFileInfo::exists(path))
            continue;
        // Destroying a QLibrary does not unload it, so the entry pointer outlives this local.
        QLibrary library(path);
        if (!library.load()) {
            errors << library.errorString();
            continue;
        }
        const QFunctionPointer entry = library.resolve(symbol);
        if (!entry || (accept && !accept(entry))) {
            errors << path + QStringLiteral(": not a module of this program");
            continue;
        }
        result.entry = entry;
        result.path = path;
        return result;
    }
    result.error = errors.isEmpty() ? fileName + QStringLiteral(" not found") : errors.join(QStringLiteral("; "));
    return result;
}

} // namespace qv
