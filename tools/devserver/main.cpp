// qv_devserver: everything the messenger talks to, on 127.0.0.1, for running
// the client without a real server.
//
//   qv_devserver [--data DIR] [--config-out FILE] [--web-port N] [--im-port N] [--code 123456]
//                [--media-ip 127.0.0.9 --media-port 10000 | --no-media] [--anvil PATH] [--fresh]
//
// State goes to DIR/devserver.sqlite and uploads to DIR/files (DIR defaults to
// the user's data folder). Every port not given is the one this server had
// last time in DIR (DIR/ports.json), so running clients find a restarted
// server where they left it; one that is taken meanwhile is replaced by a
// free port, and the server says so. Only one server runs on a DIR: a second
// one refuses to start and names the process that holds it (DIR/server.lock).
// The settings that point a client here are written
// as a configuration file (for QV_CONFIG_FILE) and printed. E-mail codes are
// printed as they are asked for; "ready" is printed once everything listens.
// Everything it prints once it holds DIR also goes to DIR/server.log (begun
// anew at each start), however it was started. The local EVM node (--anvil)
// is started again when it ends under the running server, and ends with the
// server however the server ends; its state is DIR/anvil-state.json.

#include "lav_fake_server.h"
#include "tools/devserver/dev_meeting_service.h"
#include "tools/devserver/dev_open_platform.h"
#include "tools/devserver/dev_ports.h"
#include "tools/devserver/dev_server.h"
#include "tools/devserver/dev_wallet_services.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QScopeGuard>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTextStream>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int g_signalPipe[2] = {-1, -1};

// What the server prints: to its standard output or error and, once it holds
// its state folder, to the log file there too.
class LogTee : public QIODevice
{
public:
    LogTee(FILE *stream, QFile *log)
        : m_stream(stream), m_log(log)
    {
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override
    {
        std::fwrite(data, 1, size_t(size), m_stream);
        std::fflush(m_stream);
        if (m_log->isOpen()) {
            m_log->write(data, size);
            m_log->flush();
        }
        return size;
    }

private:
    FILE *m_stream;
    QFile *m_log;
};

QTextStream *g_errors = nullptr;

// Qt's own messages (warnings of the libraries the server uses) go where the
// server's errors go, the log included.
void messageToLog(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (g_errors) {
        *g_errors << qFormatLogMessage(type, context, message) << '\n';
        g_errors->flush();
    }
    if (type == QtFatalMsg)
        std::abort();
}

void onSignal(int)
{
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &c, 1);
}

// SIGINT and SIGTERM end the event loop, so the database closes cleanly.
void quitOnSignals(QCoreApplication &app)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [&app]() { app.quit(); });
    struct sigaction sa = {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

// One server per state folder: the server holds DIR/server.lock (flock) as
// long as it runs, with its process id written in it; the kernel lets go of
// it when the process ends, however it ends. False when another process
// holds it; `holder` then has that process's id as it wrote it (empty when
// it could not be read), or `error` says why the lock could not be taken.
bool holdStateFolder(const QString &dir, QString *holder, QString *error)
{
    const QByteArray path = QFile::encodeName(QDir(dir).filePath(QStringLiteral("server.lock")));
    // Kept open for the life of the process, and not inherited by the
    // programs it starts (the chain node), which would keep the lock alive.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        *error = QStringLiteral("cannot open %1: %2").arg(QFile::decodeName(path), QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // The holder writes its id right after taking the lock.
        for (int i = 0; i < 20 && holder->isEmpty(); ++i) {
            char buffer[32] = {};
            const ssize_t n = ::pread(fd, buffer, sizeof buffer - 1, 0);
            if (n > 0)
                *holder = QString::fromLatin1(buffer, int(n)).trimmed();
            if (holder->isEmpty())
                ::usleep(50000);
        }
        ::close(fd);
        return false;
    }
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.constData(), size_t(pid.size()), 0) != pid.size())
        qWarning("qv_devserver: cannot write the process id into %s", path.constData());
    return true;
}

// A fresh start: the server's own state in DIR goes (accounts, messages,
// moments, groups, meetings, uploads); its ports.json, settings file, log and
// locks stay, so clients that keep running find it where it was. The local
// chain's state goes with the wallet services' start, once no node of it runs.
bool discardServerState(const QDir &data, QString *error)
{
    for (const QString &name : {QStringLiteral("devserver.sqlite"), QStringLiteral("devserver.sqlite-wal"),
                                QStringLiteral("devserver.sqlite-shm"), QStringLiteral("devserver.sqlite-journal")}) {
        QFile file(data.filePath(name));
        if (file.exists() && !file.remove()) {
            *error = QStringLiteral("cannot remove %1: %2").arg(file.fileName(), file.errorString());
            return false;
        }
    }
    QDir files(data.filePath(QStringLiteral("files")));
    if (files.exists() && !files.removeRecursively()) {
        *error = QStringLiteral("cannot remove %1").arg(files.path());
        return false;
    }
    return true;
}

quint16 portOption(const QCommandLineParser &parser, const QCommandLineOption &option, bool *ok)
{
    const uint v = parser.value(option).toUInt(ok);
    if (v > 65535)
        *ok = false;
    return quint16(v);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quorvex-devserver"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Development server of the messenger on 127.0.0.1"));
    parser.addHelpOption();
    const QString defaultData = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                                + QStringLiteral("/quorvex-devserver");
    const QCommandLineOption dataOption(QStringLiteral("data"), QStringLiteral("Folder of the state and uploads."),
                                        QStringLiteral("dir"), defaultData);
    const QCommandLineOption configOption(QStringLiteral("config-out"),
                                          QStringLiteral("Write the client's settings here (default DIR/client.json)."),
                                          QStringLiteral("file"));
    const QCommandLineOption webPortOption(QStringLiteral("web-port"), QStringLiteral("Web API port (0: the one of the last run, else any free)."),
                                           QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption imPortOption(QStringLiteral("im-port"), QStringLiteral("IM port (0: the one of the last run, else any free)."),
                                          QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption codeOption(QStringLiteral("code"), QStringLiteral("The e-mail verification code."),
                                        QStringLiteral("code"), QStringLiteral("123456"));
    const QCommandLineOption mediaIpOption(QStringLiteral("media-ip"), QStringLiteral("Address of the call media server."),
                                           QStringLiteral("ip"), QStringLiteral("127.0.0.9"));
    const QCommandLineOption mediaPortOption(QStringLiteral("media-port"),
                                             QStringLiteral("UDP port of the media server, relays on the next two (0: as for --web-port)."),
                                             QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption noMediaOption(QStringLiteral("no-media"), QStringLiteral("Run no call media server."));
    const QCommandLineOption payPinOption(QStringLiteral("pay-pin"), QStringLiteral("The DApp payment PIN (six digits)."),
                                          QStringLiteral("pin"), QStringLiteral("123456"));
    const QCommandLineOption anvilOption(QStringLiteral("anvil"),
                                         QStringLiteral("The anvil binary: runs a local EVM node (chain id 31337) for the wallet."),
                                         QStringLiteral("path"));
    parser.addOptions({dataOption, configOption, webPortOption, imPortOption, codeOption, mediaIpOption,
                       mediaPortOption, noMediaOption, payPinOption, anvilOption});
    const QCommandLineOption meetingPortOption(QStringLiteral("meeting-port"),
                                               QStringLiteral("Meeting service port (0: the one of the last run, else any free)."),
                                               QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption livekitUrlOption(QStringLiteral("livekit-url"),
                                              QStringLiteral("LiveKit server the room tokens are for (none: no media)."),
                                              QStringLiteral("url"), qEnvironmentVariable("QV_DEV_LIVEKIT_URL"));
    const QCommandLineOption livekitKeyOption(QStringLiteral("livekit-key"), QStringLiteral("LiveKit API key."),
                                              QStringLiteral("key"), QStringLiteral("devkey"));
    const QCommandLineOption livekitSecretOption(QStringLiteral("livekit-secret"),
                                                 QStringLiteral("LiveKit API secret (or QV_DEV_LIVEKIT_SECRET)."),
                                                 QStringLiteral("secret"), qEnvironmentVariable("QV_DEV_LIVEKIT_SECRET"));
    const QCommandLineOption freshOption(
        QStringLiteral("fresh"),
        QStringLiteral("Start on a fresh state: the accounts, messages, uploads and local chain in DIR go; its ports "
                       "stay, so running clients and the wallet's networks find the server where it was."));
    parser.addOptions({meetingPortOption, livekitUrlOption, livekitKeyOption, livekitSecretOption, freshOption});
    parser.process(app);

    QFile logFile;
    LogTee outDevice(stdout, &logFile);
    LogTee errDevice(stderr, &logFile);
    QTextStream out(&outDevice);
    QTextStream err(&errDevice);
    g_errors = &err;
    qInstallMessageHandler(messageToLog);
    const auto restoreMessages = qScopeGuard([] {
        qInstallMessageHandler(nullptr);
        g_errors = nullptr;
    });
    bool okWeb = false;
    bool okIm = false;
    bool okMedia = false;
    DevServer::Options options;
    options.webPort = portOption(parser, webPortOption, &okWeb);
    options.imPort = portOption(parser, imPortOption, &okIm);
    const quint16 mediaPort = portOption(parser, mediaPortOption, &okMedia);
    bool okMeeting = false;
    const quint16 meetingPort = portOption(parser, meetingPortOption, &okMeeting);
    if (!okWeb || !okIm || !okMedia || !okMeeting) {
        err << "qv_devserver: bad port\n";
        return 2;
    }
    const QDir data(parser.value(dataOption));
    if (!QDir().mkpath(data.path())) {
        err << "qv_devserver: cannot make " << data.path() << "\n";
        return 1;
    }
    QString holder;
    QString lockError;
    if (!holdStateFolder(data.path(), &holder, &lockError)) {
        if (!lockError.isEmpty())
            err << "qv_devserver: " << lockError << "\n";
        else
            err << "qv_devserver: " << data.path() << " is in use by another qv_devserver"
                << (holder.isEmpty() ? QString() : QStringLiteral(" (pid %1)").arg(holder))
                << "; stop it first, or give another --data folder\n";
        return 1;
    }
    // The folder is this server's now: its log begins here.
    logFile.setFileName(data.filePath(QStringLiteral("server.log")));
    if (!logFile.open(QIODevice::WriteOnly | QIODevice::Truncate) || !logFile.setPermissions(QFile::ReadOwner | QFile::WriteOwner))
        err << "qv_devserver: cannot write " << logFile.fileName() << ": " << logFile.errorString() << "\n";
    if (parser.isSet(freshOption)) {
        QString freshError;
        if (!discardServerState(data, &freshError)) {
            err << "qv_devserver: " << freshError << "\n";
            return 1;
        }
        out << "qv_devserver: fresh start: the accounts, messages, uploads and local chain of " << data.path()
            << " are gone; its ports stay\n";
    }
    options.database = data.filePath(QStringLiteral("devserver.sqlite"));
    // Each listener takes its remembered port, or a free one when that is
    // taken; a port given that cannot be had fails.
    DevPorts ports(data.filePath(QStringLiteral("ports.json")));
    options.ports = &ports;
    options.files = data.filePath(QStringLiteral("files"));
    options.code = parser.value(codeOption);

    DevServer server;
    server.log = [&out](const QString &line) {
        out << line << '\n';
        out.flush();
    };
    if (!server.start(options)) {
        err << "qv_devserver: " << server.error() << "\n";
        return 1;
    }
    Json config = server.clientConfig();
    DevOpenPlatform openPlatform(server);
    openPlatform.log = server.log;
    openPlatform.paymentPin = parser.value(payPinOption);
    openPlatform.ports = &ports;
    if (!QRegularExpression(QStringLiteral("^[0-9]{6}$")).match(openPlatform.paymentPin).hasMatch()) {
        err << "qv_devserver: the payment PIN must be six digits\n";
        return 2;
    }
    if (!openPlatform.start()) {
        err << "qv_devserver: the open platform could not start\n";
        return 1;
    }
    const Json platformConfig = openPlatform.clientConfig();
    for (const auto &[key, value] : platformConfig.items())
        config[key] = value;

    DevMeetingService meetings;
    meetings.log = server.log;
    meetings.nicknameOf = [&server](const QString &uid) {
        const auto user = server.store().userByUid(uid);
        return user ? user->nickname : QString();
    };
    if (!meetings.start({.database = options.database,
                         .port = meetingPort,
                         .ports = &ports,
                         .livekitUrl = parser.value(livekitUrlOption),
                         .livekitKey = parser.value(livekitKeyOption),
                         .livekitSecret = parser.value(livekitSecretOption)})) {
        err << "qv_devserver: " << meetings.error() << "\n";
        return 1;
    }
    config["meeting.base"] = meetings.base().toStdString();

    std::unique_ptr<LavFakeServer> media;
    if (!parser.isSet(noMediaOption)) {
        const quint16 port = ports.take(QStringLiteral("media"), mediaPort, [&](quint16 wanted) -> quint16 {
            media = std::make_unique<LavFakeServer>(
                LavFakeServer::Options{parser.value(mediaIpOption).toStdString(), wanted, ""});
            return media->start() ? media->port() : 0;
        });
        if (port != 0) {
            config["lav.server_fallback"] = media->ip();
            // The call windows' media engine logs in here.
            config["call.media_host"] = media->ip();
            config["call.media_port"] = media->port();
        }
        else
            err << "qv_devserver: no call media server (cannot bind " << parser.value(mediaIpOption) << ")\n";
    }

    DevWalletServices wallet;
    wallet.log = server.log;
    // A node that cannot come back leaves the server without its chain:
    // it stops, so that the next `make run` starts a whole one.
    wallet.nodeLost = [&err](const QString &why) {
        err << "qv_devserver: " << why << "; stopping (the next start runs a new node)\n";
        err.flush();
        QCoreApplication::exit(1);
    };
    QString walletError;
    if (!wallet.start({.anvil = parser.value(anvilOption),
                       .stateFile = data.filePath(QStringLiteral("anvil-state.json")),
                       .ports = &ports,
                       .freshState = parser.isSet(freshOption)},
                      &walletError)) {
        err << "qv_devserver: " << walletError << "\n";
        return 1;
    }
    const Json walletConfig = wallet.clientConfig();
    for (const auto &[key, value] : walletConfig.items())
        config[key] = value;
    if (wallet.nodeRunning())
        out << "qv_devserver: local EVM node " << wallet.nodeUrl() << " (chain id 31337)\n";
    else
        out << "qv_devserver: no local EVM node: " << wallet.nodeProblem() << "\n";

    if (!ports.save())
        err << "qv_devserver: cannot write " << data.filePath(QStringLiteral("ports.json")) << "\n";
    for (const QString &change : ports.changes())
        out << "qv_devserver: port taken, moved: " << change << "\n";

    const QString configPath = parser.isSet(configOption) ? parser.value(configOption)
                                                          : data.filePath(QStringLiteral("client.json"));
    QSaveFile file(configPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray::fromStdString(config.dump(2)) + '\n') < 0
        || !file.commit()) {
        err << "qv_devserver: cannot write " << configPath << "\n";
        return 1;
    }

    out << "qv_devserver: web API " << config["web.base"].get<std::string>().c_str() << ", IM 127.0.0.1:"
        << server.imPort() << "\n"
        << "  state " << options.database << ", files " << options.files << "\n"
        << "  meeting service " << meetings.base()
        << (parser.value(livekitUrlOption).isEmpty() ? QStringLiteral(" (no LiveKit server: rooms without media)")
                                                      : QStringLiteral(" (LiveKit ") + parser.value(livekitUrlOption) + ")")
        << "\n"
        << "  users alice@example.org, bob@example.org, echo@example.org (Echo answers every message);\n"
        << "  any other address signs up; every e-mail code is " << options.code << "\n"
        << "  open platform " << config["dapp.base"].get<std::string>().c_str() << " with "
        << openPlatform.dapps().size() << " DApps; the DApp payment PIN is " << openPlatform.paymentPin << "\n"
        << "export QV_CONFIG_FILE=" << configPath << "\n"
        << "ready\n";
    out.flush();
    quitOnSignals(app);
    return app.exec();
}
