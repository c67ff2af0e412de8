#pragma once

// qv_devserver as a child process of a test: started on a data folder, ready
// once it prints "ready"; its client settings read from the file it writes.

#include "app/core/json/json.h"
#include "platform/app_config.h"

#include <QFile>
#include <QProcess>
#include <QTest>

#include <memory>

struct DevserverProcess
{
    std::unique_ptr<QProcess> process;
    Json config;
    QByteArray output; // what the last start printed until "ready"

    bool start(const QString &dataDir, quint16 webPort = 0, quint16 imPort = 0)
    {
        process = std::make_unique<QProcess>();
        process->setProcessChannelMode(QProcess::MergedChannels);
        process->start(qEnvironmentVariable("DEVSERVER_PATH"),
                       {QStringLiteral("--data"), dataDir, QStringLiteral("--no-media"), QStringLiteral("--web-port"),
                        QString::number(webPort), QStringLiteral("--im-port"), QString::number(imPort)});
        if (!process->waitForStarted(5000))
            return false;
        output.clear();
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
        QFile file(dataDir + QStringLiteral("/client.json"));
        if (!file.open(QIODevice::ReadOnly))
            return false;
        config = qv::json::parse(file.readAll()).value_or(Json());
        return config.is_object();
    }

    void stop()
    {
        if (!process)
            return;
        process->terminate();
        if (!process->waitForFinished(5000))
            process->kill();
        process.reset();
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
};
