#pragma once

// The world of a flow test: the development server (qv_devserver, with the
// local EVM node when asked), and the people using the program against it.
//
//   FlowWorld world;
//   QVERIFY2(world.start(), qPrintable(world.error()));         // {.anvil = true} for the wallet, {.media = true} for calls
//   Person &alice = world.local(QStringLiteral("alice"));         // this process's windows
//   Person &bob = world.remote(QStringLiteral("bob"));            // a second program
//
// Each person gets folders of their own (configuration, data, cache,
// temporary files) and secret names of their own. The program's windows are
// made exactly as Qv_Vizo makes them (HostApplication + the application
// library's window entry). The messenger client and the chat database are
// process-wide, so a second signed-in user runs as a second process of this
// executable ("FlowPeer") that makes the same windows and runs the driver's
// actions sent over a local socket.

#include "flows/flow_driver.h"
#include "testutil/child_fault.h"
#include "testutil/devserver_ports.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QVariantList>

#include <memory>
#include <vector>

class HostApplication;
class QLocalServer;
class QLocalSocket;

namespace qv::flows {

class FlowServer
{
public:
    struct Options
    {
        // Runs the local EVM node (anvil, chain 31337) as `make run` does.
        bool anvil = false;
        // Runs the call media server the call windows' engine logs in to.
        bool media = false;
    };

    ~FlowServer();
    bool start(const QString &dataDir, const Options &options);
    void stop();
    // Stops the server and starts it again on the same state, as a developer
    // restarting it under running clients. It listens where it did: its ports
    // are the test's own (tests/testutil/devserver_ports.h), which the kernel
    // hands to no other program; one that a program took all the same moves,
    // and the server says so (the programs follow it as they reconnect).
    bool restart();
    QString error() const { return m_error; }
    // Why a run of the server that ended fails the flow (qv::test::childFault), or empty.
    QString fault() const { return m_faults.join(QLatin1Char('\n')); }

    // The client settings file it wrote (QV_CONFIG_FILE).
    QString configFile() const;
    // Everything it printed so far.
    QString output();
    // The server's state: rows of a read-only query with bound values.
    QList<QVariantList> query(const QString &sql, const QVariantList &values = {}) const;
    QString uidOfEmail(const QString &email) const;
    QString nicknameOf(const QString &uid) const;
    bool areFriends(const QString &uidA, const QString &uidB) const;

private:
    QString m_dataDir;
    Options m_options;
    qv::test::DevserverPorts m_ports;
    std::unique_ptr<QProcess> m_process;
    QByteArray m_output;
    // Where the running server's output starts in m_output.
    qsizetype m_runStart = 0;
    QString m_error;
    QStringList m_faults;
};

// A second user: the same windows in a child process, driven over a socket.
class RemotePerson : public Person
{
public:
    // `socketPath`: where the test listens for the second program.
    RemotePerson(QString label, QProcessEnvironment env, QString socketPath);
    ~RemotePerson() override;
    bool start(QString *error);
    FlowStep run(const QJsonObject &command) override;
    // Hangs up and waits for the program to end; then fault() says why its end
    // fails the flow (qv::test::childFault), or is empty.
    void finish();
    QString fault() const { return m_fault; }

private:
    void readOutput();
    QString name() const;
    // What the failure of an action adds when the program has ended.
    QString ended();

    QProcessEnvironment m_env;
    QString m_socketPath;
    QProcess m_process;
    // What it wrote (it still goes to this process's output as it comes).
    QByteArray m_output;
    QString m_fault;
    bool m_started = false;
    bool m_finished = false;
    std::unique_ptr<QLocalServer> m_server;
    QLocalSocket *m_socket = nullptr;
};

class FlowWorld
{
public:
    FlowWorld();
    ~FlowWorld();
    FlowWorld(const FlowWorld &) = delete;
    FlowWorld &operator=(const FlowWorld &) = delete;

    bool start(const FlowServer::Options &options = {});
    QString error() const { return m_error; }
    FlowServer &server() { return m_server; }
    // A folder of the world's own for test files (pictures to send, saved shots).
    QString scratch() const;

    // The user of this process: the program's windows, opened now.
    Person &local(const QString &label);
    // A user in a second program (one per world).
    Person &remote(const QString &label);

    // Closes this process's windows (as quitting the program does); a later
    // local() opens them again on the same folders.
    void closeLocal();

private:
    QProcessEnvironment personEnvironment(const QString &label) const;

    // The process's TMPDIR before the local person's, put back when the world ends.
    const bool m_hadTempDir = qEnvironmentVariableIsSet("TMPDIR");
    const QByteArray m_tempDir = qgetenv("TMPDIR");
    QTemporaryDir m_root;
    FlowServer m_server;
    QString m_error;
    std::unique_ptr<HostApplication> m_host;
    std::unique_ptr<LocalPerson> m_local;
    std::unique_ptr<RemotePerson> m_remote;
};

// Opens the program's windows in this process as Qv_Vizo does.
std::unique_ptr<HostApplication> openProgramWindows();

} // namespace qv::flows
