#pragma once

// The launcher of the main window: opens a catalogue DApp in a window of its
// own (its detail fetched first when the list left its scopes out, refused
// with a notice when a desktop window cannot show it) and outside links in
// an isolated DApp window keyed by their host ("ad-" + host).
//
// The window registry behind it is the shell's (openWindow).
//
// Main thread.

#include "app/core/models/dapp_info.h"
#include "app/webview/dapp_launcher.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class DappWindowLauncher : public DappLauncher
{
public:
    struct Hooks
    {
        // The catalogue's detail of a DApp id; none on any failure.
        std::function<QCoro::Task<std::optional<DappInfo>>(QString id)> getDetail;
        // Opens the DApp's window or brings it forward; false with `error`
        // set when no window could be opened.
        std::function<bool(const DappInfo &dapp, bool untrustedWeb, QString *error)> openWindow;
    };

    explicit DappWindowLauncher(Hooks hooks);

    // True when a window was opened or brought forward; false after a notice
    // over `context` (none when `context` is gone).
    QCoro::Task<bool> open(QWidget *context, DappInfo dapp);
    // True when a window was opened.
    bool openUntrusted(QWidget *context, const QString &url, const QString &name = {});
    void openUntrustedWeb(QWidget *context, const QString &url, const QString &name = {}) override;

    // The record of an outside link (`url` already accepted).
    static DappInfo untrustedDapp(const QUrl &url, const QString &name);
    // Whether a window argument's "untrusted_web" makes the window trusted:
    // only the JSON boolean true makes it untrusted.
    static bool trustedFromArgs(const Json &args);

private:
    Hooks m_hooks;
};
