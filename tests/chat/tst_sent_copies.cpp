#include "im/session_harness.h"

#include "app/chat/chat_composer_files.h"
#include "app/chat/chat_media_files.h"
#include "app/media/media_cache.h"
#include "platform/sent_copies.h"
#include "platform/user_folders.h"
#include "testutil/png_bytes.h"
#include "testutil/temporary_folder.h"
#include "testutil/test_main.h"

#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace tst_sent_copies {

namespace {

constexpr uid_t kOtherUid = 65534;

using qv::test::pngBytes;

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool chownTo(const QString &path, uid_t uid)
{
    return ::lchown(QFile::encodeName(path).constData(), uid, uid) == 0;
}

// "Save as" answered without a dialog.
class ChosenSavePath : public SaveMediaContext
{
    Q_OBJECT
public:
    QString answer;
    QStringList shown;
    bool isPageShown() const override { return true; }
    void hideSnackBar() override {}
    void showSnackBar(const QString &text, int) override { shown << text; }
    QCoro::Task<QString> chooseSavePath(QString, QString) override
    {
        QString chosen = answer;
        co_return chosen;
    }
};

} // namespace

// The copies of what the person sent, read back from where their messages
// name them: Retry of a failed file, Save as of a sent one and the picture of
// a message naming its staged copy.
class TestSentCopies : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<SessionHarness> h;
    // The temporary folder (TMPDIR) while a test runs.
    std::unique_ptr<qv::test::OwnTemporaryFolder> tmp;

    SessionServices &s() { return h->mainSession(); }

    QString staged(const QByteArray &bytes, const QString &name)
    {
        const std::optional<QString> path =
            QCoro::waitFor(ComposerFiles::stage(bytes, qv::sentFilesFolder(), name));
        return path.value_or(QString());
    }

    // A file sent from its staged copy as the composer sends it; the message
    // as it was made, also when its upload failed.
    std::optional<ChatMessage> sendFile(const QByteArray &bytes, const QString &name, const QString &copy)
    {
        std::optional<ChatMessage> made;
        h->wait(s().messages().sendImageOrFile(bytes, name, copy, false,
                                               [&made](const ChatMessage &m) { made = m; }));
        return made;
    }

private slots:
    void init()
    {
        AppStrings::setLanguage(QStringLiteral("en"));
        h = std::make_unique<SessionHarness>();
        QVERIFY(h->start());
        QVERIFY(h->restoreSignedInUser());
        h->quickMessages();
        s().conversations().setActiveConversation(QStringLiteral("u2"), ChatType::Single);
        tmp = std::make_unique<qv::test::OwnTemporaryFolder>();
        QVERIFY(tmp->isValid());
    }
    void cleanup()
    {
        h.reset();
        tmp.reset();
    }

    // The folder of the copies gone after the sends (as a boot-time clean
    // removes it) and its name taken again, or the copies left as they were:
    // a copy is read only while it is still the person's own, else it counts
    // as gone: Retry says so and uploads nothing, Save as and the picture
    // come from the server.
    void copiesAreReadOnlyWhileTheyAreThePersons_data()
    {
        QTest::addColumn<QString>("kind");
        // Read back while another temporary folder than the one the copies
        // were staged under is this run's (TMPDIR set for one run, not for another).
        QTest::addColumn<bool>("elsewhere");
        QTest::addColumn<bool>("own");
        QTest::newRow("untouched") << "untouched" << false << true;
        QTest::newRow("(a) made again by another account, its file at the copy's name") << "other account" << false << false;
        QTest::newRow("(b) made again by the person, a link at the copy's name") << "link in it" << false << false;
        QTest::newRow("(c) a link in the folder's place to a folder holding the name") << "link for it" << false << false;
        // Nobody else can write into the person's own 0755 folder: its copy is
        // still the person's (it is only no longer used to stage new ones).
        QTest::newRow("(d) the person's own folder at 0755: still the person's") << "0755" << false << true;
        QTest::newRow("an older build's copy directly in a temporary folder open to all") << "temporary" << false << false;
        QTest::newRow("staged under another temporary folder than this run's: untouched") << "untouched" << true << true;
        QTest::newRow("staged under another temporary folder than this run's: (a)") << "other account" << true << false;
        QTest::newRow("staged under another temporary folder than this run's: (b)") << "link in it" << true << false;
        QTest::newRow("staged under another temporary folder than this run's: an older build's copy")
            << "temporary" << true << false;
    }
    void copiesAreReadOnlyWhileTheyAreThePersons()
    {
        QFETCH(QString, kind);
        QFETCH(bool, elsewhere);
        QFETCH(bool, own);
        if (kind == u"other account" && ::getuid() != 0)
            QSKIP("only root can give the folder to another user");
        const QString folder = qv::sentFilesFolder();
        const QByteArray foreign("NOT-YOURS");
        const QByteArray personal("THE PERSON'S OTHER FILE");
        const QString otherFile = h->dir.filePath(QStringLiteral("other.txt"));
        QVERIFY(writeFile(otherFile, personal));

        // A file whose upload failed, a file that went, and a picture whose
        // message names its staged copy (its profile copy could not be written).
        h->rest->onUpload(QStringLiteral("BigFileUploader"), FakeRestServer::Reply{500, "down"});
        const QString failedCopy = staged("the report", ComposerFiles::fileName(1, QStringLiteral("report.txt")));
        const std::optional<ChatMessage> failed = sendFile("the report", QStringLiteral("report.txt"), failedCopy);
        QVERIFY(failed && s().messages().uploadFailedOf(failed->fingerprint));
        h->rest->onUpload(QStringLiteral("BigFileUploader"), FakeRestServer::Reply{200, "ok", 0, "text/plain"});
        const QString sentCopy = staged("what was sent", ComposerFiles::fileName(2, QStringLiteral("sent.txt")));
        const std::optional<ChatMessage> sent = sendFile("what was sent", QStringLiteral("sent.txt"), sentCopy);
        QVERIFY(sent && !s().messages().uploadFailedOf(sent->fingerprint));
        const QByteArray ownPicture = pngBytes(Qt::blue);
        ChatMessage picture;
        picture.fingerprint = QStringLiteral("picture");
        picture.fromUid = QStringLiteral("u1");
        picture.toId = QStringLiteral("u2");
        picture.isOutgoing = true;
        picture.msgType = MessageType::Image;
        picture.content = QStringLiteral("picture.jpg");
        picture.localPath = staged(ownPicture, ComposerFiles::pastedImageName(3));
        QCOMPARE(QFileInfo(failedCopy).path(), folder);
        QCOMPARE(QFileInfo(*picture.localPath).path(), folder);

        QList<ChatMessage> messages{*failed, *sent, picture};
        const QStringList names{QFileInfo(failedCopy).fileName(), QFileInfo(sentCopy).fileName(),
                                QFileInfo(*picture.localPath).fileName()};
        if (kind == u"other account" || kind == u"link in it") {
            QVERIFY(QDir(folder).removeRecursively());
            QVERIFY(QDir().mkdir(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
            for (const QString &name : names) {
                const QString at = QDir(folder).filePath(name);
                if (kind == u"other account") {
                    QVERIFY(writeFile(at, foreign));
                    QVERIFY(chownTo(at, kOtherUid));
                } else {
                    QVERIFY(QFile::link(otherFile, at));
                }
            }
            if (kind == u"other account") {
                QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0777) == 0);
                QVERIFY(chownTo(folder, kOtherUid));
            }
        } else if (kind == u"link for it") {
            const QString elsewhere = h->dir.filePath(QStringLiteral("elsewhere"));
            QVERIFY(QDir().mkdir(elsewhere, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
            for (const QString &name : names)
                QVERIFY(writeFile(QDir(elsewhere).filePath(name), foreign));
            QVERIFY(QDir(folder).removeRecursively());
            QVERIFY(QFile::link(elsewhere, folder));
        } else if (kind == u"0755") {
            QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0755) == 0);
        } else if (kind == u"temporary") {
            // Where older builds staged: the temporary folder itself, open to all as /tmp is.
            QVERIFY(::chmod(QFile::encodeName(tmp->path()).constData(), 01777) == 0);
            for (int i = 0; i < messages.size(); ++i) {
                const QString older = QDir(tmp->path()).filePath(names[i]);
                QVERIFY(QFile::rename(QDir(folder).filePath(names[i]), older));
                messages[i].localPath = older;
            }
        }
        // This run's temporary folder is another one from here on.
        QTemporaryDir thisRuns(h->dir.filePath(QStringLiteral("tmp-XXXXXX")));
        QVERIFY(thisRuns.isValid());
        std::optional<qv::test::TemporaryFolderOverride> laterRun;
        if (elsewhere) {
            laterRun.emplace(thisRuns.path());
            QVERIFY(!qv::sentFilesFolder().startsWith(tmp->path()));
        }
        h->rest->clearRecords();

        // Retry of the failed file.
        const bool retried = h->wait(s().messages().retryOutgoingSend(messages[0]));
        QCOMPARE(retried, own);
        if (own) {
            QCOMPARE(h->rest->uploads().size(), 1);
            QVERIFY(h->rest->uploads().first().file());
            QCOMPARE(h->rest->uploads().first().file()->data, QByteArray("the report"));
        } else {
            QVERIFY(h->rest->uploads().isEmpty());
            QVERIFY(s().signIn().lastErrorIs(QStringLiteral("session.fileLost")));
            QVERIFY(s().messages().uploadFailedOf(messages[0].fingerprint));
        }

        // Save as of the file that went, and the picture.
        const QString base = QUrl(h->rest->webBase()).path();
        h->rest->route("GET", base + QStringLiteral("/BigFileDownloader"),
                       FakeRestServer::Reply{200, "the server's bytes", 0, "application/octet-stream"});
        const QByteArray serverPicture = pngBytes(Qt::red);
        h->rest->route("GET", base + QStringLiteral("/BinaryDownloader"),
                       FakeRestServer::Reply{200, serverPicture, 0, "image/png"});
        MediaCache cache(h->dir.filePath(QStringLiteral("cache")));
        MediaCacheImageSource images(cache);
        ChatMediaFiles media(cache, images);
        ChosenSavePath context;
        context.answer = h->dir.filePath(QStringLiteral("saved.txt"));
        QCoro::waitFor(media.saveChatMediaAs(QString(), &context, QStringLiteral("u1"), messages[1]));
        QCOMPARE(context.shown.last(), AppStrings::s(QStringLiteral("chat.saved")));
        QCOMPARE(readAll(context.answer), own ? QByteArray("what was sent") : QByteArray("the server's bytes"));
        const MediaFileResult shown = QCoro::waitFor(media.resolveChatImageFile(QString(), QStringLiteral("u1"), messages[2]));
        QVERIFY2(shown.ok(), qPrintable(shown.error));
        QCOMPARE(shown.path == messages[2].localPath, own);
        QCOMPARE(qv::readLocalFile(shown.path), std::optional<QByteArray>(own ? ownPicture : serverPicture));

        // Nothing another account put there, nor the person's file a link led
        // to, ever reached the server.
        for (const FakeRestServer::Request &request : h->rest->requests()) {
            QVERIFY(!request.body.contains(foreign));
            QVERIFY(!request.body.contains(personal));
        }
    }
};

QV_TEST_MAIN(TestSentCopies)

} // namespace tst_sent_copies

#include "tst_sent_copies.moc"
