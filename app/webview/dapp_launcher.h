#pragma once

// Opens outside web pages in the DApp browser window. Chat texts hand every
// link the user clicks to openUntrustedWeb() of their window's launcher: the
// shell sets DappLauncherHooks on each window once the DApp windows exist.
// Until then the stand-in checks the address the same way and reports that no
// page could be opened.
//
// Main thread.

#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

class QWidget;
class DappLauncher;

// The launcher of a window, set on its context by the shell.
struct DappLauncherHooks
{
    std::shared_ptr<DappLauncher> launcher;
};

class DappLauncher
{
public:
    virtual ~DappLauncher() = default;

    // The launcher of the window that holds `context` (the stand-in when the
    // window has none).
    static DappLauncher &of(const QWidget *context);

    // The address to open: trimmed and parsed, http or https with a host and
    // no user name or password before it; none otherwise.
    static std::optional<QUrl> acceptedUrl(const QString &url);

    // Opens `url` as a web page of its own DApp entry ("ad-" + host, named
    // `name` or the host). An address that is not acceptable shows
    // "dapp.invalidUrl" over `context` and opens nothing.
    virtual void openUntrustedWeb(QWidget *context, const QString &url, const QString &name = {}) = 0;
};

// The stand-in: checks the address, then logs and shows that the page could
// not be opened (there is no DApp window to open it in).
class NullDappLauncher : public DappLauncher
{
public:
    void openUntrustedWeb(QWidget *context, const QString &url, const QString &name = {}) override;
};
