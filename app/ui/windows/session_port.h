#pragma once

// What the windows and the settings page need of the window's session
// controller. The session layer provides one per window: it installs a factory
// once (SessionPort::setFactory) and the entry asks it for each window; tests
// give a fake. Without a factory the windows run without a session (no
// sign-in: the home shows the login placeholder).
//
// Main thread.

#include "app/im/account/halvento_records.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class WindowContext;

class SessionPort : public QObject
{
    Q_OBJECT
public:
    using Factory = std::function<std::unique_ptr<SessionPort>(WindowContext &)>;
    static void setFactory(Factory factory);
    static bool hasFactory();
    // The window's port: the one already kept by the window, else one made by
    // the factory (and kept), else null.
    static SessionPort *of(WindowContext &window);

    // Start-up: the main window boots, a secondary window restores.
    virtual QCoro::Task<void> bootstrap() = 0;
    virtual QCoro::Task<void> restoreForSubWindow() = 0;

    virtual bool booting() const = 0;
    virtual bool signedIn() const = 0;
    // A saved user or a saved login e-mail exists.
    virtual bool hasSavedLogin() const = 0;

    // Settings.
    virtual bool isQvVizoSession() const = 0;
    // Throws (std::exception) when clearing fails.
    virtual QCoro::Task<void> clearAllLocalChatHistory() = 0;
    virtual QCoro::Task<std::optional<HalventoProfile>> fetchQvVizoProfile() = 0;
    virtual QCoro::Task<HalventoBindReferralResult> bindQvVizoReferral(QString code) = 0;
    virtual QString describeReferralBind(const HalventoBindReferralResult &result) const = 0;

signals:
    // Any state above changed.
    void changed();
};
