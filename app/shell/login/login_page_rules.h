#pragma once

// The rules of the login page that need no widget: which addresses may get a
// code while the cooldown runs, the code countdown, the e-mail and invite
// patterns, the provider chosen after the sign-in options are known, and the
// probe of those options.
//
// Main thread.

#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include <qcoro/qcorotask.h>

class SessionPort;

inline const QString kProviderHalvento = QStringLiteral("halvento");
inline const QString kProviderQuorvex = QStringLiteral("quorvex");

// Which addresses got a code during the running countdown. Addresses are
// compared trimmed and lower-cased.
class LoginSendCodeGate
{
public:
    static constexpr int kMaxAddresses = 3;

    static QString normalise(const QString &email) { return email.trimmed().toLower(); }

    // Whether a code may not go to `email` now. Without a countdown nothing is
    // locked; during one the last address, any address that already got a
    // code, an empty address and, after three addresses, every new one are.
    bool isLocked(int countdown, const QString &email) const;
    // Records an address that got a code (an empty one is ignored).
    void rememberSent(const QString &email);
    void reset();

    const QString &lastEmail() const { return m_lastEmail; }
    const QSet<QString> &sentEmails() const { return m_sentEmails; }

private:
    QString m_lastEmail;
    QSet<QString> m_sentEmails;
};

// The 1-second countdown before the next code may be requested. When it runs
// out it resets the gate it was given.
class LoginCountdown : public QObject
{
    Q_OBJECT
public:
    static constexpr int kDefaultSeconds = 60;

    explicit LoginCountdown(LoginSendCodeGate &gate, QObject *parent = nullptr);

    // Restarts with `seconds`, or 60 when that is not above 0.
    void start(int seconds);
    // Stops without touching the gate; the countdown becomes 0.
    void cancel();
    int remaining() const { return m_remaining; }
    bool running() const { return m_remaining > 0; }

    // The tick length (tests shorten it).
    int tickMs = 1000;

signals:
    void changed();

private:
    void tick();

    LoginSendCodeGate &m_gate;
    QTimer m_timer;
    int m_remaining = 0;
};

namespace LoginRules {

enum class InviteHint { Idle, Checking, Ready, Invalid };

// Text before one at-sign, and a dot with text after it somewhere after the
// at-sign (trimmed; no end anchor, so what follows is not looked at). The
// account services have the last word on an address.
bool isEmail(const QString &text);
// A referral code ("halvento") is 1 to 32 non-space characters; an invite
// code ("quorvex") 4 to 32 letters, digits, "_" or "-". Checked trimmed.
bool isInviteValid(const QString &provider, const QString &text);
// The hint once the check has run: idle for an empty text.
InviteHint inviteHintFor(const QString &provider, const QString &text);
// What the invite field lets the user type for `provider`: for "quorvex" no
// whitespace and at most 32 characters; "halvento" takes the text as it is.
QString filterInviteInput(const QString &provider, const QString &text);

// The provider after the sign-in options are known. While the user has not
// picked one, no countdown runs and no code is typed: "halvento" when it is
// offered, else "quorvex". Otherwise the choice stays unless its provider is
// no longer offered.
QString providerAfterProbe(const QString &current, bool untouched, bool halvento, bool quorvex);

} // namespace LoginRules

// The outcome of asking which providers are offered.
struct LoginProbeOutcome
{
    bool failed = true;
    bool halvento = false;
    bool quorvex = false;

    bool operator==(const LoginProbeOutcome &) const = default;
};

// Asks the IM server's sign-in entry and, when it offers the partner service,
// confirms that one. An unusable entry, no answer from the partner, both
// providers off or an exception fail. `session` may go while it waits: the
// outcome is then a failure.
QCoro::Task<LoginProbeOutcome> probeLoginEntries(SessionPort *session);
