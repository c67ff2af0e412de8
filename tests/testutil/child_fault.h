#pragma once

// What fails a test in a program it started as a child (the development
// server, a flow's second program, a command-line tool): a sanitizer's report
// (AddressSanitizer's and its kin's, UBSan's) in its output however it ended,
// a hang at its stop (asked to end, it was still running when the test's
// bound ran out, and the test killed it), an end by a signal the test did not
// send, or an exit status other than 0 (unless the test judges the status
// itself). A child the test kills on purpose (SIGKILL as what the test
// checks, not after a stop it did not obey) fails nothing.
//
//   const QString fault = qv::test::childFault(QStringLiteral("the development server"),
//                                              qv::test::stopChild(process, 30000), output);
//   qv::test::failOnChildFaults({fault});

#include <QByteArray>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace qv::test {

// How a child process ended.
struct ChildEnd
{
    QProcess::ExitStatus status = QProcess::NormalExit;
    // Its exit status, or the signal that ended it.
    int code = 0;
    // The signal the test itself sent it last (SIGTERM to stop it, SIGKILL to
    // kill it on purpose or when it did not stop), or 0.
    int sentSignal = 0;
    // The test judges the exit status itself (a tool whose status is what it
    // checks, a start it expects refused): only a report or a signal fails.
    bool statusJudged = false;
    // Asked to end (SIGTERM, or whatever the test's own way of ending it is),
    // it was still running this many milliseconds later and the test killed
    // it: a hang at its stop. 0: it ended by itself, or was killed on purpose.
    int hungMs = 0;

    static ChildEnd of(const QProcess &process, int sentSignal, bool statusJudged = false)
    {
        return ChildEnd{process.exitStatus(), process.exitCode(), sentSignal, statusJudged};
    }

    // It did not end within `waitedMs` of being asked to, and the test killed it.
    static ChildEnd hung(const QProcess &process, int waitedMs, bool statusJudged = false)
    {
        return ChildEnd{process.exitStatus(), process.exitCode(), SIGKILL, statusJudged, waitedMs};
    }
};

// Stops a running child: SIGTERM, and SIGKILL when it has not ended within
// `waitMs` (a hang at its stop, which childFault() counts as its fault). How
// it ended; a child that had ended already is only read.
inline ChildEnd stopChild(QProcess &process, int waitMs, bool statusJudged = false)
{
    if (process.state() == QProcess::NotRunning)
        return ChildEnd::of(process, 0, statusJudged);
    process.terminate();
    if (process.waitForFinished(waitMs))
        return ChildEnd::of(process, SIGTERM, statusJudged);
    process.kill();
    process.waitForFinished(5000);
    return ChildEnd::hung(process, waitMs, statusJudged);
}

// The last `lines` lines of a child's output.
inline QString lastLines(const QByteArray &output, int lines = 30)
{
    const QList<QByteArray> all = output.split('\n');
    return QString::fromUtf8(all.mid(std::max<qsizetype>(0, all.size() - lines)).join('\n'));
}

// The first line of a sanitizer's report: AddressSanitizer's (and its kin's)
// error line, UBSan's "runtime error", or a report's summary.
inline const QRegularExpression &sanitizerReportLine()
{
    static const QRegularExpression re(
        QStringLiteral(R"(^(==\d+==ERROR: \w*Sanitizer|.*: runtime error: |SUMMARY: \w*Sanitizer))"),
        QRegularExpression::MultilineOption);
    return re;
}

// Why a child that ended fails its test, or empty. The text names the child
// and shows its output from the report on (else its last lines).
inline QString childFault(const QString &child, const ChildEnd &end, const QByteArray &output)
{
    const QString text = QString::fromUtf8(output);
    const QRegularExpressionMatch report = sanitizerReportLine().match(text);
    QString why;
    if (report.hasMatch())
        why = QStringLiteral("wrote a sanitizer's report");
    else if (end.hungMs > 0)
        why = QStringLiteral("hung at its stop: still running %1 s after the test asked it to end, so the test killed it")
                  .arg(end.hungMs / 1000.0);
    else if (end.status == QProcess::CrashExit && end.code != end.sentSignal)
        why = QStringLiteral("ended by signal %1").arg(end.code);
    else if (end.status == QProcess::NormalExit && end.code != 0 && !end.statusJudged)
        why = QStringLiteral("ended with status %1").arg(end.code);
    if (why.isEmpty())
        return {};
    const QString how = end.status == QProcess::CrashExit ? QStringLiteral("signal %1").arg(end.code)
                                                          : QStringLiteral("status %1").arg(end.code);
    const QString shown = report.hasMatch() ? text.mid(report.capturedStart()).left(20000) : lastLines(output);
    return QStringLiteral("%1 %2 (it ended by %3); its output:\n%4").arg(child, why, how, shown);
}

// Shows each fault (empty ones are none) on standard error and fails the
// running test function. Past the class's last function (a child stopped by
// a destructor of the test object, after what QTest counts) the process ends
// here, failed, after `beforeExit` (what the caller would remove on its way out).
inline void failOnChildFaults(QStringList faults, const std::function<void()> &beforeExit = {})
{
    faults.removeAll(QString());
    if (faults.isEmpty())
        return;
    for (const QString &fault : std::as_const(faults))
        std::fprintf(stderr, "child process: %s\n", qPrintable(fault));
    const char *const what = "a child process of the test failed (its output is above)";
    if (QTest::currentTestFunction()) {
        QTest::qFail(what, __FILE__, __LINE__);
        return;
    }
    std::fprintf(stderr, "FAIL!  : %s\n", what);
    std::fflush(nullptr);
    if (beforeExit)
        beforeExit();
    std::_Exit(1);
}

} // namespace qv::test
