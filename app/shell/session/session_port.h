#pragma once

// What the windows and the settings page need of the window's session
// controller. The program's entry sets SessionPortHooks on each window; the
// port is made by them when the window first asks (tests set hooks that make
// a fake). A window without them runs without a session (no sign-in: the home
// shows the login placeholder).
//
// Main thread.

#include "app/core/models/conversation.h"
#include "app/core/models/friend_entity.h"
#include "app/core/models/user_entity.h"
#include "app/im/account/halvento_records.h"

#include <QList>

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class SessionPort;
class WindowContext;

// How a window gets its session port, set on the window's context.
struct SessionPortHooks
{
    std::function<std::unique_ptr<SessionPort>(WindowContext &)> make;
};

class SessionPort : public QObject
{
    Q_OBJECT
public:
    // The window's port: the one already kept by the window, else one made by
    // the window's SessionPortHooks (and kept), else null.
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

    // The login page. Defaults: a session that offers nothing (no QR code, no
    // providers, every request refused).
    virtual std::optional<QString> lastError() const { return std::nullopt; }
    virtual bool sendingCode() const { return false; }
    virtual bool signingIn() const { return false; }
    virtual int codeCooldownSeconds() const { return 60; }
    virtual std::optional<QString> savedLoginEmail() const { return std::nullopt; }
    virtual QString qrState() const { return {}; }
    virtual std::optional<QString> qrPayload() const { return std::nullopt; }
    virtual std::optional<QString> qrScannedNickname() const { return std::nullopt; }
    virtual void startQrLogin() {}
    virtual void stopQrLogin() {}
    virtual QCoro::Task<bool> sendEmailCode(QString email, QString provider);
    virtual QCoro::Task<bool> loginWithEmailCode(QString code, QString email, std::optional<QString> referral,
                                                 QString provider);
    // Which providers the IM server offers, and whether the partner service
    // really takes e-mail sign-ins (none: no answer).
    virtual QCoro::Task<LoginEntryConfig> fetchLoginEntry();
    virtual QCoro::Task<std::optional<bool>> probeEmailLogin();

    // The home shell.
    virtual std::optional<UserEntity> user() const { return std::nullopt; }
    virtual QList<Conversation> conversations() const { return {}; }
    virtual bool isConversationMuted(int alarmType, const QString &dataId) const;
    // Friend requests received and not seen yet (the Contacts badge).
    virtual int unreadFriendRequests() const { return 0; }
    virtual bool reconnecting() const { return false; }
    virtual bool imOnline() const { return false; }
    virtual QCoro::Task<void> refreshRosterAndOffline();
    virtual QCoro::Task<bool> reconnect();
    virtual QCoro::Task<void> logout();
    virtual void refreshRosterProfiles() {}
    // The one-to-one conversation with `friendEntity`, made when missing.
    virtual QCoro::Task<std::optional<Conversation>> ensureFriendConversation(FriendEntity friendEntity);

signals:
    // Any state above changed, but the QR login's.
    void changed();
    // The QR login's state, code or scanning nickname changed.
    void qrChanged();
};
