/*
 * Decides when another code may be sent, what counts as a valid address or invite, and which
 * provider to offer. The gate remembers addresses, and the countdown holds a reference to it so
 * that running out clears that memory; the gate must therefore outlive the countdown. The text
 * rules keep no state. The probe asks the session in up to two steps and gives one combined
 * outcome.
 */
#include "app/shell/login/login_page_rules.h"

#include "app/shell/session/session_port.h"
#include "platform/log.h"

#include <QPointer>
#include <QRegularExpression>

#include <exception>

// Locks only while a countdown runs. An empty address or one already sent to is then refused,
// while a new address passes until kMaxAddresses have been remembered.
bool LoginSendCodeGate::isLocked(int countdown, const QString &email) const
{
    if (countdown <= 0)
        return false;
    const QString address = normalise(email);
    if (address.isEmpty() || address == m_lastEmail || m_sentEmails.contains(address))
        return true;
    return m_sentEmails.size() >= kMaxAddresses;
}

void LoginSendCodeGate::rememberSent(const QString &email)
{
    const QString address = normalise(email);
    if (address.isEmpty())
        return;
    m_lastEmail = address;
    m_sentEmails.insert(address);
}

void LoginSendCodeGate::reset()
{
    m_lastEmail.clear();
    m_sentEmails.clear();
}

LoginCountdown::LoginCountdown(LoginSendCodeGate &gate, QObject *parent)
    : QObject(parent)
    , m_gate(gate)
{
    connect(&m_timer, &QTimer::timeout, this, &LoginCountdown::tick);
}

void LoginCountdown::start(int seconds)
{
    m_timer.stop();
    // Zero or a negative number of seconds falls back to the default, so a started countdown is
    // always above zero.
    m_remaining = seconds > 0 ? seconds : kDefaultSeconds;
    m_timer.start(tickMs);
    emit changed();
}

// Unlike running out, this leaves the gate's addresses in place, so they are locked again if
// another countdown starts.
void LoginCountdown::cancel()
{
    m_timer.stop();
    if (m_remaining == 0)
        return;
    m_remaining = 0;
    emit changed();
}

void LoginCountdown::tick()
{
    // From 3 the ticks give 2, 1 and 0. The gate is cleared before changed() goes out, so a
    // listener reading it finds it already open.
    if (m_remaining <= 1) {
        m_timer.stop();
        m_gate.reset();
        m_remaining = 0;
    } else {
        --m_remaining;
    }
    emit changed();
}

namespace LoginRules {

bool isEmail(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^[^@]+@[^@]+\\.[^@]+"));
    return pattern.match(text.trimmed()).hasMatch();
}

// Quorvex codes take 4 to 32 letters, digits, underscores or hyphens; any other provider takes 1
// to 32 characters without whitespace. "ab1" is thus valid as a referral but too short as an
// invite.
bool isInviteValid(const QString &provider, const QString &text)
{
    static const QRegularExpression referral(QStringLiteral("^\\S{1,32}$"));
    static const QRegularExpression invite(QStringLiteral("^[A-Za-z0-9_-]{4,32}$"));
    const QString code = text.trimmed();
    return (provider == kProviderQuorvex ? invite : referral).match(code).hasMatch();
}

InviteHint inviteHintFor(const QString &provider, const QString &text)
{
    // Blank text is tested first, because both patterns would call it invalid.
    if (text.trimmed().isEmpty())
        return InviteHint::Idle;
    return isInviteValid(provider, text) ? InviteHint::Ready : InviteHint::Invalid;
}

QString filterInviteInput(const QString &provider, const QString &text)
{
    if (provider != kProviderQuorvex)
        return text;
    QString out;
    for (const QChar c : text) {
        if (!c.isSpace())
            out += c;
    }
    // Cut after the spaces are gone, so they don't use up the 32 characters. Other unsuitable
    // characters stay and make the hint Invalid.
    return out.left(32);
}

// An untouched form prefers Halvento when it is offered. A touched one keeps its provider unless
// the probe ruled that one out. At least one must be offered, which applyLoginConfig() checks
// beforehand.
QString providerAfterProbe(const QString &current, bool untouched, bool halvento, bool quorvex)
{
    if (untouched)
        return halvento ? kProviderHalvento : kProviderQuorvex;
    if (current == kProviderHalvento && !halvento)
        return kProviderQuorvex;
    if (current == kProviderQuorvex && !quorvex)
        return kProviderHalvento;
    return current;
}

} // namespace LoginRules

QCoro::Task<LoginProbeOutcome> probeLoginEntries(SessionPort *session)
{
    // The session can be destroyed during either wait, so the guard is tested again after each
    // one.
    QPointer<SessionPort> guard(session);
    LoginProbeOutcome outcome;
    try {
        if (!guard)
            co_return outcome;
        QCoro::Task<LoginEntryConfig> entryTask = guard->fetchLoginEntry();
        const LoginEntryConfig entry = co_await entryTask;
        if (!guard || !entry.ok)
            co_return outcome;
        bool halvento = false;
        if (entry.halventoEnabled) {
            QCoro::Task<std::optional<bool>> probeTask = guard->probeEmailLogin();
            const std::optional<bool> answer = co_await probeTask;
            // No answer differs from a "no": it ends the probe even if Quorvex is enabled, while a
            // "no" with Quorvex enabled still succeeds.
            if (!guard || !answer)
                co_return outcome;
            halvento = *answer;
        }
        if (!halvento && !entry.quorvexEnabled)
            co_return outcome;
        outcome = {false, halvento, entry.quorvexEnabled};
    } catch (const std::exception &e) {
        qv::log::line(qv::log::shell(), u"【登录】", QStringLiteral("登录方式探测失败: ") + QString::fromUtf8(e.what()));
        outcome = {};
    }
    co_return outcome;
}
