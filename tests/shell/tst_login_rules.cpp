// The login page's rules without widgets: the send-code gate, the countdown,
// the e-mail and invite patterns, the provider after the probe and the probe's
// outcomes.
#include "app/shell/login/login_page_rules.h"
#include "login_shell_fakes.h"
#include "testutil/test_main.h"

#include <QCoroTask>
#include <QTest>

namespace tst_login_rules {

namespace {

// Checks the decisions behind the login page as plain values, with no widget created. Table-driven
// tests list their cases in a _data slot; Qt Test then runs the slot of the same name once per
// row, which fetches its columns by name and type. The send-code gate and the countdown are partly
// tested together, because the countdown empties the gate it was built on when it runs out. The
// probe is a coroutine, so a helper blocks until it ends and hands back its outcome, while a fake
// session supplies the answers the probe asks for.
template<class T>
T await(QCoro::Task<T> task)
{
    // QCoro tasks can be moved but not copied, hence the move. waitFor runs an event loop until
    // the task ends, so a task that suspends can still finish; an exception left in the task is
    // thrown again here.
    return QCoro::waitFor(std::move(task));
}

} // namespace

// A Q_OBJECT class in a source file needs its moc output included at the end of that file, or its
// meta-object would be missing at link time.
class TestLoginRules : public QObject
{
    Q_OBJECT

private slots:
    void sendGate_data()
    {
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<int>("countdown");
        QTest::addColumn<QString>("email");
        QTest::addColumn<bool>("locked");
        const QStringList one{QStringLiteral("a@x.io")};
        const QStringList three{QStringLiteral("a@x.io"), QStringLiteral("b@x.io"), QStringLiteral("c@x.io")};
        QTest::newRow("no countdown: never locked") << three << 0 << "a@x.io" << false;
        QTest::newRow("same address, other case and spaces") << one << 42 << "  A@X.io " << true;
        QTest::newRow("empty address while counting") << one << 42 << "  " << true;
        QTest::newRow("new address is allowed") << one << 42 << "b@x.io" << false;
        QTest::newRow("an earlier address stays locked")
            << QStringList{QStringLiteral("a@x.io"), QStringLiteral("b@x.io")} << 42 << "a@x.io" << true;
        QTest::newRow("fourth address is refused") << three << 42 << "d@x.io" << true;
    }
    void sendGate()
    {
        QFETCH(QStringList, sent);
        QFETCH(int, countdown);
        QFETCH(QString, email);
        QFETCH(bool, locked);
        LoginSendCodeGate gate;
        for (const QString &address : sent)
            gate.rememberSent(address);
        QCOMPARE(gate.isLocked(countdown, email), locked);
    }

    // Blank input must leave no entry, or it would use up one of the three places. After reset()
    // the address is free although 10 seconds are still passed in, since the list no longer holds
    // it.
    void sendGateIgnoresEmptyAndResets()
    {
        LoginSendCodeGate gate;
        gate.rememberSent(QStringLiteral("   "));
        QVERIFY(gate.sentEmails().isEmpty());
        gate.rememberSent(QStringLiteral(" Me@X.io"));
        QCOMPARE(gate.lastEmail(), QStringLiteral("me@x.io"));
        gate.reset();
        QVERIFY(!gate.isLocked(10, QStringLiteral("me@x.io")));
    }

    void countdownRunsOutAndFreesTheGate()
    {
        LoginSendCodeGate gate;
        gate.rememberSent(QStringLiteral("a@x.io"));
        LoginCountdown countdown(gate);
        // Has to be set before start(). With 5 ms a tick, a countdown from 3 ends in about 15 ms
        // instead of three seconds.
        countdown.tickMs = 5;
        countdown.start(3);
        // The event loop has not run since start(), so the full 3 is still there. QTRY_COMPARE
        // below runs the loop and lets the ticks through.
        QCOMPARE(countdown.remaining(), 3);
        QVERIFY(gate.isLocked(countdown.remaining(), QStringLiteral("a@x.io")));
        QTRY_COMPARE(countdown.remaining(), 0);
        QVERIFY(!countdown.running());
        // Running out empties the list, so the next round starts with all three places free.
        // cancel() differs: it leaves the list as it was.
        QVERIFY(gate.sentEmails().isEmpty());
    }

    // Zero or less is replaced by 60 seconds; a positive value such as 30 is taken as it is.
    void countdownWithoutCooldownTakesSixtySeconds_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<int>("expected");
        QTest::newRow("0") << 0 << 60;
        QTest::newRow("negative") << -5 << 60;
        QTest::newRow("given") << 30 << 30;
    }
    void countdownWithoutCooldownTakesSixtySeconds()
    {
        QFETCH(int, seconds);
        QFETCH(int, expected);
        LoginSendCodeGate gate;
        LoginCountdown countdown(gate);
        countdown.start(seconds);
        QCOMPARE(countdown.remaining(), expected);
        // Cancelling (a provider switch) leaves the gate to its caller.
        gate.rememberSent(QStringLiteral("a@x.io"));
        countdown.cancel();
        QCOMPARE(countdown.remaining(), 0);
        QCOMPARE(gate.sentEmails().size(), 1);
    }

    // Text before one at-sign, then a dot with text after it: the trimmed
    // address must match "^[^@]+@[^@]+\.[^@]+", with no end anchor.
    void emailPattern_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << "ada@example.com" << true;
        QTest::newRow("trimmed") << "  ada@example.com " << true;
        QTest::newRow("a dot anywhere after the at-sign") << "a@b.c" << true;
        QTest::newRow("non-Latin") << "用户@例子.测试" << true;
        QTest::newRow("no end anchor: a space after") << "a@b.c d" << true;
        QTest::newRow("no end anchor: an at-sign after") << "a@b.c@d" << true;
        QTest::newRow("typed onto a kept address") << "alice@example.orgalice@example.org" << true;
        QTest::newRow("space in the name") << "ad a@example.com" << true;
        QTest::newRow("comma in the name") << "ann,bob@example.org" << true;
        // The class [^@] takes dots too, so "b." stands before the last dot and "c" after it.
        QTest::newRow("two dots") << "a@b..c" << true;
        QTest::newRow("no dot after the at-sign") << "a.b@example" << false;
        // After "a@" a dot must come before any further at-sign, but "b@" comes first. The start
        // anchor keeps the match from beginning at b.
        QTest::newRow("second at-sign before the dot") << "a@b@c.d" << false;
        QTest::newRow("no at-sign") << "ada.example.com" << false;
        QTest::newRow("nothing before the at-sign") << "@b.c" << false;
        QTest::newRow("dot right after the at-sign") << "a@.c" << false;
        QTest::newRow("nothing after the dot") << "a@b." << false;
        QTest::newRow("empty") << " " << false;
    }
    void emailPattern()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(LoginRules::isEmail(text), valid);
    }

    // Two steps are checked in a row: what the field keeps of the typed text, then the hint for
    // what was kept. For quorvex the filter drops whitespace and cuts the length; the halvento
    // rows keep the text unchanged and leave the judgement to the hint.
    void inviteRules_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept"); // what the field takes
        QTest::addColumn<int>("hint");     // LoginRules::InviteHint
        using H = LoginRules::InviteHint;
        // The space goes first, leaving abc1 with four characters, which is enough. The next row
        // has three and is refused.
        QTest::newRow("quorvex takes no whitespace") << "quorvex" << "ab c1" << "abc1" << int(H::Ready);
        QTest::newRow("quorvex too short") << "quorvex" << "ab1" << "ab1" << int(H::Invalid);
        QTest::newRow("quorvex odd character") << "quorvex" << "ab#12" << "ab#12" << int(H::Invalid);
        QTest::newRow("quorvex cut at 32") << "quorvex" << QString(40, u'a') << QString(32, u'a') << int(H::Ready);
        QTest::newRow("halvento one character") << "halvento" << "x" << "x" << int(H::Ready);
        QTest::newRow("halvento inner space") << "halvento" << "ab c" << "ab c" << int(H::Invalid);
        // The field keeps the spaces; the hint ignores them and judges "ab". An inner space, as in
        // the row above, is not forgiven.
        QTest::newRow("halvento outer spaces trimmed") << "halvento" << "  ab " << "  ab " << int(H::Ready);
        QTest::newRow("halvento 33 characters") << "halvento" << QString(33, u'a') << QString(33, u'a') << int(H::Invalid);
        QTest::newRow("blank is idle") << "halvento" << "   " << "   " << int(H::Idle);
    }
    void inviteRules()
    {
        QFETCH(QString, provider);
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QFETCH(int, hint);
        // The hint gets the filtered text, not the typed one, so the 40 characters of the quorvex
        // row are judged as 32.
        const QString taken = LoginRules::filterInviteInput(provider, typed);
        QCOMPARE(taken, kept);
        QCOMPARE(int(LoginRules::inviteHintFor(provider, taken)), hint);
    }

    // An untouched choice moves to halvento whenever that is available. A choice the user made
    // stays while its provider is available and otherwise moves to the other one. No row has both
    // missing, because the probe reports that case as failed.
    void providerAfterProbe_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<bool>("untouched");
        QTest::addColumn<bool>("halvento");
        QTest::addColumn<bool>("quorvex");
        QTest::addColumn<QString>("expected");
        QTest::newRow("untouched, both: halvento") << "quorvex" << true << true << true << "halvento";
        QTest::newRow("untouched, only quorvex") << "halvento" << true << false << true << "quorvex";
        QTest::newRow("picked quorvex stays") << "quorvex" << false << true << true << "quorvex";
        QTest::newRow("picked halvento gone: quorvex") << "halvento" << false << false << true << "quorvex";
        QTest::newRow("picked quorvex gone: halvento") << "quorvex" << false << true << false << "halvento";
    }
    void providerAfterProbe()
    {
        QFETCH(QString, current);
        QFETCH(bool, untouched);
        QFETCH(bool, halvento);
        QFETCH(bool, quorvex);
        QFETCH(QString, expected);
        QCOMPARE(LoginRules::providerAfterProbe(current, untouched, halvento, quorvex), expected);
    }

    // The partner's answer matters when the entry offers halvento: no answer then fails the whole
    // probe, even with quorvex on offer, while a plain no just removes halvento. The probe also
    // fails when no provider is left.
    void probeOutcomes_data()
    {
        QTest::addColumn<bool>("entryOk");
        QTest::addColumn<bool>("offersQuorvex");
        QTest::addColumn<bool>("offersHalvento");
        QTest::addColumn<int>("partner"); // -1 no answer, 0 no, 1 yes
        QTest::addColumn<bool>("throws");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<bool>("halvento");
        QTest::addColumn<bool>("quorvex");
        QTest::newRow("both") << true << true << true << 1 << false << false << true << true;
        QTest::newRow("partner says no") << true << true << true << 0 << false << false << false << true;
        QTest::newRow("partner silent") << true << true << true << -1 << false << true << false << false;
        // Has the same missing answer as the row above but succeeds, which shows that the answer
        // is not needed when halvento is not offered.
        QTest::newRow("partner not offered: not asked") << true << true << false << -1 << false << false << false << true;
        QTest::newRow("only partner") << true << false << true << 1 << false << false << true << false;
        QTest::newRow("both off") << true << false << true << 0 << false << true << false << false;
        QTest::newRow("unusable entry") << false << true << true << 1 << false << true << false << false;
        // The other columns equal those of "both", so the throw alone turns the outcome into a
        // failure.
        QTest::newRow("exception") << true << true << true << 1 << true << true << false << false;
    }
    void probeOutcomes()
    {
        QFETCH(bool, entryOk);
        QFETCH(bool, offersQuorvex);
        QFETCH(bool, offersHalvento);
        QFETCH(int, partner);
        QFETCH(bool, throws);
        FakeLoginSession session;
        session.entry = LoginEntryConfig{entryOk, offersQuorvex, offersHalvento};
        // Turns the column into three states: -1 becomes an empty optional, 0 false and 1 true.
        session.partnerAnswer = partner < 0 ? std::nullopt : std::optional<bool>(partner == 1);
        session.throwOnEntry = throws;
        // The probe must turn a throwing session into an outcome itself; an exception that left it
        // would come out of await and never reach the comparison.
        const LoginProbeOutcome outcome = await(probeLoginEntries(&session));
        QFETCH(bool, failed);
        QFETCH(bool, halvento);
        QFETCH(bool, quorvex);
        // The outcome lists halvento before quorvex, the entry config above the other way round.
        // The outer parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(outcome, (LoginProbeOutcome{failed, halvento, quorvex}));
    }

    void probeWithoutSessionFails()
    {
        // A null session is a valid argument and gives a failed outcome.
        QVERIFY(await(probeLoginEntries(nullptr)).failed);
    }
};

QV_TEST_MAIN(TestLoginRules)

} // namespace tst_login_rules

#include "tst_login_rules.moc"
