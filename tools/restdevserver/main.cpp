// restdevserver: serves the IM server's web API (`rest_post`, uploads,
// `auth_capabilities`) and both account services on 127.0.0.1 from the test
// fakes, and prints the settings that point the client at it.
//
//   restdevserver [--port N] [--code 123456]
//
// Every envelope is answered unsuccessfully unless a later tool adds handlers;
// uploads are accepted; sign-in takes any address with the given code.

#include "fakes/fake_account_services.h"
#include "fakes/fake_rest_server.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Fake IM web API and account services on 127.0.0.1"));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port to listen on (0: any free)."),
                                        QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption codeOption(QStringLiteral("code"), QStringLiteral("The e-mail verification code."),
                                        QStringLiteral("code"), QStringLiteral("123456"));
    parser.addOption(portOption);
    parser.addOption(codeOption);
    parser.process(app);

    bool ok = false;
    const uint port = parser.value(portOption).toUInt(&ok);
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (!ok || port > 65535) {
        err << "restdevserver: bad --port\n";
        return 2;
    }
    FakeRestServer server;
    if (!server.listen(quint16(port))) {
        err << "restdevserver: cannot listen on 127.0.0.1:" << port << "\n";
        return 1;
    }
    FakeAccountServices accounts(server);
    accounts.verificationCode = parser.value(codeOption);
    QObject::connect(&server, &FakeRestServer::requestReceived, &app, [&out](const FakeRestServer::Request &r) {
        out << r.method << ' ' << r.path << '\n'; // paths only: bodies may hold tokens
        out.flush();
    });

    out << "export QV_WEB_BASE=" << server.webBase() << "\n"
        << "export QV_ACCOUNT_ORIGIN=" << server.origin() << "\n"
        << "export QV_PARTNER_ORIGIN=" << server.origin() << "\n";
    out.flush();
    return app.exec();
}
