// imcli [--server HOST:PORT] --user UID --token TOKEN [--send TO TEXT]...
//       [--send-group GID TEXT]... [--wait SECONDS]
//
// Logs in through ImClient, performs the sends in order and prints every
// received message and link event as one JSON object per line on stdout,
// until every send is settled (acknowledged, refused by the server or lost) and --wait seconds have
// passed since the login; once those seconds have passed it also ends while the
// link is down (re-login may retry for ever), leaving unsettled sends unsettled.
// Without --server the IM server is the configuration's (QV_CONFIG_FILE, as
// for --email). Exit status: 0 success, 1 login failed, 2 usage, 3 a send was
// refused by the server or lost. The token is never printed. `--token -` reads it from the first line of
// standard input instead, which keeps it out of the process list. UID and
// TOKEN are the IM user id and IM token the server hands out at sign-in.
//
// imcli --email ADDRESS --code CODE [--send TO TEXT]... [--send-group GID TEXT]... [--wait SECONDS]
//
// Signs in as the client does, with an e-mail address and the code the
// account service sent to it (`--code -` reads it from standard input), and
// then does the same with the IM user and token that came with the sign-in
// ({"event":"signedIn","uid":...} first). The servers are those of the
// configuration (QV_CONFIG_FILE, e.g. the client.json a development server
// writes); --server overrides the IM server. It needs the Secret Service, like
// the client; at the end it signs out, which removes what it stored there.
//
// imcli --qr --web-base URL [--server HOST:PORT] [--wait SECONDS]
//
// Signs in as a companion of the phone: asks the REST server at URL (the
// "web.base" of the IM server) for a login QR code, prints its text
// ({"event":"qr","text":...}) and every state of the login as the phone scans
// and confirms it ({"event":"qrState","state":...[, "nickname":...]}), then
// {"event":"qrDone","state":...,"signedIn":...[, "uid":...]}. After a
// confirmation the IM login goes to --server (without it the login fails).
// --wait ends the login after that many seconds. The run keeps nothing: its
// preferences live in a temporary folder and it signs out locally at the
// end. Exit status: 0 signed in, 1 not, 2 usage.

#include "app/core/json/json.h"
#include "app/im/account/auth_provider_gate.h"
#include "app/im/im_client.h"
#include "app/im/session/companion_device_service.h"
#include "app/im/session/email_sign_in_service.h"
#include "app/im/session/session_lifecycle.h"
#include "app/im/session/session_services.h"
#include "app/im/session/sign_in_state.h"
#include "platform/app_config.h"
#include "platform/preference_store.h"
#include "platform/secure_storage.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QCoroTimer>
#include <QElapsedTimer>
#include <QSet>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QUuid>

#include <chrono>
#include <cstdio>
#include <iostream>

namespace {

struct Send
{
    bool group = false;
    QString to;
    QString text;
};

struct Options
{
    QString host;
    int port = 0;
    QString user;
    QString token;
    QList<Send> sends;
    int waitSeconds = 0;
    bool qr = false;
    QString webBase;
    QString email;
    QString code;
};

const char *kUsage =
    "usage: imcli [--server HOST:PORT] --user UID --token TOKEN|- [--send TO TEXT]... "
    "[--send-group GID TEXT]... [--wait SECONDS]\n"
    "       imcli --email ADDRESS --code CODE|- [--server HOST:PORT] [--send TO TEXT]... "
    "[--send-group GID TEXT]... [--wait SECONDS]\n"
    "       imcli --qr --web-base URL [--server HOST:PORT] [--wait SECONDS]\n"
    "UID and TOKEN: the IM user id and token the server hands out at sign-in; --email signs in with the\n"
    "e-mail code instead, on the servers of the configuration (QV_CONFIG_FILE; the development server\n"
    "writes ~/.local/state/quorvex-dev/server/client.json) and the Secret Service. Without --server the\n"
    "IM server is the configuration's, for --user too. Events are printed as JSON lines. Exit status:\n"
    "0 success, 1 login failed, 2 usage, 3 a send was refused by the server or lost.\n";

// Said when a send was refused or lost.
constexpr int kSendFailed = 3;

QString firstLineOfStdin()
{
    std::string line;
    std::getline(std::cin, line);
    return QString::fromStdString(line).trimmed();
}

// The configuration names an IM server ("im.host", else the web base's host),
// not the compiled default, which lies under ".invalid".
bool configuredServer()
{
    const AppConfig &config = AppConfig::instance();
    QString host = config.text(QStringLiteral("im.host")).trimmed();
    if (host.isEmpty())
        host = QUrl(config.text(QStringLiteral("web.base"))).host();
    return !host.isEmpty() && !host.endsWith(QLatin1String(".invalid"));
}

std::optional<Options> parseArgs(const QStringList &args, QString &error)
{
    Options o;
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args[i];
        auto need = [&](int n) {
            if (i + n >= args.size()) {
                error = a + QStringLiteral(" needs %1 value(s)").arg(n);
                return false;
            }
            return true;
        };
        if (a == QLatin1String("--server")) {
            if (!need(1))
                return std::nullopt;
            const QString v = args[++i];
            const int colon = v.lastIndexOf(QLatin1Char(':'));
            bool ok = false;
            o.port = colon > 0 ? v.mid(colon + 1).toInt(&ok) : 0;
            o.host = colon > 0 ? v.left(colon) : QString();
            if (!ok || o.port <= 0 || o.port > 65535 || o.host.isEmpty()) {
                error = QStringLiteral("--server wants HOST:PORT");
                return std::nullopt;
            }
        } else if (a == QLatin1String("--user")) {
            if (!need(1))
                return std::nullopt;
            o.user = args[++i];
        } else if (a == QLatin1String("--token")) {
            if (!need(1))
                return std::nullopt;
            o.token = args[++i];
            if (o.token == QLatin1String("-"))
                o.token = firstLineOfStdin();
        } else if (a == QLatin1String("--email")) {
            if (!need(1))
                return std::nullopt;
            o.email = args[++i].trimmed();
        } else if (a == QLatin1String("--code")) {
            if (!need(1))
                return std::nullopt;
            o.code = args[++i];
            if (o.code == QLatin1String("-"))
                o.code = firstLineOfStdin();
        } else if (a == QLatin1String("--send") || a == QLatin1String("--send-group")) {
            if (!need(2))
                return std::nullopt;
            Send s;
            s.group = a == QLatin1String("--send-group");
            s.to = args[++i];
            s.text = args[++i];
            o.sends.append(s);
        } else if (a == QLatin1String("--wait")) {
            if (!need(1))
                return std::nullopt;
            bool ok = false;
            o.waitSeconds = args[++i].toInt(&ok);
            if (!ok || o.waitSeconds < 0) {
                error = QStringLiteral("--wait wants a number of seconds");
                return std::nullopt;
            }
        } else if (a == QLatin1String("--qr")) {
            o.qr = true;
        } else if (a == QLatin1String("--web-base")) {
            if (!need(1))
                return std::nullopt;
            o.webBase = args[++i];
        } else {
            error = QStringLiteral("unknown argument: ") + a;
            return std::nullopt;
        }
    }
    if (o.qr) {
        const QUrl base(o.webBase);
        if (!base.isValid() || (base.scheme() != QLatin1String("http") && base.scheme() != QLatin1String("https"))
            || base.host().isEmpty()) {
            error = QStringLiteral("--qr needs --web-base http(s)://HOST[:PORT]/PATH");
            return std::nullopt;
        }
        if (!o.sends.isEmpty() || !o.user.isEmpty() || !o.token.isEmpty()) {
            error = QStringLiteral("--qr takes no --user, --token or --send");
            return std::nullopt;
        }
        return o;
    }
    if (!o.email.isEmpty()) {
        if (o.code.isEmpty() || !o.user.isEmpty() || !o.token.isEmpty()) {
            error = QStringLiteral("--email needs --code and takes no --user or --token");
            return std::nullopt;
        }
        return o;
    }
    if (o.user.isEmpty() || o.token.isEmpty()) {
        error = QStringLiteral("--user and --token are required (or --email and --code)");
        return std::nullopt;
    }
    if (o.host.isEmpty() && !configuredServer()) {
        error = QStringLiteral("no IM server: give --server HOST:PORT, or a configuration that names one "
                               "(QV_CONFIG_FILE, e.g. the development server's client.json)");
        return std::nullopt;
    }
    return o;
}

void emitEvent(const Json &event)
{
    std::cout << qv::json::dump(event) << '\n';
    std::cout.flush();
}

Json event(const char *name)
{
    Json j = Json::object();
    j["event"] = name;
    return j;
}

QCoro::Task<int> run(Options o)
{
    if (!o.host.isEmpty()) {
        AppConfig::instance().set(QStringLiteral("im.host"), o.host);
        AppConfig::instance().set(QStringLiteral("im.port"), o.port);
    }
    ImClient &client = ImClient::instance();

    QSet<QString> pending;
    int failedSends = 0;
    bool loginDone = false;
    bool kickedOut = false;

    client.onMessage = [](const QString &fp, const QString &from, const QString &content, qint64 typeu) {
        Json e = event("message");
        e["fp"] = qv::json::utf8(fp);
        e["from"] = qv::json::utf8(from);
        e["typeu"] = typeu;
        e["content"] = qv::json::utf8(content);
        emitEvent(e);
    };
    client.onLinkClose = [](int code) {
        Json e = event("linkClose");
        e["code"] = code;
        emitEvent(e);
    };
    client.onKickOutInfo = [&](int code, const QString &reason) {
        kickedOut = true;
        Json e = event("kickOut");
        e["code"] = code;
        e["reason"] = qv::json::utf8(reason);
        emitEvent(e);
    };
    client.onReloginFailed = [](int code) {
        Json e = event("reloginFailed");
        e["code"] = code;
        emitEvent(e);
    };
    QList<QMetaObject::Connection> connections;
    // The callbacks capture this coroutine's locals: drop them before it ends.
    auto detach = [&]() {
        for (const auto &c : std::as_const(connections))
            QObject::disconnect(c);
        client.onMessage = nullptr;
        client.onLinkClose = nullptr;
        client.onKickOutInfo = nullptr;
        client.onReloginFailed = nullptr;
    };
    connections << QObject::connect(&client, &ImClient::loginAnswered, &client, [&](int code) {
        if (!loginDone)
            return;  // the first login's answer is printed below
        Json e = event("relogin");
        e["code"] = code;
        emitEvent(e);
    });
    connections << QObject::connect(&client, &ImClient::packetAcknowledged, &client, [&](const QString &fp) {
        if (!pending.remove(fp))
            return;
        Json e = event("ack");
        e["fp"] = qv::json::utf8(fp);
        emitEvent(e);
    });
    connections << QObject::connect(&client, &ImClient::packetsLost, &client, [&](const QStringList &fps) {
        for (const QString &fp : fps) {
            if (pending.remove(fp))
                ++failedSends;
            Json e = event("lost");
            e["fp"] = qv::json::utf8(fp);
            emitEvent(e);
        }
    });
    connections << QObject::connect(&client, &ImClient::packetRefused, &client,
                                    [&](const QString &fp, int code, const QString &reason) {
        if (!pending.remove(fp))
            return;
        ++failedSends;
        Json e = event("refused");
        e["fp"] = qv::json::utf8(fp);
        e["code"] = code;
        e["reason"] = qv::json::utf8(reason);
        emitEvent(e);
    });

    const int code = co_await client.login(QString(), o.token, o.user);
    loginDone = true;
    Json login = event("login");
    login["code"] = code;
    emitEvent(login);
    if (code != 0) {
        std::cerr << "imcli: login failed with code " << code
                  << (code == -1 ? " (no answer from the server)" : "") << '\n';
        client.logout();
        detach();
        co_return 1;
    }

    QElapsedTimer clock;
    clock.start();
    for (const Send &s : std::as_const(o.sends)) {
        const QString fp = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const int result = s.group ? client.sendGroupMessage(s.text, o.user, s.to, o.user, std::nullopt, fp)
                                   : client.sendFriendMessage(s.text, o.user, s.to, fp);
        Json e = event("sent");
        e["fp"] = qv::json::utf8(fp);
        e["to"] = qv::json::utf8(s.to);
        e["group"] = s.group;
        e["code"] = result;
        emitEvent(e);
        if (result == 0)
            pending.insert(fp);
    }

    QTimer tick;
    for (;;) {
        if (clock.elapsed() >= qint64(o.waitSeconds) * 1000) {
            if (pending.isEmpty() || kickedOut)
                break;
            if (!client.canSend()) {
                std::cerr << "imcli: link down, " << pending.size() << " send(s) not settled\n";
                break;
            }
        }
        tick.start(std::chrono::milliseconds(50));
        co_await tick;
    }
    // Listeners off first: the logout reports what has not settled lost,
    // and the run already said so ("not settled"), not as a failed send.
    detach();
    client.logout();
    if (failedSends > 0) {
        std::cerr << "imcli: " << failedSends << " send(s) refused or lost\n";
        co_return kSendFailed;
    }
    co_return 0;
}

// The companion login through SessionServices, printed as JSON lines.
QCoro::Task<int> runQr(Options o)
{
    AppConfig &config = AppConfig::instance();
    config.set(QStringLiteral("web.base"), o.webBase);
    if (!o.host.isEmpty()) {
        config.set(QStringLiteral("im.host"), o.host);
        config.set(QStringLiteral("im.port"), o.port);
    }
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::cerr << "imcli: no temporary folder\n";
        co_return 1;
    }
    // A keyring entry of this run only; removed by the local sign-out below.
    SecureStorage secrets(QStringLiteral("qv.imcli.") + QUuid::createUuid().toString(QUuid::WithoutBraces));
    PreferenceStore prefs(dir.filePath(QStringLiteral("preferences.json")));
    AuthProviderGate gate(prefs, &secrets);
    SessionEnvironment env;
    env.prefs = prefs;
    env.secrets = &secrets;
    env.gate = &gate;
    if (!o.host.isEmpty())
        env.im = &ImClient::instance();
    SessionServices session(env);

    QString shownState;
    bool shownQr = false;
    CompanionDeviceService &companion = session.companion();
    QObject::connect(&companion, &CompanionDeviceService::qrChanged, &session, [&]() {
        if (!shownQr && companion.qrPayload()) {
            shownQr = true;
            Json e = event("qr");
            e["text"] = qv::json::utf8(*companion.qrPayload());
            emitEvent(e);
        }
        if (companion.qrState() == shownState)
            return;
        shownState = companion.qrState();
        Json e = event("qrState");
        e["state"] = qv::json::utf8(shownState);
        if (shownState == QLatin1String("scanned") && companion.qrScannedNickname())
            e["nickname"] = qv::json::utf8(*companion.qrScannedNickname());
        emitEvent(e);
    });
    QTimer limit;
    limit.setSingleShot(true);
    if (o.waitSeconds > 0) {
        QObject::connect(&limit, &QTimer::timeout, &session, [&companion]() { companion.stopQrLogin(); });
        limit.start(std::chrono::seconds(o.waitSeconds));
    }

    // A stopped login ends at its next check; this waits for that too.
    co_await companion.startQrLogin();
    limit.stop();
    const bool signedIn = session.user().has_value() && session.imOnline();
    Json done = event("qrDone");
    done["state"] = qv::json::utf8(companion.qrState());
    done["signedIn"] = signedIn;
    if (session.user())
        done["uid"] = qv::json::utf8(session.user()->userUid);
    if (!signedIn && session.signIn().lastError())
        done["error"] = qv::json::utf8(*session.signIn().lastError());
    emitEvent(done);
    QObject::disconnect(&session, nullptr, nullptr, nullptr);
    if (session.user())
        co_await session.lifecycle().logout(false);
    co_return signedIn ? 0 : 1;
}

// The e-mail sign-in of the client, then run() with the IM user and token it got.
QCoro::Task<int> runEmail(Options o)
{
    if (!o.host.isEmpty()) {
        AppConfig::instance().set(QStringLiteral("im.host"), o.host);
        AppConfig::instance().set(QStringLiteral("im.port"), o.port);
    }
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::cerr << "imcli: no temporary folder\n";
        co_return 1;
    }
    // Keyring entries of this run only; removed by the sign-out at the end.
    SecureStorage secrets(QStringLiteral("qv.imcli.") + QUuid::createUuid().toString(QUuid::WithoutBraces));
    PreferenceStore prefs(dir.filePath(QStringLiteral("preferences.json")));
    AuthProviderGate gate(prefs, &secrets);
    SessionEnvironment env;
    env.prefs = prefs;
    env.secrets = &secrets;
    env.gate = &gate;
    env.im = &ImClient::instance();
    SessionServices session(env);
    const QString provider = AuthProviderGate::kQuorvex.toString();
    bool signedIn = co_await session.emailSignIn().sendEmailCode(o.email, provider);
    if (signedIn)
        signedIn = co_await session.lifecycle().loginWithEmailCode(o.code, o.email, std::nullopt, provider);
    if (!signedIn || !session.user()) {
        std::cerr << "imcli: sign-in of " << o.email.toStdString() << " failed: "
                  << session.signIn().lastError().value_or(QStringLiteral("no answer")).toStdString() << '\n';
        co_return 1;
    }
    Json e = event("signedIn");
    e["uid"] = qv::json::utf8(session.user()->userUid);
    emitEvent(e);
    o.user = session.user()->userUid;
    o.token = session.user()->token;
    // run() logs in again on its own, with its own reports of the link.
    ImClient::instance().logout();
    const int code = co_await run(o);
    QObject::disconnect(&session, nullptr, nullptr, nullptr);
    co_await session.lifecycle().logout(false);
    co_return code;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.contains(QStringLiteral("--help")) || arguments.contains(QStringLiteral("-h"))) {
        std::cout << kUsage;
        return 0;
    }
    QString error;
    const auto options = parseArgs(arguments, error);
    if (!options) {
        std::cerr << "imcli: " << error.toStdString() << '\n' << kUsage;
        return 2;
    }
    if (options->qr)
        return QCoro::waitFor(runQr(*options));
    if (!options->email.isEmpty())
        return QCoro::waitFor(runEmail(*options));
    return QCoro::waitFor(run(*options));
}
