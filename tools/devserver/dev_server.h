#pragma once

#include "fakes/fake_account_services.h"
#include "fakes/fake_rest_server.h"
#include "tools/devserver/dev_groups.h"
#include "tools/devserver/dev_im_server.h"
#include "tools/devserver/dev_moments.h"
#include "tools/devserver/dev_roster.h"
#include "tools/devserver/dev_store.h"

#include <QDir>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class DevPorts;

// Everything the messenger talks to, on 127.0.0.1: the IM TCP server, the web
// API (`rest_post` for sign-in, token refresh, roster and friend requests, offline messages,
// groups, group shares, moments and the companion QR), the file servlets (uploads and
// downloads kept in a folder), both account services and
// "auth_capabilities". State lives in a SQLite file.
//
//   DevServer server;
//   server.start({.database = "dev.sqlite", .files = "files"});
//   server.clientConfig();   // the settings that point a client here
class DevServer : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        QString database;        // SQLite file (made when missing)
        QString files;           // folder of uploaded files (made when missing)
        quint16 webPort = 0;     // 0: any free port
        quint16 imPort = 0;
        // Remembers the ports (names "web", "im") and replaces a remembered one
        // that is taken; none: the ports above as they stand.
        DevPorts *ports = nullptr;
        QString code = QStringLiteral("123456"); // the e-mail code of every sign-in
    };

    explicit DevServer(QObject *parent = nullptr);
    ~DevServer() override;

    bool start(const Options &options);
    const QString &error() const { return m_error; }

    quint16 webPort() const { return m_rest.port(); }
    quint16 imPort() const { return m_im ? m_im->port() : 0; }
    // "web.base", "account.origin", "partner.origin", "im.host", "im.port", "im.app_key".
    Json clientConfig() const;

    DevStore &store() { return m_store; }
    // The web API server (the open platform adds its routes here).
    FakeRestServer &rest() { return m_rest; }
    DevImServer &im() { return *m_im; }
    FakeAccountServices &accounts() { return *m_accounts; }

    // One line per event for the console (paths and uids, never a token).
    std::function<void(const QString &)> log;

    // Clients renew an IM token once less than a week of it is left.
    static constexpr qint64 kAccessLifetimeMs = 30LL * 24 * 3600 * 1000;
    static constexpr qint64 kRefreshLifetimeMs = 60LL * 24 * 3600 * 1000;

private:
    using Reply = FakeRestServer::Reply;
    using Envelope = FakeRestServer::Envelope;

    void installEnvelopes();
    void installFiles();
    std::optional<QString> callerOf(const Envelope &e);
    Json newData(const Envelope &e) const;
    Reply imHttpLogin(const Envelope &e);
    Reply imRefresh(const Envelope &e);
    Json authedInfo(const DevStore::User &user);
    Json issuePair(const QString &uid);
    Reply upload(const FakeRestServer::Upload &u, const QString &folder);
    Reply bigFileChunk(const FakeRestServer::Upload &u);
    Reply download(const QString &folder, const QString &name) const;
    void say(const QString &line) const;

    FakeRestServer m_rest;
    std::unique_ptr<FakeAccountServices> m_accounts;
    DevStore m_store;
    std::unique_ptr<DevImServer> m_im;
    std::unique_ptr<DevMoments> m_moments;
    std::unique_ptr<DevGroups> m_groups;
    std::unique_ptr<DevRoster> m_roster;
    QDir m_files;
    QString m_error;
    QString m_appKey;
    struct QrSession
    {
        QString ps;
        qint64 expiresMs = 0;
    };
    QHash<QString, QrSession> m_qr;
};

// A file name from a client, when it is safe to use as one path segment
// (letters, digits, '.', '_', '-'; not starting with '.'); else empty.
QString devSafeFileName(const QString &name);
