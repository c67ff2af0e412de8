#include "app/webview/web_engine_loader.h"

#include "app/webview/web_engine_port.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QLibrary>
#include <QStringList>

#include <unistd.h>

namespace qv::webview {

namespace {

struct LoadState
{
    bool tried = false;
    WebEngineBackend *backend = nullptr;
    QString error;
};

LoadState &state()
{
    static LoadState s;
    return s;
}

QStringList candidates()
{
    QStringList paths;
    const QString env = qEnvironmentVariable("QV_WEBENGINE_MODULE");
    if (!env.isEmpty())
        paths << env;
    const QString dir = QCoreApplication::applicationDirPath();
    paths << dir + QStringLiteral("/../lib/") + QStringLiteral(QV_WEBENGINE_MODULE_NAME)
          << dir + QLatin1Char('/') + QStringLiteral(QV_WEBENGINE_MODULE_NAME)
          << QStringLiteral(QV_WEBENGINE_MODULE_PATH);
    return paths;
}

// Chromium refuses to start its sandbox for the root user and ends the whole
// process; as root the engine is only started with its sandbox turned off.
bool sandboxRefusedAsRoot()
{
    if (::geteuid() != 0)
        return false;
    if (qEnvironmentVariableIntValue("QTWEBENGINE_DISABLE_SANDBOX") != 0)
        return false;
    const QString flags = qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS");
    return !flags.contains(QLatin1String("--no-sandbox")) && !QCoreApplication::arguments().contains(QLatin1String("--no-sandbox"));
}

} // namespace

WebEngineBackend *WebEngineLoader::backend()
{
    LoadState &s = state();
    if (s.tried)
        return s.backend;
    s.tried = true;
    QStringList errors;
    // The engine shares GL contexts with the application; loaded later without
    // them asked for at start it would crash.
    if (!QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts)) {
        s.error = QStringLiteral("Qt::AA_ShareOpenGLContexts was not set before the application was made");
        qWarning().noquote() << "[WebView] the web engine could not be loaded:" << s.error;
        return nullptr;
    }
    if (sandboxRefusedAsRoot()) {
        s.error = QStringLiteral("the web engine cannot run as root with its sandbox (set QTWEBENGINE_DISABLE_SANDBOX=1)");
        qWarning().noquote() << "[WebView] the web engine could not be loaded:" << s.error;
        return nullptr;
    }
    for (const QString &path : candidates()) {
        if (!QFileInfo::exists(path))
            continue;
        QLibrary library(path);
        if (!library.load()) {
            errors << library.errorString();
            continue;
        }
        auto entry = reinterpret_cast<QvWebEngineBackendEntry>(library.resolve(QV_WEB_ENGINE_ENTRY));
        WebEngineBackend *backend = entry ? entry() : nullptr;
        if (!backend || backend->portVersion() != kWebEnginePortVersion) {
            errors << path + QStringLiteral(": not a web engine module of this program");
            continue;
        }
        s.backend = backend;
        return backend;
    }
    s.error = errors.isEmpty() ? QStringLiteral("web engine module not found") : errors.join(QStringLiteral("; "));
    qWarning().noquote() << "[WebView] the web engine could not be loaded:" << s.error;
    return nullptr;
}

bool WebEngineLoader::isLoaded()
{
    return state().backend != nullptr;
}

QString WebEngineLoader::errorString()
{
    return state().error;
}

} // namespace qv::webview
