// The kit's file dialog where a desktop portal runs: it asks the portal's
// file chooser (open one or many, save) and gives back the local paths it
// answers, nothing when the person cancels, and opens the widget dialog when
// the portal fails. A fake portal serves the session bus of the test.
#include "app/ui/app_file_dialog.h"
#include "app/ui/app_file_portal.h"
#include "testutil/test_main.h"

#include <QApplication>
#include <QCoroTask>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace tst_ui_kit_file_portal {

// Answers in the two steps of the portal protocol: the call returns the path of a request object,
// and a Response signal on that path later carries the result. The class info gives the D-Bus
// interface name, and the slots' names and signatures become its methods. QDBusContext supplies
// the caller's message and the error reply. The public fields are both the record of the last call
// and the script for the next answer.
class FakePortal : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.FileChooser")
public:
    explicit FakePortal(QDBusConnection bus) : m_bus(std::move(bus)) {}

    QString method;
    QString title;
    QVariantMap options;
    // Sent as the first value of the Response signal. With 0 the URIs count as the choice; the
    // cancel test sends 1 and expects an empty list.
    uint answerCode = 0;
    QStringList answerUris;
    bool fail = false;

public slots:
    // The unnamed first string is part of the D-Bus signature and must stay, although it is not
    // used here.
    QDBusObjectPath OpenFile(const QString &, const QString &title, const QVariantMap &options)
    {
        return ask(QStringLiteral("OpenFile"), title, options);
    }
    QDBusObjectPath SaveFile(const QString &, const QString &title, const QVariantMap &options)
    {
        return ask(QStringLiteral("SaveFile"), title, options);
    }

private:
    QDBusObjectPath ask(const QString &name, const QString &title_, const QVariantMap &options_)
    {
        // Recorded before the failure branch, so a refused call leaves its method, title and
        // options behind too.
        method = name;
        title = title_;
        options = options_;
        if (fail) {
            // sendErrorReply() marks the reply as already handled, so the empty path returned next
            // is not sent to the caller.
            sendErrorReply(QDBusError::Failed, QStringLiteral("no chooser"));
            return {};
        }
        // The request path is built from the caller's unique name and its token: ":1.42" loses the
        // colon and becomes "1_42", so the token "t1" gives ".../request/1_42/t1". A caller can
        // work out the same path beforehand and listen on it before it makes the call.
        QString sender = message().service().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        const QString path = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                                 .arg(sender, options.value(QStringLiteral("handle_token")).toString());
        // Waiting for the next turn of the event loop lets the method's reply leave before the
        // signal. The path is captured by value because the local is gone by then, while
        // answerCode and answerUris are read only when the timer fires.
        QTimer::singleShot(0, this, [this, path] {
            QDBusMessage response =
                QDBusMessage::createSignal(path, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
            response << answerCode << QVariantMap{{QStringLiteral("uris"), answerUris}};
            m_bus.send(response);
        });
        return QDBusObjectPath(path);
    }

    QDBusConnection m_bus;
};

// One fake portal is set up for the whole run and shared by the tests, which set its answer
// fields, make a request and then read what it recorded.
class TestUiKitFilePortal : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "runs on a session bus of its own");
        // No portal may be running before the fake one takes the name, or the check at the end of
        // this setup would prove nothing.
        QVERIFY(!AppFilePortal::runs());
        // A named connection of its own gives the portal a different unique name from the session
        // bus connection, so requests pass over the bus as they would between two programs.
        m_portalBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-portal"));
        m_portal = std::make_unique<FakePortal>(m_portalBus);
        // The object goes on the bus before the service name, so whoever sees the name can already
        // call it. The slots are not marked scriptable, hence ExportAllSlots.
        QVERIFY(m_portalBus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), m_portal.get(),
                                           QDBusConnection::ExportAllSlots));
        QVERIFY(m_portalBus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
        QTRY_VERIFY(AppFilePortal::runs());
    }

    // Runs before each test function and each data row. The title and options are left alone and
    // keep the last request's values until another one overwrites them.
    void init()
    {
        m_portal->answerCode = 0;
        m_portal->answerUris.clear();
        m_portal->fail = false;
        m_portal->method.clear();
    }

    void opensAndSavesThroughThePortal()
    {
        QTemporaryDir dir;
        int calls = 0;
        QStringList chosen;
        const auto record = [&](QStringList paths) {
            chosen = paths;
            ++calls;
        };
        // Of these three answers two come back: "%20" is decoded to a space, and the https address
        // is dropped because it names no local file.
        m_portal->answerUris = {QStringLiteral("file:///home/a/one.png"), QStringLiteral("file:///home/a/two%20b.jpg"),
                                QStringLiteral("https://example.org/not-a-file.png")};
        QFileDialog *widget = AppFileDialog::open(nullptr,
                                                  {.mode = AppFileDialog::Mode::OpenFiles,
                                                   .title = QStringLiteral("Pick"),
                                                   .folder = dir.path(),
                                                   .filters = {QStringLiteral("Images (*.png *.jpg)")}},
                                                  record);
        // With the portal in charge there is no widget to return. The answer comes over the bus,
        // so the count has to be waited for.
        QVERIFY(!widget);
        QTRY_COMPARE(calls, 1);
        QCOMPARE(chosen, (QStringList{QStringLiteral("/home/a/one.png"), QStringLiteral("/home/a/two b.jpg")}));
        QCOMPARE(m_portal->method, QStringLiteral("OpenFile"));
        QCOMPARE(m_portal->title, QStringLiteral("Pick"));
        QCOMPARE(m_portal->options.value(QStringLiteral("multiple")).toBool(), true);
        // The portal takes a folder as bytes in the file system's encoding with a closing zero
        // byte, not as a string.
        QCOMPARE(m_portal->options.value(QStringLiteral("current_folder")).toByteArray(),
                 QFile::encodeName(dir.path()) + QByteArray(1, '\0'));
        QVERIFY(m_portal->options.contains(QStringLiteral("filters")));

        // A name typed without its type gets the default suffix.
        m_portal->answerUris = {QStringLiteral("file:///home/a/qr")};
        // choose() is the coroutine form of the same request. waitFor() runs an event loop until
        // it finishes, which also lets the fake portal's timer fire. The answer "qr" has no type,
        // so "png" is added and "/home/a/qr.png" comes back.
        QCoro::Task<QStringList> saving = AppFileDialog::choose(nullptr,
                                                                {.mode = AppFileDialog::Mode::Save,
                                                                 .folder = dir.path(),
                                                                 .suggestedName = QStringLiteral("code.png"),
                                                                 .defaultSuffix = QStringLiteral("png")});
        QCOMPARE(QCoro::waitFor(std::move(saving)), QStringList{QStringLiteral("/home/a/qr.png")});
        QCOMPARE(m_portal->method, QStringLiteral("SaveFile"));
        QCOMPARE(m_portal->options.value(QStringLiteral("current_name")).toString(), QStringLiteral("code.png"));
        QVERIFY(!m_portal->options.contains(QStringLiteral("multiple")));
    }

    void cancelGivesNothingAndAFailureOpensTheWidgetDialog()
    {
        // The answer carries a URI although the code says cancelled, so an empty result shows that
        // the code decides and not the list.
        m_portal->answerCode = 1;
        m_portal->answerUris = {QStringLiteral("file:///home/a/one.png")};
        int calls = 0;
        QStringList chosen{QStringLiteral("unset")};
        const auto record = [&](QStringList paths) {
            chosen = paths;
            ++calls;
        };
        AppFileDialog::open(nullptr, {}, record);
        QTRY_COMPARE(calls, 1);
        QVERIFY(chosen.isEmpty());

        m_portal->fail = true;
        calls = 0;
        AppFileDialog::open(nullptr, {.title = QStringLiteral("Fallback")}, record);
        QFileDialog *dialog = nullptr;
        // The error reply arrives after open() has returned, so the fallback dialog is looked up
        // among the top-level windows until a visible one appears. The cast on the null pointer
        // gives both returns of the lambda the same type, which its deduced return type requires.
        QTRY_VERIFY((dialog = [] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *d = qobject_cast<QFileDialog *>(w); d && d->isVisible())
                    return d;
            return static_cast<QFileDialog *>(nullptr);
        }()));
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Fallback"));
        // The portal's failure is not reported to the callback; it hears once, when the fallback
        // dialog closes.
        QCOMPARE(calls, 0);
        dialog->reject();
        QCOMPARE(calls, 1);
        QVERIFY(chosen.isEmpty());
    }

    void filtersForThePortal_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("patterns");
        QTest::newRow("named") << "Images (*.png *.jpg)" << "Images" << QStringList{"*.png", "*.jpg"};
        QTest::newRow("spaces inside the name") << "PNG image (*.png)" << "PNG image" << QStringList{"*.png"};
        // Without parentheses the whole text serves as both the name and the list of patterns.
        QTest::newRow("patterns alone") << "*.txt *.md" << "*.txt *.md" << QStringList{"*.txt", "*.md"};
    }
    void filtersForThePortal()
    {
        QFETCH(QString, filter);
        QFETCH(QString, name);
        QFETCH(QStringList, patterns);
        const auto filters = AppFilePortal::portalFilters({filter});
        QCOMPARE(filters.size(), 1);
        QCOMPARE(filters.first().first, name);
        QCOMPARE(filters.first().second, patterns);
    }

    void cleanupTestCase()
    {
        // The name is given up first, then the connection is dropped from Qt's table. m_portalBus
        // still holds a reference until this object is destroyed.
        m_portalBus.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-portal"));
    }

private:
    // QDBusConnection has no default constructor, so this is an unconnected placeholder until
    // initTestCase() assigns the real one.
    QDBusConnection m_portalBus{QString()};
    // Declared after the connection and therefore destroyed before it.
    std::unique_ptr<FakePortal> m_portal;
};

QV_TEST_MAIN(TestUiKitFilePortal)

} // namespace tst_ui_kit_file_portal

#include "tst_ui_kit_file_portal.moc"
