// imcli --server HOST:PORT --user UID --token TOKEN [--send TO TEXT]...
//       [--send-group GID TEXT]... [--wait SECONDS]
//
// Logs in through ImClient, performs the sends in order and prints every
// received message and link event as one JSON object per line on stdout,
// until every send is settled (acknowledged or lost) and --wait seconds have
// passed since the login; once those seconds have passed it also ends while the
// link is down (re-login may retry for ever), leaving unsettled sends unsettled. Exit status: 0 success, 1 login failed, 2 usage.
// The token is never printed. `--token -` reads it from the first line of
// standard input instead, which keeps it out of the process list.

#include "app/core/json/json.h"
#include "app/im/im_client.h"
#include "platform/app_config.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QCoroTimer>
#include <QElapsedTimer>
#include <QSet>
#include <QStringList>
#include <QTimer>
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
};

const char *kUsage =
    "usage: imcli --server HOST:PORT --user UID --token TOKEN|- [--send TO TEXT]... "
    "[--send-group GID TEXT]... [--wait SECONDS]\n";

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
            if (o.token == QLatin1String("-")) {
                std::string line;
                std::getline(std::cin, line);
                o.token = QString::fromStdString(line).trimmed();
            }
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
        } else {
            error = QStringLiteral("unknown argument: ") + a;
            return std::nullopt;
        }
    }
    if (o.host.isEmpty() || o.user.isEmpty() || o.token.isEmpty()) {
        error = QStringLiteral("--server, --user and --token are required");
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
    AppConfig::instance().set(QStringLiteral("im.host"), o.host);
    AppConfig::instance().set(QStringLiteral("im.port"), o.port);
    ImClient &client = ImClient::instance();

    QSet<QString> pending;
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
            pending.remove(fp);
            Json e = event("lost");
            e["fp"] = qv::json::utf8(fp);
            emitEvent(e);
        }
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
    client.logout();
    detach();
    co_return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QString error;
    const auto options = parseArgs(app.arguments(), error);
    if (!options) {
        std::cerr << "imcli: " << error.toStdString() << '\n' << kUsage;
        return 2;
    }
    return QCoro::waitFor(run(*options));
}
