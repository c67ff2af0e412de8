/*
 * Adapts one SessionServices object to the SessionPort interface, so that window code can drive a
 * session without including that class. Its calls cover start-up, sign-in by email code or QR,
 * account details, the conversation list and the connection. Plain getters hand back a value at
 * once, while work that may wait comes back as a QCoro task, such as restoreForSubWindow(), which
 * a secondary window awaits before it builds its page.
 */
#pragma once

// The windows' view of a window's SessionServices: what the entry, the root
// page and the settings page read and call. hooks() make it a window's port
// (the entry sets them on every window of the program; tests set fakes).
//
// Main thread.

#include "app/shell/session/session_port.h"

#include <QPointer>

class SessionServices;

class SessionServicesPort : public SessionPort
{
    Q_OBJECT
public:
    explicit SessionServicesPort(SessionServices &session);

    static SessionPortHooks hooks();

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

    std::optional<QString> lastError() const override;
    bool sendingCode() const override;
    bool signingIn() const override;
    int codeCooldownSeconds() const override;
    std::optional<QString> savedLoginEmail() const override;
    QString qrState() const override;
    std::optional<QString> qrPayload() const override;
    std::optional<QString> qrScannedNickname() const override;
    void startQrLogin() override;
    void stopQrLogin() override;
    // The coroutine calls take their strings and entities by value: the coroutine's frame then
    // holds its own copies, which stay valid after the caller's have gone.
    QCoro::Task<bool> sendEmailCode(QString email, QString provider) override;
    QCoro::Task<bool> loginWithEmailCode(QString code, QString email, std::optional<QString> referral,
                                         QString provider) override;
    QCoro::Task<LoginEntryConfig> fetchLoginEntry() override;
    QCoro::Task<std::optional<bool>> probeEmailLogin() override;

    std::optional<UserEntity> user() const override;
    QList<Conversation> conversations() const override;
    bool isConversationMuted(int alarmType, const QString &dataId) const override;
    int unreadFriendRequests() const override;
    bool reconnecting() const override;
    bool imOnline() const override;
    QCoro::Task<void> refreshRosterAndOffline() override;
    // HomeShell takes false as a failure and then shows lastError(), or a general text when that
    // is empty.
    QCoro::Task<bool> reconnect() override;
    QCoro::Task<void> logout() override;
    void refreshRosterProfiles() override;
    QCoro::Task<std::optional<Conversation>> ensureFriendConversation(FriendEntity friendEntity) override;

private:
    // Not owned; the QPointer turns null when the session object is destroyed, so a port that
    // outlives it can tell.
    QPointer<SessionServices> m_session;
};
