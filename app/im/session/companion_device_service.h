#pragma once

// Companion-device mode of one window's session: the QR login, the account
// credential relayed by the phone and its renewal, the packets the phone
// mirrors to this computer, the history roaming of a companion login and the
// kick-outs that end it. A confirmed QR login and an ended companion login
// are signalled (SessionLifecycle signs in and out); the packets the phone
// mirrors are handed back to ReceiveService. Main thread only.

#include "app/core/json/json.h"
#include "app/im/session/shared_flight.h"
#include "platform/preference_store.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <optional>

class ConversationService;
class ImLinkService;
class RevokeService;
class ServiceCommons;
class SignInState;
struct SessionEnvironment;

class CompanionDeviceService : public QObject
{
    Q_OBJECT
public:
    CompanionDeviceService(ServiceCommons &commons, SignInState &signIn, ImLinkService &link,
                           ConversationService &conversations, RevokeService &revokes, QObject *parent = nullptr);
    Q_DISABLE_COPY(CompanionDeviceService)

    // QR login for the login page: qrState() goes "loading", then "waiting"
    // and "scanned" (qrScannedNickname()) as the phone reports, then
    // "loggingIn" and qrLoginConfirmed(), and the task ends when that sign-in
    // has; final states "expired", "disabled", "rate", "error", or an unknown
    // poll status taken as it came. A new start or stopQrLogin() ends the
    // running one (the state keeps its value).
    QCoro::Task<void> startQrLogin();
    void stopQrLogin();
    // The IM login of a confirmed QR code ended (SessionLifecycle); one that
    // failed shows "error", unless a newer QR login (`generation` is the
    // confirmed one's) runs.
    void qrLoginEnded(int generation, bool signedIn);
    const QString &qrState() const { return m_qrState; }
    const std::optional<QString> &qrPayload() const { return m_qrPayload; }
    const std::optional<QString> &qrScannedNickname() const { return m_qrScannedNickname; }
    int qrGeneration() const { return m_qrGeneration; }

    // The account token in use was relayed by the phone.
    bool isDelegatedCredential() const;
    void clearDelegatedFlag();
    void startDelegatedCredentialTimer();
    void stopDelegatedCredentialTimer();
    QCoro::Task<void> renewDelegatedCredentialIfNeeded();
    const QTimer &delegatedCredentialTimer() const { return m_delegatedCredentialTimer; }

    // History of the companion login from the server, from the start of the
    // last complete roaming (or 3 days back); ingestRoamed stores one record
    // and answers whether it was new.
    QCoro::Task<void> roamFromServer(QString uid);
    QCoro::Task<bool> ingestRoamed(QString uid, Json record);

    // Packets of the IM link for this mode.
    void onKickOutInfo(int code, const QString &reason);
    void onReloginFailed(int code);
    // A packet the phone mirrored (typeu 52): the message it carries, for
    // ReceiveService to handle as its own (none: handled here or dropped).
    struct MirroredMessage
    {
        QString fingerPrint;
        QString from;
        QString content;
        qint64 typeu = 0;
    };
    std::optional<MirroredMessage> onMultiDeviceSync(const QString &content);
    QCoro::Task<void> onCredentialRelay(QString content);
    // Fingerprints of the mirrored packets already handled (oldest first).
    const QStringList &syncFingerprints() const { return m_syncFingerprints; }

    // The text shown after a companion login was ended for `reason`.
    static QString kickReasonText(const QString &reason);
    // The device name the phone shows for this computer.
    static QString pcDeviceName();

    // Pause between QR polls after a failed one, the least time between two
    // polls and the credential check's period (tests shorten them).
    int qrRetryMs = 2000;
    int qrMinPollIntervalMs = 1000;
    int delegatedCredentialIntervalMs = 20 * 60 * 1000;

Q_SIGNALS:
    // The QR login's state, code or scanning nickname changed.
    void qrChanged();
    // The phone relayed a new account credential.
    void credentialRelayed();
    // The phone confirmed the QR login of `generation`: the IM login's
    // authed_info, the sign-in under way (SignInState::signingIn()).
    void qrLoginConfirmed(const Json &authed, int generation);
    // The companion login was ended (kicked out or revoked): sign out
    // locally, showing `reason`.
    void loginEnded(const QString &reason);

private:
    const SessionEnvironment &env() const;
    // The key and credential of a confirmed poll reply kept; the authed_info
    // of its IM login, or none (the sign-in ended).
    QCoro::Task<std::optional<Json>> acceptQrConfirmation(Json pollReply, QString privateKey);
    void setQrState(const QString &state);
    // Tells the QR login's listeners of a change.
    void announceQr();

    ServiceCommons &m_commons;
    SignInState &m_signIn;
    ImLinkService &m_link;
    ConversationService &m_conversations;
    RevokeService &m_revokes;
    PreferenceStore m_prefs; // the delegated flag and the roaming marks
    QString m_qrState;
    std::optional<QString> m_qrPayload;
    std::optional<QString> m_qrScannedNickname;
    int m_qrGeneration = 0;
    QStringList m_syncFingerprints; // ordered, no duplicates
    QTimer m_delegatedCredentialTimer;
    // The sign-in of a confirmed QR code under way.
    std::shared_ptr<SharedFlight> m_qrSignIn;
};
