/*
 * Drives the process-wide IM singletons against a local server for one test at a time. start()
 * brings the server up, writes its host and port into the configuration, shortens the timers and
 * installs callbacks that append to the lists here; login() then blocks until the client has a
 * result. The callbacks hold a pointer to the fixture, so it must stay in place from start() until
 * stop(), which no destructor calls.
 */
#pragma once

#include "app/im/auto_relogin_daemon.h"
#include "app/im/im_client.h"
#include "app/im/keep_alive_daemon.h"
#include "app/im/qos4_send_daemon.h"
#include "fakes/fake_im_server.h"
#include "platform/app_config.h"
#include "platform/log.h"

#include <QCoroTask>
#include <QStringList>

#include <memory>

// Points the process-wide IM client at a fresh FakeImServer and records what
// the client reports; `scale` divides every interval of the transport.
struct ImTestFixture
{
    std::unique_ptr<FakeImServer> server;
    QStringList logLines;
    QList<QStringList> messages;   // fingerprint, from, content, typeu
    QList<int> linkCloses;
    // Two callbacks fill this: one appends the bare text, the other code and reason joined, so
    // code 3 with reason "x" becomes "3/x".
    QStringList kickOuts;
    QList<int> reloginFailures;
    int relogins = 0;

    bool start(int scale)
    {
        server = std::make_unique<FakeImServer>();
        if (!server->listen())
            return false;
        AppConfig::instance().set(QStringLiteral("im.host"), server->host());
        AppConfig::instance().set(QStringLiteral("im.port"), server->port());
        KeepAliveDaemon &keepAlive = KeepAliveDaemon::instance();
        // Integer division: scale 50 gives 100, 160 and 40 ms here. A scale of zero is not
        // allowed, and one above 2000 turns the check interval into 0.
        keepAlive.keepAliveInterval = 5000 / scale;
        keepAlive.networkConnectionTimeout = 8000 / scale;
        keepAlive.networkConnectionTimeoutCheckInterval = 2000 / scale;
        AutoReLoginDaemon::instance().reloginDelay = 3000 / scale;
        AutoReLoginDaemon::instance().reloginPeriod = 3000 / scale;
        AutoReLoginDaemon::instance().reloginPeriodMax = 24000 / scale;
        // The daemon outlives a test, so this replaces an attempt function an earlier test may
        // have set.
        AutoReLoginDaemon::instance().attempt = &AutoReLoginDaemon::defaultAttempt;
        QoS4SendDaemon::instance().checkPeriod = 5000 / scale;
        QoS4SendDaemon::instance().resendAge = 3000 / scale;
        ImClient &client = ImClient::instance();
        client.loginTimeoutMs = 15000 / scale;
        client.onMessage = [this](const QString &fp, const QString &from, const QString &content, qint64 typeu) {
            messages.append({fp, from, content, QString::number(typeu)});
        };
        client.onLinkClose = [this](int code) { linkCloses.append(code); };
        client.onKickOut = [this](const QString &text) { kickOuts.append(text); };
        client.onKickOutInfo = [this](int code, const QString &reason) {
            kickOuts.append(QString::number(code) + QLatin1Char('/') + reason);
        };
        client.onReloginFailed = [this](int code) { reloginFailures.append(code); };
        client.onRelogin = [this] { ++relogins; };
        qv::log::setSink([this](const QString &line) { logLines.append(line); });
        return true;
    }

    void stop()
    {
        // Logs out while callbacks and server still exist, so what the client reports meanwhile is
        // recorded.
        ImClient::instance().logout();
        ImClient &client = ImClient::instance();
        client.onMessage = nullptr;
        client.onMessageBurstBegin = nullptr;
        client.onMessageBurstEnd = nullptr;
        client.onLinkClose = nullptr;
        client.onKickOut = nullptr;
        client.onKickOutInfo = nullptr;
        client.onReloginFailed = nullptr;
        client.onRelogin = nullptr;
        qv::log::setSink(nullptr);
        server.reset();
    }

    // Takes uid before token, the reverse of the client's own login().
    int login(const QString &id = {}, const QString &uid = QStringLiteral("u9"),
              const QString &token = QStringLiteral("tok-1"))
    {
        return QCoro::waitFor(ImClient::instance().login(id, token, uid));
    }
};
