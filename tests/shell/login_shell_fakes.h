/*
 * Stands in for SessionPort without a server, so that a test decides each outcome. A test sets the
 * answer fields, drives the page or shell under test, then reads the counters and recorded
 * arguments. Changing a field tells nobody: the test must call notify() or notifyQr() afterwards
 * for listeners to look again. The coroutines finish without suspending, except reconnect(), which
 * can be held at the gate.
 */
#pragma once

// A scripted session for the login page and home shell tests: every answer is
// a member, every call is counted, and requests can be held until released.

#include "app/shell/session/session_port.h"

#include <QCoroSignal>

#include <chrono>
#include <stdexcept>

// Releases a held reconnect() through a signal. An opening is not remembered, so open() has an
// effect only on calls already waiting.
class FakeLoginGate : public QObject
{
    Q_OBJECT
public:
    void open() { emit opened(); }
signals:
    void opened();
};

class FakeLoginSession : public SessionPort
{
public:
    // Answers.
    LoginEntryConfig entry{true, true, true};
    // Has three states, since no answer at all (nullopt) is different from a plain false.
    std::optional<bool> partnerAnswer = true;
    bool throwOnEntry = false;
    bool sendOk = true;
    bool loginOk = true;
    bool reconnectOk = false;
    // This is a fixed number that does not count down. A test lowers it by hand and calls
    // notify().
    int cooldown = 60;
    std::optional<QString> error;
    QString qr = QStringLiteral("waiting");
    std::optional<QString> payload = QStringLiteral("qvlogin://companion?sid=1");
    std::optional<QString> nickname;
    std::optional<QString> savedEmail;
    QList<Conversation> list;
    QSet<QString> muted; // data ids
    bool online = false;
    // reconnect() does not touch this, so a test that holds a reconnect must set it itself to have
    // reconnecting() return true.
    bool busyReconnecting = false;
    bool holdReconnect = false;
    FakeLoginGate gate;

    // Calls.
    int qrStarts = 0;
    int qrStops = 0;
    int entryFetches = 0;
    QStringList sentTo;
    // Filled together with sentTo, so entries at the same index belong to one sendEmailCode()
    // call.
    QStringList sentProviders;
    struct Login
    {
        QString code, email;
        std::optional<QString> referral;
        QString provider;
    };
    // Attempts are recorded before the answer is given, so failed logins appear here too.
    QList<Login> logins;
    int rosterRefreshes = 0;
    int profileRefreshes = 0;
    int reconnects = 0;
    int logouts = 0;

    void notify() { emit changed(); }
    void notifyQr() { emit qrChanged(); }

    QCoro::Task<void> bootstrap() override { co_return; }
    QCoro::Task<void> restoreForSubWindow() override { co_return; }
    bool booting() const override { return false; }
    bool signedIn() const override { return false; }
    bool hasSavedLogin() const override { return false; }
    bool isQvVizoSession() const override { return false; }
    QCoro::Task<void> clearAllLocalChatHistory() override { co_return; }
    QCoro::Task<std::optional<HalventoProfile>> fetchQvVizoProfile() override { co_return std::nullopt; }
    QCoro::Task<HalventoBindReferralResult> bindQvVizoReferral(QString) override { co_return {}; }
    QString describeReferralBind(const HalventoBindReferralResult &) const override { return {}; }

    std::optional<QString> lastError() const override { return error; }
    int codeCooldownSeconds() const override { return cooldown; }
    std::optional<QString> savedLoginEmail() const override { return savedEmail; }
    QString qrState() const override { return qr; }
    std::optional<QString> qrPayload() const override { return payload; }
    std::optional<QString> qrScannedNickname() const override { return nickname; }
    void startQrLogin() override { ++qrStarts; }
    void stopQrLogin() override { ++qrStops; }
    QCoro::Task<bool> sendEmailCode(QString email, QString provider) override
    {
        sentTo << email;
        sentProviders << provider;
        co_return sendOk;
    }
    QCoro::Task<bool> loginWithEmailCode(QString code, QString email, std::optional<QString> referral,
                                         QString provider) override
    {
        logins.append({code, email, referral, provider});
        co_return loginOk;
    }
    QCoro::Task<LoginEntryConfig> fetchLoginEntry() override
    {
        ++entryFetches;
        // The exception is stored in the task and comes out where the caller awaits it, not at the
        // call. The fetch has been counted by then.
        if (throwOnEntry)
            throw std::runtime_error("boom");
        co_return entry;
    }
    QCoro::Task<std::optional<bool>> probeEmailLogin() override { co_return partnerAnswer; }

    // Gives the same user in every state, even though signedIn() returns false.
    std::optional<UserEntity> user() const override
    {
        UserEntity me;
        me.userUid = QStringLiteral("10001");
        me.nickname = QStringLiteral("Ada");
        return me;
    }
    QList<Conversation> conversations() const override { return list; }
    // Only the data id is compared, and the first argument is ignored.
    bool isConversationMuted(int, const QString &dataId) const override { return muted.contains(dataId); }
    bool reconnecting() const override { return busyReconnecting; }
    bool imOnline() const override { return online; }
    QCoro::Task<void> refreshRosterAndOffline() override
    {
        ++rosterRefreshes;
        co_return;
    }
    QCoro::Task<bool> reconnect() override
    {
        // Counted before the wait, so a test can see that a held call has begun.
        ++reconnects;
        if (holdReconnect) {
            // A timeout of -1 makes QCoro wait for the signal without limit.
            const std::chrono::milliseconds noLimit(-1);
            co_await qCoro(&gate, &FakeLoginGate::opened, noLimit);
        }
        // Read after the release, so a test can still choose the result while the call is held.
        co_return reconnectOk;
    }
    QCoro::Task<void> logout() override
    {
        ++logouts;
        co_return;
    }
    void refreshRosterProfiles() override { ++profileRefreshes; }
};

// An empty title is replaced by the id, so fakeConversation("a", 2) has both dataId and title "a"
// and 2 unread. The other fields keep their defaults.
inline Conversation fakeConversation(const QString &id, int unread, const QString &title = QString())
{
    Conversation c;
    c.dataId = id;
    c.unread = unread;
    c.title = title.isEmpty() ? id : title;
    return c;
}
