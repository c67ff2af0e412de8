// restdevserver: serves the IM server's web API (`rest_post`, uploads,
// `auth_capabilities`) and both account services on 127.0.0.1 from the test
// fakes, and prints the settings that point the client at it.
//
//   restdevserver [--port N] [--code 123456] [--media-ip 127.0.0.9] [--media-port 10000]
//
// It also runs the media server of calls (UDP on the media port, its audio relay on
// the next port and its video relay on TCP the one after) on the media address: a
// loopback address other than 127.0.0.1, which the media engine never sends to.
//
// Every envelope is answered unsuccessfully unless a later tool adds handlers;
// uploads are accepted; sign-in takes any address with the given code.

#include "fakes/fake_account_services.h"
#include "fakes/fake_rest_server.h"
#include "lav_fake_server.h"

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
    const QCommandLineOption mediaIpOption(QStringLiteral("media-ip"), QStringLiteral("Address of the media server."),
                                           QStringLiteral("ip"), QStringLiteral("127.0.0.9"));
    const QCommandLineOption mediaPortOption(QStringLiteral("media-port"),
                                             QStringLiteral("UDP port of the media server (relays on the next two)."),
                                             QStringLiteral("port"), QStringLiteral("10000"));
    parser.addOption(portOption);
    parser.addOption(codeOption);
    parser.addOption(mediaIpOption);
    parser.addOption(mediaPortOption);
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

    LavFakeServer media({parser.value(mediaIpOption).toStdString(), quint16(parser.value(mediaPortOption).toUInt()), ""});
    if (media.start())
        out << "# media server " << QString::fromStdString(media.ip()) << ":" << media.port() << "\n"
            << "export QV_LAV_SERVER_FALLBACK=" << QString::fromStdString(media.ip()) << "\n";
    else
        err << "restdevserver: the media server cannot bind " << parser.value(mediaIpOption) << "\n";

    out << "export QV_WEB_BASE=" << server.webBase() << "\n"
        << "export QV_ACCOUNT_ORIGIN=" << server.origin() << "\n"
        << "export QV_PARTNER_ORIGIN=" << server.origin() << "\n";
    out.flush();
    return app.exec();
}
