#pragma once

// Opens outside web pages in the DApp browser window. Chat texts hand every
// link the user clicks to openUntrustedWeb(); the DApp browser installs its
// launcher with setInstance() when it exists. Until then the stand-in checks
// the address the same way and reports that no page could be opened.
//
// Main thread.

#include <QString>
#include <QUrl>

#include <optional>

class QWidget;

class DappLauncher
{
public:
    virtual ~DappLauncher() = default;

    // The launcher in force (the stand-in unless one was installed).
    static DappLauncher &instance();
    // Installs `launcher` (not owned; null restores the stand-in).
    static void setInstance(DappLauncher *launcher);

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
