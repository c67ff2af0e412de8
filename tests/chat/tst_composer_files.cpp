#include "app/chat/chat_composer_files.h"
#include "platform/log.h"
#include "platform/private_file.h"
#include "testutil/file_mode.h"
#include "testutil/png_bytes.h"
#include "testutil/test_main.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tst_composer_files {

// The composer's file work without widgets: reading, JPEG encoding, staging
// under a plain name only and into a folder only the user can enter, and the
// names the send paths stage under.
class TstComposerFiles : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readAndEncode();
    void stageWritesOnlyPlainNames_data();
    void stageWritesOnlyPlainNames();
    void stageOnlyIntoAPrivateFolder_data();
    void stageOnlyIntoAPrivateFolder();
    void wideFolderIsPassedOverOnEveryRun();
    void writeGoesOnlyIntoTheFolderFoundPrivate_data();
    void writeGoesOnlyIntoTheFolderFoundPrivate();
    void stagedNames_data();
    void stagedNames();
};

void TstComposerFiles::readAndEncode()
{
    QTemporaryDir dir;
    const QByteArray png = qv::test::pngBytes(Qt::red, QSize(40, 30));
    const QString path = dir.filePath(QStringLiteral("p.png"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(png);
    file.close();

    QCOMPARE(QCoro::waitFor(ComposerFiles::read(path)), std::optional<QByteArray>(png));
    QCOMPARE(QCoro::waitFor(ComposerFiles::read(dir.filePath(QStringLiteral("missing")))), std::nullopt);
    const std::optional<QByteArray> jpeg = QCoro::waitFor(ComposerFiles::encodeJpeg(png));
    QVERIFY(jpeg);
    QVERIFY(jpeg->startsWith("\xFF\xD8"));
    QCOMPARE(QImage::fromData(*jpeg).size(), QSize(40, 30));
    QCOMPARE(QCoro::waitFor(ComposerFiles::encodeJpeg(QByteArrayLiteral("not a picture"))), std::nullopt);
}

void TstComposerFiles::stageWritesOnlyPlainNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("written");
    QTest::newRow("plain") << "chat_1.jpg" << true;
    QTest::newRow("dots inside") << "chat_file_1_..x" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("parent") << ".." << false;
    QTest::newRow("slash") << "../escape" << false;
    QTest::newRow("backslash") << "a\\b" << false;
}

void TstComposerFiles::stageWritesOnlyPlainNames()
{
    QFETCH(QString, name);
    QFETCH(bool, written);
    QTemporaryDir dir;
    const std::optional<QString> path = QCoro::waitFor(ComposerFiles::stage(QByteArrayLiteral("abc"), dir.path(), name));
    QCOMPARE(path.has_value(), written);
    if (written) {
        QCOMPARE(*path, dir.filePath(name));
        QFile file(*path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArrayLiteral("abc"));
        QCOMPARE(qv::test::fileMode(*path), 0600);
        // The same name again (a copy made in the same millisecond) leaves
        // the first as it was.
        const std::optional<QString> again = QCoro::waitFor(ComposerFiles::stage(QByteArrayLiteral("xyz"), dir.path(), name));
        QVERIFY(again && *again != *path);
        QCOMPARE(QFileInfo(*again).path(), dir.path());
        QVERIFY2(QFileInfo(*again).fileName().contains(QStringLiteral("-1")), qPrintable(*again));
        QFile first(*path);
        QVERIFY(first.open(QIODevice::ReadOnly));
        QCOMPARE(first.readAll(), QByteArrayLiteral("abc"));
    }
    // Nothing lands beside the folder either way.
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("../escape"))));
}

// The folder is used when it is this user's, a folder itself and of mode
// 0700, and made so when missing. Anything else is left as it is (the user's
// own folder of a wider mode too, which the log says the user may remove) and
// nothing is written into it or where it leads: the file goes to a folder
// drawn beside it, 0700 and the user's own, the same one for the rest of the
// run. Where no folder at all can be made, nothing is staged.
void TstComposerFiles::stageOnlyIntoAPrivateFolder_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("used"); // "usual", "drawn" or "" (nothing staged)
    QTest::newRow("missing: made") << "missing" << "usual";
    QTest::newRow("private") << "private" << "usual";
    QTest::newRow("own, others may enter") << "0711" << "drawn";
    QTest::newRow("own, others may read") << "0755" << "drawn";
    QTest::newRow("own, the group may enter") << "0750" << "drawn";
    QTest::newRow("others may write") << "0777" << "drawn";
    QTest::newRow("the group may write") << "0770" << "drawn";
    QTest::newRow("a link to a private folder") << "link" << "drawn";
    QTest::newRow("another user's") << "foreign" << "drawn";
    QTest::newRow("a file") << "file" << "drawn";
    QTest::newRow("in a file: none can be made") << "nowhere" << "";
}

void TstComposerFiles::stageOnlyIntoAPrivateFolder()
{
    QFETCH(QString, kind);
    QFETCH(QString, used);
    QTemporaryDir dir;
    const QString folder = kind == u"nowhere" ? dir.filePath(QStringLiteral("a-file/files")) : dir.filePath(QStringLiteral("files"));
    const QByteArray native = QFile::encodeName(folder);
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
    QVERIFY(QDir().mkdir(elsewhere, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    int modeBefore = -1;
    if (kind == u"private" || kind.startsWith(u'0') || kind == u"foreign") {
        QVERIFY(QDir().mkdir(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        if (kind.startsWith(u'0'))
            QVERIFY(::chmod(native.constData(), kind.toUInt(nullptr, 8)) == 0);
        if (kind == u"foreign" && ::chown(native.constData(), 65534, 65534) != 0)
            QSKIP("only root can give the folder to another user");
        modeBefore = qv::test::fileMode(folder);
    } else if (kind == u"link") {
        QVERIFY(QFile::link(elsewhere, folder));
    } else if (kind == u"file" || kind == u"nowhere") {
        QFile file(kind == u"file" ? folder : dir.filePath(QStringLiteral("a-file")));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QStringList logged;
    qv::log::setSink([&logged](const QString &line) { logged << line; });
    const auto restoreLog = qScopeGuard([] { qv::log::setSink(nullptr); });

    const auto stage = [&](const QString &name) {
        return QCoro::waitFor(ComposerFiles::stage(QByteArrayLiteral("secret"), folder, name));
    };
    const std::optional<QString> path = stage(QStringLiteral("chat_1.jpg"));
    QCOMPARE(path.has_value(), !used.isEmpty());
    QVERIFY(QDir(elsewhere).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
    if (!path) {
        QCOMPARE(logged.filter(QStringLiteral("none could be made")).size(), 1);
        return;
    }
    const QString into = QFileInfo(*path).path();
    QCOMPARE(QFileInfo(*path).fileName(), QStringLiteral("chat_1.jpg"));
    QCOMPARE(qv::test::fileMode(into), 0700);
    QCOMPARE(QFileInfo(into).ownerId(), ::getuid());
    QVERIFY(!QFileInfo(into).isSymLink());
    QCOMPARE(qv::test::fileMode(*path), 0600);
    if (used == u"usual") {
        QCOMPARE(into, folder);
        QCOMPARE(logged.filter(QStringLiteral("passed over")), QStringList());
        return;
    }
    QVERIFY2(into.startsWith(folder + u'-') && QFileInfo(into).path() == dir.path(), qPrintable(into));
    QVERIFY(!QFile::exists(QDir(folder).filePath(QStringLiteral("chat_1.jpg"))));
    if (modeBefore >= 0)
        QCOMPARE(qv::test::fileMode(folder), modeBefore);
    // The rest of the run stages there too, and the log named the folder passed over once.
    const std::optional<QString> next = stage(QStringLiteral("chat_2.jpg"));
    QVERIFY(next);
    QCOMPARE(QFileInfo(*next).path(), into);
    const QStringList passedOver = logged.filter(QStringLiteral("passed over ") + folder);
    QCOMPARE(passedOver.size(), 1);
    QVERIFY2(passedOver.first().contains(into), qPrintable(passedOver.first()));
    const bool own = kind == u"0711" || kind == u"0755" || kind == u"0750";
    QCOMPARE(passedOver.first().contains(QStringLiteral("this user's own folder: it may be removed")), own);
}

// The user's own folder of a wider mode is passed over on every run and never
// narrowed: a handle another account opened on it while it was wider lists
// it whatever its mode becomes, and no name staged then or on a later run
// shows there.
void TstComposerFiles::wideFolderIsPassedOverOnEveryRun()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("files"));
    const QByteArray native = QFile::encodeName(folder);
    QVERIFY(QDir().mkdir(folder));
    QVERIFY(::chmod(native.constData(), 0755) == 0);
    const int watcher = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    QVERIFY(watcher >= 0);
    const auto closeWatcher = qScopeGuard([watcher] { ::close(watcher); });
    const auto listed = [watcher] {
        QStringList names;
        DIR *entries = ::fdopendir(::dup(watcher));
        if (!entries)
            return QStringList{QStringLiteral("(cannot list)")};
        ::rewinddir(entries);
        while (const dirent *entry = ::readdir(entries)) {
            const QString name = QFile::decodeName(entry->d_name);
            if (name != u"." && name != u"..")
                names << name;
        }
        ::closedir(entries);
        return names;
    };
    QStringList logged;
    qv::log::setSink([&logged](const QString &line) { logged << line; });
    const auto restoreLog = qScopeGuard([] { qv::log::setSink(nullptr); });

    const std::optional<QString> first =
        QCoro::waitFor(ComposerFiles::stage(QByteArrayLiteral("secret"), folder, QStringLiteral("chat_file_1_secret-12.txt")));
    QVERIFY(first);
    QCOMPARE(listed(), QStringList());
    QCOMPARE(qv::test::fileMode(folder), 0755);
    // A new run knows nothing of the folder drawn on the last one.
    qv::forgetDrawnFoldersForTests();
    const std::optional<QString> second =
        QCoro::waitFor(ComposerFiles::stage(QByteArrayLiteral("secret"), folder, QStringLiteral("chat_file_2_secret-13.txt")));
    QVERIFY(second);
    QVERIFY(QFileInfo(*second).path() != QFileInfo(*first).path());
    QCOMPARE(listed(), QStringList());
    QCOMPARE(qv::test::fileMode(folder), 0755);
    const QStringList passedOver = logged.filter(QStringLiteral("passed over ") + folder
                                                 + QStringLiteral(": mode 0755, not 0700 (this user's own folder: it may be removed)"));
    QCOMPARE(passedOver.size(), 2);
}

// The folder found private is written into through its handle: a link put
// in its place, or its removal, after the check and before the write lets
// nothing reach another place, and nothing is staged.
void TstComposerFiles::writeGoesOnlyIntoTheFolderFoundPrivate_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("a link put in its place") << "link";
    QTest::newRow("removed") << "removed";
}

void TstComposerFiles::writeGoesOnlyIntoTheFolderFoundPrivate()
{
    QFETCH(QString, change);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("files"));
    const QString moved = dir.filePath(QStringLiteral("moved"));
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
    QVERIFY(QDir().mkdir(elsewhere, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QStringList found;
    qv::setBeforePrivateWriteForTests([&](const QString &privateFolder) {
        found << privateFolder;
        if (change == u"link") {
            QFile::rename(privateFolder, moved);
            QFile::link(elsewhere, privateFolder);
        } else {
            QDir().rmdir(privateFolder);
        }
    });
    const auto unhook = qScopeGuard([] { qv::setBeforePrivateWriteForTests({}); });
    QStringList logged;
    qv::log::setSink([&logged](const QString &line) { logged << line; });
    const auto restoreLog = qScopeGuard([] { qv::log::setSink(nullptr); });

    const std::optional<QString> path =
        QCoro::waitFor(ComposerFiles::stage(QByteArrayLiteral("secret"), folder, QStringLiteral("chat_1.jpg")));
    QCOMPARE(found, QStringList{folder});
    QCOMPARE(path, std::nullopt);
    const auto empty = [](const QString &at) {
        return QDir(at).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    };
    QVERIFY(empty(elsewhere));
    if (change == u"link")
        QVERIFY(empty(moved));
    else
        QVERIFY(!QFileInfo::exists(folder));
    QCOMPARE(logged.filter(QStringLiteral("not written")).size(), 1);
}

void TstComposerFiles::stagedNames_data()
{
    QTest::addColumn<QString>("made");
    QTest::addColumn<QString>("expected");
    QTest::newRow("pasted") << ComposerFiles::pastedImageName(7) << "chat_7.jpg";
    QTest::newRow("file") << ComposerFiles::fileName(7, QStringLiteral("a.pdf")) << "chat_file_7_a.pdf";
    QTest::newRow("file with separators") << ComposerFiles::fileName(7, QStringLiteral("../x\\y.txt"))
                                          << "chat_file_7_.._x_y.txt";
    QTest::newRow("album") << ComposerFiles::albumImageName(7, 2) << "chat_album_7_2.jpg";
    QTest::newRow("image") << ComposerFiles::imageName(7, QStringLiteral("dir/cat.png")) << "chat_7_cat.png";
    QTest::newRow("image without a name") << ComposerFiles::imageName(7, QStringLiteral("..")) << "chat_7_image.jpg";
}

void TstComposerFiles::stagedNames()
{
    QFETCH(QString, made);
    QFETCH(QString, expected);
    QCOMPARE(made, expected);
}

QV_TEST_MAIN(TstComposerFiles)

} // namespace tst_composer_files

#include "tst_composer_files.moc"
