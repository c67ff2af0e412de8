#pragma once

#include <QString>

namespace qv::webview::engine {

// The document-start script of every page with the handler bridge: it defines
// window.qvWebView.callHandler(name, ...args), which returns a promise settled
// with the native handler's answer. Calls made before the web channel is up
// are queued and sent once it is.
QString bridgeScript();

} // namespace qv::webview::engine
