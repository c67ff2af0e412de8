// bench_startup: the client's start against a minimal Qt Widgets program,
// both run here under the offscreen platform, one after the other.
//
//   bench_startup [--runs N]    (default 3)
//
// For each program: the time from its start to its first window shown, and
// its resident memory 5 s after that; the median of the runs. Prints both
// ratios, client over minimal (goals: start <= 2.5x, memory <= 3x). Every run
// gets an empty home, configuration, data and runtime folder.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <ctime>
#include <optional>

namespace {

// main() starts both programs in alternation through runOnce(), which preloads the probe library,
// polls the file the probe writes, waits, reads the memory and ends the program. The start is
// stamped here and the first window in the other process; both use CLOCK_MONOTONIC in nanoseconds,
// which processes share, so the two can be subtracted. The samples are kept per program and
// reduced by median() to two ratios. One failed run ends the benchmark with exit code 1.
qint64 monotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

// Resident set size in KiB from /proc (none when the process is gone).
std::optional<qint64> residentKib(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return std::nullopt;
    // A line such as "VmRSS:   153600 kB" loses its label and padding, and the first word left,
    // 153600, is the result.
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    // A process that has exited but was not yet waited for still has a status file, though without
    // a VmRSS line, and ends up here.
    return std::nullopt;
}

// Filled only when both values are known, so a sample is never half measured.
struct Sample
{
    double startMs = 0;
    double rssMib = 0;
};

// Returns none on failure. The temporary home is declared before the process, so it is removed
// only after the QProcess is gone.
std::optional<Sample> runOnce(const QString &program, QTextStream &err)
{
    QTemporaryDir home;
    if (!home.isValid())
        return std::nullopt;
    const QString shownFile = home.filePath(QStringLiteral("shown"));
    QDir(home.path()).mkpath(QStringLiteral("runtime"));
    // The XDG rules ask for a runtime folder that only its owner can access, and Qt warns about
    // other permissions.
    QFile::setPermissions(home.filePath(QStringLiteral("runtime")), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                                         | QFileDevice::ExeOwner);
    // Starts from the inherited environment and overrides single entries, so settings the programs
    // need to run at all stay in place.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("runtime")));
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(PROBE_PATH));
    env.insert(QStringLiteral("QV_FIRST_WINDOW_FILE"), shownFile);
    env.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"), QStringLiteral("--no-sandbox"));

    QProcess process;
    process.setProcessEnvironment(env);
    // Nobody reads the output here; through pipes it would pile up in this process.
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // Taken before start(), so creating the process and loading the program count towards the
    // start time.
    const qint64 started = monotonicNs();
    process.start(program, {});
    if (!process.waitForStarted(10000)) {
        err << "bench_startup: cannot start " << program << "\n";
        return std::nullopt;
    }
    QElapsedTimer waited;
    waited.start();
    std::optional<qint64> shown;
    // Polling every 5 ms does not blur the result, because the time comes from the file's content
    // and not from the moment it is noticed.
    while (!shown && waited.elapsed() < 60000 && process.state() == QProcess::Running) {
        QFile f(shownFile);
        if (f.open(QIODevice::ReadOnly)) {
            // The file can exist while still empty, between the probe's open and its write. The
            // conversion then fails and the next round reads again.
            bool ok = false;
            const qint64 at = f.readAll().toLongLong(&ok);
            if (ok)
                shown = at;
        }
        if (!shown)
            QThread::msleep(5);
    }
    std::optional<Sample> sample;
    if (shown) {
        // Counted from the window's own time stamp, so memory is read at the same age in each run:
        // a window shown at 12.0 s is measured at 17.0 s.
        const qint64 untilRss = *shown + 5LL * 1000000000LL;
        while (monotonicNs() < untilRss && process.state() == QProcess::Running)
            QThread::msleep(20);
        // Nanoseconds become milliseconds and KiB become MiB: a window 450,000,000 ns after the
        // start and 153600 KiB give 450 ms and 150 MiB.
        if (const std::optional<qint64> rss = residentKib(process.processId()))
            sample = Sample{double(*shown - started) / 1e6, double(*rss) / 1024.0};
    }
    if (!sample)
        err << "bench_startup: " << program << " showed no window or ended early\n";
    // Asks the program to quit and kills it if it is still there after 5 s. Waiting for the end
    // keeps it from overlapping the next run.
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
    return sample;
}

// The 1, 5 and 15 minute load averages of the machine, as /proc gives them.
QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("unknown");
    return QString::fromLatin1(file.readAll().split(' ').mid(0, 3).join(' '));
}

// Sorts its own copy, so the caller's list keeps the order of the runs. The list must not be
// empty. 300, 100, 200 give 200; an even count takes the mean of the middle two, so 100, 200, 300,
// 500 give 250.
double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Start time and memory of Qv_Vizo against a minimal Qt program"));
    parser.addHelpOption();
    const QCommandLineOption runsOption(QStringLiteral("runs"), QStringLiteral("Runs per program."), QStringLiteral("n"),
                                        QStringLiteral("3"));
    parser.addOption(runsOption);
    parser.process(app);
    // Text that is not a number converts to 0, so "--runs abc", "--runs 0" and negative values all
    // mean one run.
    const int runs = std::max(1, parser.value(runsOption).toInt());

    QTextStream out(stdout);
    QTextStream err(stderr);
    struct Program
    {
        QString name;
        QString path;
        QList<double> startMs;
        QList<double> rssMib;
    };
    // The order matters: the ratios below take entry 0 as the base and entry 1 as the client.
    Program programs[] = {{QStringLiteral("minimal Qt Widgets"), QStringLiteral(MINIMAL_PATH), {}, {}},
                          {QStringLiteral("Qv_Vizo"), QStringLiteral(CLIENT_PATH), {}, {}}};
    out << QStringLiteral("load average at start: %1 (%2 cores); the programs run in turn, each run on its own\n")
               .arg(loadAverage())
               .arg(QThread::idealThreadCount());
    out.flush();
    // Going through both programs within each round spreads a slow change in machine load over
    // both, where finishing one program first would put it on one side.
    for (int i = 0; i < runs; ++i) {
        for (Program &p : programs) {
            const std::optional<Sample> s = runOnce(p.path, err);
            if (!s)
                return 1;
            p.startMs.append(s->startMs);
            p.rssMib.append(s->rssMib);
            out << QStringLiteral("run %1 %2: first window %3 ms, resident %4 MiB\n")
                       .arg(i + 1)
                       .arg(p.name)
                       .arg(s->startMs, 0, 'f', 1)
                       .arg(s->rssMib, 0, 'f', 1);
            // Shows each result as soon as it is there; a run takes more than 5 s, and the stream
            // would otherwise hold the text back.
            out.flush();
        }
    }
    const Program &base = programs[0];
    const Program &client = programs[1];
    // Divides the two medians, so one outlying run among three does not shift the ratio the way a
    // mean would.
    const double startRatio = median(client.startMs) / median(base.startMs);
    const double rssRatio = median(client.rssMib) / median(base.rssMib);
    out << QStringLiteral("start to first window (median of %1): Qv_Vizo %2 ms, minimal %3 ms: %4x (goal <= 2.5x)\n")
               .arg(runs)
               .arg(median(client.startMs), 0, 'f', 1)
               .arg(median(base.startMs), 0, 'f', 1)
               .arg(startRatio, 0, 'f', 2);
    out << QStringLiteral("resident memory 5 s later (median of %1): Qv_Vizo %2 MiB, minimal %3 MiB: %4x (goal <= 3x)\n")
               .arg(runs)
               .arg(median(client.rssMib), 0, 'f', 1)
               .arg(median(base.rssMib), 0, 'f', 1)
               .arg(rssRatio, 0, 'f', 2);
    out << QStringLiteral("load average at end: %1\n").arg(loadAverage());
    return 0;
}
