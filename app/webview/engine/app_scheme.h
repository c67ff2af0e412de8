#pragma once

// The program's own pages under kAppScheme ("qvapp://<folder>/<file>"), served
// from the resources under ":/webapp/<folder>/<file>".

class QWebEngineProfile;

namespace qv::webview::engine {

// Makes the scheme known to the engine (secure, local, host syntax). Runs once,
// before the first profile is made.
void registerAppScheme();
// Lets `profile`'s pages load the program's own pages.
void installAppScheme(QWebEngineProfile *profile);

} // namespace qv::webview::engine
