// A receiving client killed in the middle of a burst loses no message and
// stores none twice: qv_devserver keeps what a link has not acknowledged and
// queues it offline when the link is lost, and the client acknowledges a
// message only once it is committed. The receiver is this program started
// again as a child ("--receiver"): a window's session services and its chat database
// signed in to the server, killed with SIGKILL, then started again on the same
// folders. Runs inside with_test_keyring.sh.

#include "app/core/db/chat_favorites_store.h"
#include "app/core/db/chat_database.h"
#include "app/core/db/chat_mute_store.h"
#include "app/core/sqlite/sqlite.h"
#include "app/im/account/auth_provider_gate.h"
#include "app/im/im_client.h"
#include "app/im/keep_alive_daemon.h"
#include "app/im/qos4_send_daemon.h"
#include "app/im/session/call_signal_handler.h"
#include "app/im/session/session_services.h"
#include "app/im/session/session_lifecycle.h"
#include "devserver_process.h"
#include "im/session_harness.h"
#include "platform/preference_store.h"
#include "platform/secure_storage.h"
#include "testutil/program_usage.h"
#include "testutil/waited_for.h"

#include <QCoroTask>
#include <QGuiApplication>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <cstdio>

namespace {

const QString kProvider = AuthProviderGate::kQuorvex.toString();

// The receiving client: signs in (or restores its sign-in), prints
// "ready <uid>" and runs until it is killed.
int runReceiver(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QString dir = QString::fromLocal8Bit(argv[2]);
    const QString email = QString::fromLocal8Bit(argv[3]);
    PreferenceStore prefs(dir + QStringLiteral("/preferences.json"));
    SecureStorage secrets(QString::fromLocal8Bit(argv[4]));
    ChatDatabase database(dir + QStringLiteral("/chat"));
    ChatFavoritesStore favorites(prefs);
    ChatMuteStore mutes(prefs);
    AuthProviderGate gate(prefs, &secrets);
    NullCallSignalHandler calls;
    SessionEnvironment env;
    env.prefs = prefs;
    env.secrets = &secrets;
    env.gate = &gate;
    env.im = &ImClient::instance();
    env.database = &database;
    env.favorites = &favorites;
    env.mutes = &mutes;
    env.calls = &calls;
    env.showNotification = [](SessionEnvironment::MessageNotification) -> QCoro::Task<void> { co_return; };
    SessionServices session(env);
    QCoro::waitFor(session.lifecycle().bootstrap());
    if (!session.user()) {
        if (!QCoro::waitFor(session.emailSignIn().sendEmailCode(email, kProvider))
            || !QCoro::waitFor(session.lifecycle().loginWithEmailCode(QStringLiteral("123456"), email, std::nullopt, kProvider)))
            return 1;
    }
    if (!QTest::qWaitFor([&]() { return session.imOnline(); }, 20000))
        return 1;
    std::printf("ready %s\n", qPrintable(session.user()->userUid));
    std::fflush(stdout);
    return app.exec();
}

} // namespace

class TstDevserverDelivery : public QObject
{
    Q_OBJECT
private slots:
    void killedReceiverLosesNothing();
    // Stops the server while QTest still counts: a fault at its stop fails
    // this function, and the data folder is removed after it either way.
    void cleanupTestCase();

private:
    // Starts the receiver on `profile`; its uid once it is ready, else empty.
    QString startReceiver(QProcess &receiver, const QString &profile);

    QTemporaryDir m_data;
    DevserverProcess m_server;
    QString m_service = QStringLiteral("qv.test.delivery.") + QUuid::createUuid().toString(QUuid::WithoutBraces);
};

QString TstDevserverDelivery::startReceiver(QProcess &receiver, const QString &profile)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QV_CONFIG_FILE"), m_data.filePath(QStringLiteral("client.json")));
    receiver.setProcessEnvironment(env);
    receiver.setProcessChannelMode(QProcess::SeparateChannels);
    receiver.start(QCoreApplication::applicationFilePath(),
                   {QStringLiteral("--receiver"), profile, QStringLiteral("rita@example.org"), m_service});
    QByteArray out;
    const bool said = QTest::qWaitFor([&]() {
        out += receiver.readAllStandardOutput();
        return out.contains('\n') || receiver.state() == QProcess::NotRunning;
    }, 30000);
    if (!qv::test::waitedFor(said, QStringLiteral("the receiver's first line (or its end)")))
        return {};
    const QByteArray line = out.left(out.indexOf('\n')).trimmed();
    if (!line.startsWith("ready ")) {
        qWarning() << "receiver did not get ready:" << out << receiver.readAllStandardError().right(2000);
        return {};
    }
    return QString::fromLatin1(line.mid(6));
}

void TstDevserverDelivery::cleanupTestCase()
{
    m_server.stop();
}

void TstDevserverDelivery::killedReceiverLosesNothing()
{
    QVERIFY(m_data.isValid());
    QVERIFY(m_server.start(m_data.path()));
    const QString profile = m_data.filePath(QStringLiteral("receiver"));
    QProcess receiver;
    const QString receiverUid = startReceiver(receiver, profile);
    QVERIFY(!receiverUid.isEmpty());

    // The sender: a session in this process.
    SessionHarness h;
    QVERIFY(h.start(1));
    m_server.pointConfigHere();
    SessionServices &s = h.mainSession();
    h.wait(s.lifecycle().bootstrap());
    const QString email = QStringLiteral("sam@example.org");
    QVERIFY(h.wait(s.emailSignIn().sendEmailCode(email, kProvider)));
    QVERIFY(h.wait(s.lifecycle().loginWithEmailCode(QStringLiteral("123456"), email, std::nullopt, kProvider)));
    QVERIFY(s.imOnline());
    const QString senderUid = s.user()->userUid;
    QSet<QString> accepted;
    connect(&ImClient::instance(), &ImClient::packetAcknowledged, this,
            [&accepted](const QString &fp) { accepted.insert(fp); });

    // A loaded machine's server may fall far behind the burst, and answers
    // keep-alives only after what it has queued: the sender neither counts its
    // link lost for that nor resends into the backlog and gives the messages
    // up while it waits for the acknowledgements.
    constexpr int kBoundMs = 240000;
    KeepAliveDaemon::instance().networkConnectionTimeout = kBoundMs;
    QoS4SendDaemon::instance().resendAge = kBoundMs / 4;
    QoS4SendDaemon::instance().resendLimit = 1000;

    // A burst; the receiver is killed a third of the way through.
    constexpr int kMessages = 1500;
    QStringList sent;
    for (int i = 0; i < kMessages; ++i) {
        const QString fp = QUuid::createUuid().toString(QUuid::WithoutBraces);
        if (ImClient::instance().sendFriendMessage(QStringLiteral("burst %1").arg(i), senderUid, receiverUid, fp) == 0)
            sent.append(fp);
        if (i % 25 == 0)
            QTest::qWait(2);
        if (i == kMessages / 3) {
            receiver.kill();
            QVERIFY(receiver.waitForFinished(5000));
        }
    }
    QCOMPARE(sent.size(), kMessages);
    QTRY_COMPARE_WITH_TIMEOUT(accepted.size(), kMessages, kBoundMs);

    // Started again on the same folders: every message the server accepted
    // arrives, once.
    QProcess again;
    QCOMPARE(startReceiver(again, profile), receiverUid);
    const QString path = profile + QStringLiteral("/chat/") + ChatDatabase::fileNameFor(receiverUid);
    const auto storedFingerprints = [&]() {
        QStringList out;
        qv::sqlite::Database db;
        qv::sqlite::Database::Options options;
        options.readOnly = true;
        if (!db.open(path, options))
            return out;
        qv::sqlite::Statement st = db.prepare("SELECT fingerprint FROM messages WHERE from_uid = ?1");
        st.bind(1, senderUid);
        while (st.step() == qv::sqlite::Statement::Step::Row)
            out.append(st.columnText(0));
        return out;
    };
    QTRY_COMPARE_WITH_TIMEOUT(storedFingerprints().size(), kMessages, kBoundMs);
    again.terminate();
    QVERIFY(again.waitForFinished(10000));

    const QStringList stored = storedFingerprints();
    QCOMPARE(QSet<QString>(stored.cbegin(), stored.cend()), accepted);
    qv::sqlite::Database db;
    QVERIFY(db.open(path));
    qv::sqlite::Statement check = db.prepare("PRAGMA integrity_check");
    QVERIFY(check.step() == qv::sqlite::Statement::Step::Row);
    QCOMPARE(check.columnText(0), QStringLiteral("ok"));
}

int main(int argc, char **argv)
{
    qv::program::startTestProgram(argc, argv);
    if (argc >= 5 && qstrcmp(argv[1], "--receiver") == 0)
        return runReceiver(argc, argv);
    QGuiApplication app(argc, argv);
    TstDevserverDelivery test;
    return QTest::qExec(&test, argc, argv);
}

#include "devserver_delivery_test.moc"
