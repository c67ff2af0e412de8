#pragma once

// Libraries of this program that are loaded on first use rather than at start
// (the web engine, FFmpeg's video probe): found beside the program and asked
// for their entry point.
//
// Main thread or any one thread at a time.

#include <QFunctionPointer>
#include <QString>

#include <functional>

namespace qv {

struct LoadedModule
{
    QFunctionPointer entry = nullptr; // null when no candidate was accepted
    QString path;
    QString error;                    // why each candidate was refused
};

// Tries, in order, the file named by the environment variable `envVariable`,
// `fileName` in lib/ beside the program's bin/ folder, in the program's own
// folder, and `builtPath` (where the build put it). The first candidate that
// loads, has `symbol` and that `accept` takes (when given) wins; the library
// then stays loaded for the life of the process.
LoadedModule loadModule(const char *envVariable, const QString &fileName, const QString &builtPath,
                        const char *symbol, const std::function<bool(QFunctionPointer)> &accept = {});

// loadModule() for a module whose entry `symbol` returns its back end: the first
// candidate whose back end speaks `portVersion` wins. Null when none did, with
// the reasons in `error`.
template <typename Backend>
Backend *loadBackendModule(const char *envVariable, const QString &fileName, const QString &builtPath,
                           const char *symbol, int portVersion, QString &error)
{
    using Entry = Backend *(*)();
    const LoadedModule module = loadModule(envVariable, fileName, builtPath, symbol, [portVersion](QFunctionPointer entry) {
        Backend *backend = reinterpret_cast<Entry>(entry)();
        return backend && backend->portVersion() == portVersion;
    });
    if (!module.entry) {
        error = module.error;
        return nullptr;
    }
    return reinterpret_cast<Entry>(module.entry)();
}

} // namespace qv
