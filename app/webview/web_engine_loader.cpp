#include "app/webview/web_engine_loader.h"

#include "app/core/modules/module_loader.h"
#include "app/webview/web_engine_port.h"
#include "platform/log.h"

#include <QCoreApplication>
#include <QDebug>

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
    // The engine shares GL contexts with the application; loaded later without
    // them asked for at start it would crash.
    if (!QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts)) {
        s.error = QStringLiteral("Qt::AA_ShareOpenGLContexts was not set before the application was made");
        qv::log::warning(qv::log::webview(), u"[WebView] ", QStringLiteral("the web engine could not be loaded: ") + s.error);
        return nullptr;
    }
    if (sandboxRefusedAsRoot()) {
        s.error = QStringLiteral("the web engine cannot run as root with its sandbox (set QTWEBENGINE_DISABLE_SANDBOX=1)");
        qv::log::warning(qv::log::webview(), u"[WebView] ", QStringLiteral("the web engine could not be loaded: ") + s.error);
        return nullptr;
    }
    s.backend = qv::loadBackendModule<WebEngineBackend>("QV_WEBENGINE_MODULE", QStringLiteral(QV_WEBENGINE_MODULE_NAME),
                                                        QStringLiteral(QV_WEBENGINE_MODULE_PATH), QV_WEB_ENGINE_ENTRY,
                                                        kWebEnginePortVersion, s.error);
    if (s.backend)
        return s.backend;
    qv::log::warning(qv::log::webview(), u"[WebView] ", QStringLiteral("the web engine could not be loaded: ") + s.error);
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
