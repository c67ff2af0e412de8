#include "app/chat/chat_composer_files.h"
#include "testutil/test_main.h"

#include <QBuffer>
#include <QCoroTask>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

namespace tst_composer_files {

// The composer's file work without widgets: reading, JPEG encoding, staging
// under a plain name only, and the names the send paths stage under.
class TstComposerFiles : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readAndEncode();
    void stageWritesOnlyPlainNames_data();
    void stageWritesOnlyPlainNames();
    void stagedNames_data();
    void stagedNames();
};

void TstComposerFiles::readAndEncode()
{
    QTemporaryDir dir;
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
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
    }
    // Nothing lands beside the folder either way.
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("../escape"))));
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
