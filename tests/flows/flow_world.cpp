/*
 * Builds the surroundings of a flow test: a development server as a child process, the program's
 * windows in the test's own process, and the test binary started once more as a second user.
 * FlowWorld::start() comes first, because each person's environment names the client.json in the
 * server's data folder. After that local() opens windows here, while remote() starts the peer,
 * which connects back over a local socket and answers each JSON line with one of its own. The
 * world's destructor ends the peer, then the windows, then the server, and reports the faults the
 * two children left.
 */
#include "flows/flow_world.h"

#include "app/app_library.h"
#include "app/core/sqlite/sqlite.h"
#include "host/host_application.h"
#include "platform/app_config.h"
#include "testutil/remove_at_exit.h"
#include "testutil/test_main.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTest>

#include <csignal>
#include <cstdio>

#include <sys/prctl.h>

namespace qv::flows {

namespace {

// A test that dies (an abort under the sanitizers) takes the processes it
// started along: they get SIGTERM, on which the server stops its chain node.
void endWithThisProcess(QProcess &process)
{
    // Runs in the child between fork and exec, so it has to be set before start(); the setting
    // survives the exec. Linux ties the signal to the thread that started the child, not to the
    // whole process.
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
}

} // namespace

namespace {

// The web views share GL contexts across windows: asked for before the
// application object exists, as the program does.
[[maybe_unused]] const bool kSharedContexts = [] {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // The value itself is not used: it makes the call the initializer of a static, which runs
    // ahead of main().
    return true;
}();

// Compact JSON holds no raw line break, since one inside a string is written as an escape. The
// newline added here therefore ends exactly one message, which is what canReadLine() on both sides
// relies on.
QByteArray line(const QJsonObject &o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
}

} // namespace

// Both processes come through here, with the person's environment already in place: local() sets
// it just before, the peer gets it when it is started. The caller owns the windows and closes them
// by destroying the result.
std::unique_ptr<HostApplication> openProgramWindows()
{
    QApplication::setOrganizationName(QStringLiteral("quorvex"));
    QApplication::setApplicationName(QStringLiteral("Quorvex"));
    QApplication::setDesktopFileName(QStringLiteral("quorvex"));
    // Otherwise Qt would quit the application when a flow closes its last window, with steps still
    // to run.
    QApplication::setQuitOnLastWindowClosed(false);
    AppConfig::instance().reload();
    auto host = std::make_unique<HostApplication>();
    // Set before start(), so that a window opened there already has its starter.
    host->windows().setWindowStarter([](WindowContext &window) { qv::app::startWindow(window); });
    host->start();
    return host;
}

// --- the server -----------------------------------------------------------------

FlowServer::~FlowServer()
{
    // A fault found only here can no longer be read, so FlowWorld calls stop() itself before it
    // asks for fault().
    stop();
}

// True only after this run has printed "ready" and its ports passed the check. On a late failure
// the process stays in m_process until stop() ends it; m_error says what went wrong.
bool FlowServer::start(const QString &dataDir, const Options &options)
{
    m_dataDir = dataDir;
    m_options = options;
    const QString path = qEnvironmentVariable("DEVSERVER_PATH");
    if (path.isEmpty()) {
        m_error = QStringLiteral("DEVSERVER_PATH is not set");
        return false;
    }
    QStringList args{QStringLiteral("--data"), dataDir};
    if (!options.media)
        args << QStringLiteral("--no-media");
    if (options.anvil) {
        const QString anvil = qEnvironmentVariable("QV_ANVIL_PATH");
        if (anvil.isEmpty() || !QFile::exists(anvil)) {
            m_error = QStringLiteral("no anvil binary (QV_ANVIL_PATH; scripts/setup unpacks it)");
            return false;
        }
        args << QStringLiteral("--anvil") << anvil;
    }
    if (!m_ports.prepare(dataDir, &m_error))
        return false;
    m_process = std::make_unique<QProcess>();
    // Marks where this run begins in the kept output: after a first run of 900 bytes it is 900.
    // The port check and the fault text then look at this run alone.
    m_runStart = m_output.size();
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    endWithThisProcess(*m_process);
    m_process->start(path, args);
    if (!m_process->waitForStarted(patience(5000))) {
        m_error = QStringLiteral("qv_devserver did not start: ") + m_process->errorString();
        return false;
    }
    // This run's "ready" (a restart keeps what the one before printed).
    const qsizetype from = std::max<qsizetype>(0, m_output.size() - 1);
    // The search starts one byte early, to include the newline that ended the run before. With 900
    // bytes kept, `from` is 899, and a "ready" printed at 900 matches. In a first run `from` is 0,
    // and some line has to come before "ready".
    const auto isReady = [this, from] { return m_output.indexOf("\nready\n", from) >= 0; };
    const bool ready = QTest::qWaitFor(
        [this, &isReady] {
            // Called for its side effect: it moves what the server has printed into m_output,
            // where isReady() looks.
            output();
            return isReady() || m_process->state() == QProcess::NotRunning;
        },
        patience(30000));
    // Asked again because the wait also ends when the process has died.
    if (!ready || !isReady()) {
        m_error = QStringLiteral("qv_devserver did not get ready:\n") + qv::test::lastLines(m_output);
        return false;
    }
    if (const QString wrong = m_ports.check(dataDir, m_output.mid(m_runStart)); !wrong.isEmpty()) {
        m_error = QStringLiteral("qv_devserver's ports: ") + wrong;
        return false;
    }
    return true;
}

void FlowServer::stop()
{
    // A second call finds no process and does nothing, so the destructor may follow an explicit
    // stop().
    if (!m_process)
        return;
    const qv::test::ChildEnd end = qv::test::stopChild(*m_process, patience(5000));
    // The last output is fetched before the fault check, which needs it, and before reset() drops
    // the process with its buffer.
    m_output += m_process->readAll();
    const QString fault =
        qv::test::childFault(QStringLiteral("the development server"), end, m_output.mid(m_runStart));
    // Added to a list, so a fault from before a restart() is still there when the world ends.
    if (!fault.isEmpty())
        m_faults << fault;
    m_process.reset();
}

bool FlowServer::restart()
{
    stop();
    // What the stopped server printed stays readable; the new one's follows.
    return start(m_dataDir, m_options);
}

QString FlowServer::configFile() const
{
    return m_dataDir + QStringLiteral("/client.json");
}

// Not a plain getter: it drains the process first. After stop() it returns what was kept, from all
// runs.
QString FlowServer::output()
{
    if (m_process)
        m_output += m_process->readAll();
    return QString::fromUtf8(m_output);
}

// Reads the server's database file directly, also while the server runs, hence read-only. An empty
// list can mean no match or a file that did not open; the latter leaves a warning. Every value
// comes back as text or, for NULL, as an invalid QVariant.
QList<QVariantList> FlowServer::query(const QString &sql, const QVariantList &values) const
{
    QList<QVariantList> rows;
    qv::sqlite::Database db;
    qv::sqlite::Database::Options options;
    options.readOnly = true;
    if (!db.open(m_dataDir + QStringLiteral("/devserver.sqlite"), options)) {
        qWarning() << "server state:" << db.lastError();
        return rows;
    }
    // The server may be writing at that moment; SQLite then retries for up to five seconds instead
    // of reporting a locked database at once.
    db.exec("PRAGMA busy_timeout = 5000");
    qv::sqlite::Statement st = db.prepare(sql.toStdString());
    // SQLite counts parameters from 1, so values.at(0) fills ?1. Anything that is not a QString is
    // bound as a 64-bit integer.
    for (int i = 0; i < values.size(); ++i) {
        const QVariant &v = values.at(i);
        if (v.typeId() == QMetaType::QString)
            st.bind(i + 1, v.toString());
        else
            st.bind(i + 1, v.toLongLong());
    }
    while (st.step() == qv::sqlite::Statement::Step::Row) {
        QVariantList row;
        for (int c = 0; c < st.columnCount(); ++c)
            row << (st.isNull(c) ? QVariant() : QVariant(st.columnText(c)));
        rows << row;
    }
    return rows;
}

QString FlowServer::uidOfEmail(const QString &email) const
{
    const auto rows = query(QStringLiteral("SELECT uid FROM users WHERE email = ?1"), {email});
    return rows.isEmpty() ? QString() : rows.first().value(0).toString();
}

// Empty for an unknown user as well as for one whose nickname is NULL.
QString FlowServer::nicknameOf(const QString &uid) const
{
    const auto rows = query(QStringLiteral("SELECT nickname FROM users WHERE uid = ?1"), {uid});
    return rows.isEmpty() ? QString() : rows.first().value(0).toString();
}

bool FlowServer::areFriends(const QString &uidA, const QString &uidB) const
{
    const auto rows = query(QStringLiteral("SELECT COUNT(*) FROM friends WHERE (uid = ?1 AND friend_uid = ?2)"
                                           " OR (uid = ?2 AND friend_uid = ?1)"),
                            {uidA, uidB});
    // A friendship is two rows, one per direction. If only A's row exists the count is 1, and the
    // two are not yet friends.
    return !rows.isEmpty() && rows.first().value(0).toInt() == 2;
}

// --- the second program -----------------------------------------------------------

RemotePerson::RemotePerson(QString label, QProcessEnvironment env, QString socketPath)
    : Person(std::move(label))
    , m_env(std::move(env))
    , m_socketPath(std::move(socketPath))
{
}

RemotePerson::~RemotePerson()
{
    finish();
}

// Passes the peer's output on to the test's own streams, so it shows in the same log, and keeps a
// copy for the fault text.
void RemotePerson::readOutput()
{
    const QByteArray out = m_process.readAllStandardOutput();
    const QByteArray err = m_process.readAllStandardError();
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    std::fwrite(err.constData(), 1, size_t(err.size()), stderr);
    std::fflush(stdout);
    m_output += out + err;
}

void RemotePerson::finish()
{
    // Does its work once, and only if the process came up; the destructor may call it again.
    if (m_finished || !m_started)
        return;
    m_finished = true;
    // The hang-up is the peer's order to end: its command loop in runFlowPeer() stops when the
    // socket is no longer connected.
    if (m_socket)
        m_socket->disconnectFromServer();
    // Hung up on, it ends by itself; one still running when the bound runs
    // out hangs at its stop.
    const int bound = patience(5000);
    bool hung = false;
    // The state is checked first because waitForFinished() also returns false for a process that
    // has already ended, which would then count as hung.
    if (m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(bound)) {
        hung = true;
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    readOutput();
    m_fault = qv::test::childFault(name(),
                                   hung ? qv::test::ChildEnd::hung(m_process, bound) : qv::test::ChildEnd::of(m_process, 0),
                                   m_output);
}

QString RemotePerson::name() const
{
    return QStringLiteral("the second program (%1)").arg(label());
}

// The tail of a failure message: empty while the peer is connected or still running after the
// wait. It leaves m_finished alone, so finish() still records the fault later.
QString RemotePerson::ended()
{
    if (!m_started || (m_socket && m_socket->state() == QLocalSocket::ConnectedState))
        return {};
    // It hung up: it is ending, or has ended.
    if (m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(patience(2000)))
        return {};
    readOutput();
    const QString fault = qv::test::childFault(name(), qv::test::ChildEnd::of(m_process, 0), m_output);
    return fault.isEmpty() ? QStringLiteral(": it ended") : QStringLiteral(": ") + fault;
}

bool RemotePerson::start(QString *error)
{
    // Listening starts before the process does, so the peer finds the socket when it tries to
    // connect.
    m_server = std::make_unique<QLocalServer>();
    if (!m_server->listen(m_socketPath)) {
        *error = QStringLiteral("cannot listen for the second program: ") + m_server->errorString();
        return false;
    }
    m_process.setProcessEnvironment(m_env);
    QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] { readOutput(); });
    QObject::connect(&m_process, &QProcess::readyReadStandardError, [this] { readOutput(); });
    endWithThisProcess(m_process);
    // The same test binary again: "FlowPeer" selects runFlowPeer(), registered below, which reads
    // the socket name as argv[1].
    m_process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("FlowPeer"), m_server->fullServerName()});
    if (!m_process.waitForStarted(patience(5000))) {
        *error = QStringLiteral("the second program did not start: ") + m_process.errorString();
        return false;
    }
    // Set before the peer has connected, so that finish() also ends a process that never does.
    m_started = true;
    if (!QTest::qWaitFor([this] { return m_server->hasPendingConnections() || m_process.state() == QProcess::NotRunning; },
                         patience(60000))
        || !m_server->hasPendingConnections()) {
        *error = QStringLiteral("the second program did not connect");
        return false;
    }
    // The socket belongs to m_server as its Qt parent, so the server object has to live as long as
    // the socket is used.
    m_socket = m_server->nextPendingConnection();
    return true;
}

// Strictly one command at a time: replies carry no number, so a line is taken as the answer to the
// command just sent.
FlowStep RemotePerson::run(const QJsonObject &command)
{
    if (!m_socket || m_socket->state() != QLocalSocket::ConnectedState)
        return FlowStep::failure(QStringLiteral("the second program is gone") + ended());
    m_socket->write(line(command));
    m_socket->flush();
    // The action's own bound, and time for the second program to answer.
    const int bound = command.value(QStringLiteral("timeout")).toInt(kWaitMs) + patience(15000);
    // The bound exceeds the action's own: a timeout of 20000 waits 20000 plus patience(15000), so
    // the peer can report its own failure first.
    const bool answered = QTest::qWaitFor(
        [this] { return m_socket->canReadLine() || m_socket->state() != QLocalSocket::ConnectedState; }, bound);
    if (!answered || !m_socket->canReadLine())
        return FlowStep::failure(QStringLiteral("the second program did not answer \"%1\"")
                                     .arg(command.value(QStringLiteral("op")).toString())
                                 + ended());
    // A line that is not valid JSON becomes an empty object, which reads as a failed step.
    const QJsonObject reply = QJsonDocument::fromJson(m_socket->readLine()).object();
    return FlowStep{reply.value(QStringLiteral("ok")).toBool(), reply.value(QStringLiteral("message")).toString(),
                    reply.value(QStringLiteral("result")).toObject()};
}

// The second program's side: the windows, then one action per line until the
// test hangs up.
int runFlowPeer(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "FlowPeer: the test's socket name is missing\n");
        return 2;
    }
    // The windows open before the connection is made, so the connection itself tells the test that
    // the peer can take commands. That is why start() allows a long wait for it.
    std::unique_ptr<HostApplication> host = openProgramWindows();
    QLocalSocket socket;
    socket.connectToServer(QString::fromLocal8Bit(argv[1]));
    if (!socket.waitForConnected(patience(10000))) {
        std::fprintf(stderr, "FlowPeer: cannot reach the test\n");
        return 1;
    }
    // qWaitFor() keeps the event loop running, so the peer's windows stay alive between commands.
    // After a hang-up, `continue` leads back to this condition and ends the loop.
    while (socket.state() == QLocalSocket::ConnectedState) {
        // Polled: a second without a command only waits again.
        const bool came = QTest::qWaitFor(
            [&] { return socket.canReadLine() || socket.state() != QLocalSocket::ConnectedState; }, 1000);
        if (!came || !socket.canReadLine())
            continue;
        const QJsonObject command = QJsonDocument::fromJson(socket.readLine()).object();
        const FlowStep step = runAction(command);
        socket.write(line({{QStringLiteral("ok"), step.ok},
                           {QStringLiteral("message"), step.message},
                           {QStringLiteral("result"), step.result}}));
        socket.flush();
    }
    host.reset();
    return 0;
}

// Registered during static initialization, so the name is known by the time main() runs.
[[maybe_unused]] static const bool kPeerRegistered =
    qv::test::registerTestClass("FlowPeer", qv::test::TestApp::Gui, &runFlowPeer);

// --- the world ---------------------------------------------------------------------

FlowWorld::FlowWorld() = default;

FlowWorld::~FlowWorld()
{
    QStringList faults;
    if (m_remote) {
        // finish() is what fills in fault(), so it comes before the question, and both before the
        // reset.
        m_remote->finish();
        faults << m_remote->fault();
    }
    m_remote.reset();
    closeLocal();
    // local() pointed TMPDIR into this world's folder. Left that way, a later world would try to
    // create its own folder inside a removed one.
    if (m_hadTempDir)
        qputenv("TMPDIR", m_tempDir);
    else
        qunsetenv("TMPDIR");
    m_server.stop();
    faults << m_server.fault();
    // The web engine's profiles of the local person live on in this process
    // and write into the world's folder after it is gone.
    qv::test::removeAgainAtExit(m_root.path());
    qv::test::failOnChildFaults(faults, [this] { m_root.remove(); });
}

bool FlowWorld::start(const FlowServer::Options &options)
{
    if (!m_root.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return false;
    }
    QDir(m_root.path()).mkpath(QStringLiteral("server"));
    QDir(m_root.path()).mkpath(QStringLiteral("scratch"));
    if (!m_server.start(m_root.filePath(QStringLiteral("server")), options)) {
        m_error = m_server.error();
        return false;
    }
    return true;
}

QString FlowWorld::scratch() const
{
    return m_root.filePath(QStringLiteral("scratch"));
}

// Each label gets a home of its own: "ben" has people/ben/config and the secure service name
// com.quorvex.flows.ben. Two people in one world therefore need different labels, or they share
// their stored data.
QProcessEnvironment FlowWorld::personEnvironment(const QString &label) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString home = m_root.filePath(QStringLiteral("people/") + label);
    for (const char *sub : {"config", "data", "cache", "tmp"})
        QDir().mkpath(home + QLatin1Char('/') + QLatin1String(sub));
    env.insert(QStringLiteral("HOME"), home);
    // What the program writes to the temporary folder (a picture pasted or
    // picked to send, a video's poster) goes with the world.
    env.insert(QStringLiteral("TMPDIR"), home + QStringLiteral("/tmp"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    env.insert(QStringLiteral("QV_CONFIG_FILE"), m_server.configFile());
    env.insert(QStringLiteral("QV_SECURE_SERVICE"), QStringLiteral("com.quorvex.flows.") + label);
    return env;
}

// The label counts only when windows are opened; while they are open, the same person is returned.
// After closeLocal() the next call opens them again with a new LocalPerson, and references to the
// old one are no longer valid.
Person &FlowWorld::local(const QString &label)
{
    if (m_local && m_host)
        return *m_local;
    const QProcessEnvironment env = personEnvironment(label);
    // Has to happen before the windows open, as they live in this process and see its environment.
    // A remote person started later inherits these values, but personEnvironment() replaces each
    // of them.
    for (const QString &key : {QStringLiteral("HOME"), QStringLiteral("XDG_CONFIG_HOME"), QStringLiteral("XDG_DATA_HOME"),
                               QStringLiteral("XDG_CACHE_HOME"), QStringLiteral("TMPDIR"), QStringLiteral("QV_CONFIG_FILE"),
                               QStringLiteral("QV_SECURE_SERVICE")})
        qputenv(key.toLocal8Bit().constData(), env.value(key).toUtf8());
    m_host = openProgramWindows();
    m_local = std::make_unique<LocalPerson>(label);
    return *m_local;
}

// One remote person per world; the label of a later call is ignored. A failed start is only logged
// here, and the first run() then returns the failure.
Person &FlowWorld::remote(const QString &label)
{
    if (!m_remote) {
        // The socket in the world's folder, whatever TMPDIR the local person has.
        m_remote = std::make_unique<RemotePerson>(label, personEnvironment(label), m_root.filePath(QStringLiteral("peer")));
        QString error;
        if (!m_remote->start(&error))
            qWarning().noquote() << "flows:" << error;
    }
    return *m_remote;
}

void FlowWorld::closeLocal()
{
    if (m_host) {
        m_host.reset();
        // Lets the event loop handle what closing the windows left behind, such as objects waiting
        // for deleteLater().
        QTest::qWait(50);
    }
}

} // namespace qv::flows
