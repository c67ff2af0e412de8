#pragma once

// qv_devserver as a child process of a test: started on a data folder, ready
// once it prints "ready"; its client settings read from the file it writes.
// A run that ends fails the running test (tests/testutil/child_fault.h) when
// the server wrote a sanitizer's report, did not end when stopped (killed
// after 30 s), ended by a signal the test did not send, or, once it had got
// ready, ended with a status other than 0 (a start it refused is the test's
// to judge, through start() returning false).
// Its ports are the test's own (tests/testutil/devserver_ports.h): started
// again on the folder, it finds them free on a busy machine, and a listener
// that moves all the same must say so.

#include "app/core/json/json.h"
#include "platform/app_config.h"
#include "testutil/child_fault.h"
#include "testutil/devserver_ports.h"

#include <QFile>
#include <QProcess>
#include <QTest>

#include <memory>

struct DevserverProcess
{
    std::unique_ptr<QProcess> process;
    Json config;
    // What the last run printed: until "ready" while it runs, all of it once stopped.
    QByteArray output;

    // Starts the server on `dataDir`; a port given here (not 0) is used as
    // it stands, the others are the ones the folder's ports.json names.
    // `options` go on its command line too.
    bool start(const QString &dataDir, quint16 webPort = 0, quint16 imPort = 0, const QStringList &options = {})
    {
        stop();
        m_dataDir = dataDir;
        QString error;
        if (!m_ports.prepare(dataDir, &error)) {
            qWarning() << "qv_devserver's ports:" << error;
            return false;
        }
        process = std::make_unique<QProcess>();
        process->setProcessChannelMode(QProcess::MergedChannels);
        output.clear();
        m_ready = false;
        process->start(qEnvironmentVariable("DEVSERVER_PATH"),
                       QStringList{QStringLiteral("--data"), dataDir, QStringLiteral("--no-media"), QStringLiteral("--web-port"),
                        QString::number(webPort), QStringLiteral("--im-port"), QString::number(imPort)}
                           + options);
        if (!process->waitForStarted(5000))
            return false;
        const bool ended = QTest::qWaitFor(
            [&]() {
                output += process->readAll();
                return output.contains("\nready\n") || process->state() == QProcess::NotRunning;
            },
            10000);
        output += process->readAll(); // what it printed as it ended
        if (!ended || !output.contains("\nready\n")) {
            qWarning() << "qv_devserver did not get ready:" << output;
            return false;
        }
        m_ready = true;
        QStringList given;
        if (webPort != 0)
            given << QStringLiteral("web");
        if (imPort != 0)
            given << QStringLiteral("im");
        if (const QString wrong = m_ports.check(dataDir, output, given); !wrong.isEmpty()) {
            qWarning() << "qv_devserver's ports:" << wrong << output;
            return false;
        }
        QFile file(dataDir + QStringLiteral("/client.json"));
        if (!file.open(QIODevice::ReadOnly))
            return false;
        config = qv::json::parse(file.readAll()).value_or(Json());
        return config.is_object();
    }

    // Stops the running server (SIGTERM; SIGKILL when it does not end in
    // time, a hang that fails the test); how the run ended fails the running
    // test, with its output shown.
    void stop()
    {
        if (!process)
            return;
        // Under the sanitizers its end takes a while; a report comes then.
        const qv::test::ChildEnd end = qv::test::stopChild(*process, 30000, !m_ready);
        output += process->readAll();
        const QString fault = qv::test::childFault(QStringLiteral("the development server"), end, output);
        process.reset();
        qv::test::failOnChildFaults({fault});
    }

    // Stops the server and starts it again on its folder, as a developer
    // restarting it under running clients: it listens where it did, but for a
    // port another program took meanwhile, which it says it moved (a running
    // client reads the new settings as it reconnects; `output` has the line).
    // `options` go on the new run's command line (`--fresh`).
    bool restart(const QStringList &options = {})
    {
        stop();
        return start(m_dataDir, 0, 0, options);
    }

    ~DevserverProcess() { stop(); }

    // Points this process's configuration at the server.
    void pointConfigHere() const
    {
        AppConfig &c = AppConfig::instance();
        for (auto it = config.begin(); it != config.end(); ++it)
            c.set(QString::fromStdString(it.key()), qv::json::toText(it.value()));
    }
    quint16 webPort() const { return quint16(QUrl(qv::json::text(config, {"web.base"})).port()); }
    quint16 imPort() const { return quint16(qv::json::integer(config, {"im.port"})); }

private:
    QString m_dataDir;
    qv::test::DevserverPorts m_ports;
    // The running (or last) run printed "ready".
    bool m_ready = false;
};
