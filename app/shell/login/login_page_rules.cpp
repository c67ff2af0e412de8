#include "app/shell/login/login_page_rules.h"

#include "app/shell/session/session_port.h"
#include "platform/log.h"

#include <QPointer>
#include <QRegularExpression>

#include <exception>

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
    m_remaining = seconds > 0 ? seconds : kDefaultSeconds;
    m_timer.start(tickMs);
    emit changed();
}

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

EmailProblem emailProblem(const QString &text)
{
    const QString address = text.trimmed();
    if (address.isEmpty())
        return EmailProblem::Empty;
    static const QRegularExpression space(QStringLiteral("\\s"));
    if (address.contains(space))
        return EmailProblem::Spaces;
    if (address.count(u'@') != 1)
        return EmailProblem::AtSigns;
    const qsizetype at = address.indexOf(u'@');
    if (at == 0)
        return EmailProblem::NoName;
    // The name takes letters, digits and the few marks an address may hold
    // ("ann,bob" or "a..b" is no one's name), in dot-separated runs.
    static const QRegularExpression name(QStringLiteral(
        "^[\\p{L}\\p{M}\\p{N}!#$%&'*+/=?^_`{|}~-]+(?:\\.[\\p{L}\\p{M}\\p{N}!#$%&'*+/=?^_`{|}~-]+)*$"));
    if (!name.match(address.left(at)).hasMatch())
        return EmailProblem::BadName;
    static const QRegularExpression domain(
        QStringLiteral("^[\\p{L}\\p{N}](?:[\\p{L}\\p{N}-]*[\\p{L}\\p{N}])?(?:\\.[\\p{L}\\p{N}](?:[\\p{L}\\p{N}-]*[\\p{L}\\p{N}])?)+$"));
    if (!domain.match(address.mid(at + 1)).hasMatch())
        return EmailProblem::NoDomain;
    return EmailProblem::None;
}

bool isEmail(const QString &text)
{
    return emailProblem(text) == EmailProblem::None;
}

QString emailProblemKey(EmailProblem problem)
{
    switch (problem) {
    case EmailProblem::None:
        return {};
    case EmailProblem::Empty:
        return QStringLiteral("login.emailInvalid");
    case EmailProblem::Spaces:
        return QStringLiteral("login.emailSpaces");
    case EmailProblem::AtSigns:
        return QStringLiteral("login.emailAtSigns");
    case EmailProblem::NoName:
        return QStringLiteral("login.emailNoName");
    case EmailProblem::BadName:
        return QStringLiteral("login.emailBadName");
    case EmailProblem::NoDomain:
        return QStringLiteral("login.emailNoDomain");
    }
    return QStringLiteral("login.emailInvalid");
}

bool isInviteValid(const QString &provider, const QString &text)
{
    static const QRegularExpression referral(QStringLiteral("^\\S{1,32}$"));
    static const QRegularExpression invite(QStringLiteral("^[A-Za-z0-9_-]{4,32}$"));
    const QString code = text.trimmed();
    return (provider == kProviderQuorvex ? invite : referral).match(code).hasMatch();
}

InviteHint inviteHintFor(const QString &provider, const QString &text)
{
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
    return out.left(32);
}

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
