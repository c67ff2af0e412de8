#pragma once

// The windows' view of a window's SessionController: what the entry, the root
// page and the settings page read and call. installDefault() makes it the
// port of every window unless a port factory is already set (tests give
// fakes).
//
// Main thread.

#include "app/ui/windows/session_port.h"

#include <QPointer>

class SessionController;

class SessionControllerPort : public SessionPort
{
    Q_OBJECT
public:
    explicit SessionControllerPort(SessionController &session);

    static void installDefault();

    QCoro::Task<void> bootstrap() override;
    QCoro::Task<void> restoreForSubWindow() override;

    bool booting() const override;
    bool signedIn() const override;
    bool hasSavedLogin() const override;

    bool isQvVizoSession() const override;
    QCoro::Task<void> clearAllLocalChatHistory() override;
    QCoro::Task<std::optional<HalventoProfile>> fetchQvVizoProfile() override;
    QCoro::Task<HalventoBindReferralResult> bindQvVizoReferral(QString code) override;
    QString describeReferralBind(const HalventoBindReferralResult &result) const override;

private:
    QPointer<SessionController> m_session;
};
