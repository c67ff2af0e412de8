#pragma once

// Loads the web engine module the first time something asks for it. Until
// then no library of the web engine is mapped into the process; the program's
// start never comes here.
//
// The module is looked up beside the program (../lib/ and the program's own
// folder), then where the build put it. QV_WEBENGINE_MODULE names another file.
//
// A program that makes web views sets Qt::AA_ShareOpenGLContexts before its
// QApplication (without it the engine is not loaded).
//
// Main thread.

#include <QString>

namespace qv::webview {

class WebEngineBackend;

class WebEngineLoader
{
public:
    // The loaded engine; null when the module could not be loaded (the reason
    // is logged once and kept in errorString()).
    static WebEngineBackend *backend();
    // True once backend() has loaded the module.
    static bool isLoaded();
    static QString errorString();
};

} // namespace qv::webview
