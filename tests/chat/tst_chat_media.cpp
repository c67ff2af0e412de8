/*
 * Tests how chat pictures, videos and files are encoded, named, pasted, fetched and saved. The
 * early tests call single functions on bytes and names; the later ones join a fake file server, a
 * media cache and an image source under ChatMediaFiles and run its coroutines to completion with
 * waitFor. A recording save context stands in for the page, so the order of messages can be
 * compared, and the files on disk are read back. The server's address goes through the shared
 * application configuration, so those tests set it before the first download.
 */
#include "app/chat/chat_media_files.h"
#include "app/core/l10n/app_strings.h"
#include "app/media/chat_image_encode.h"
#include "app/media/clipboard_image_paste.h"
#include "app/media/media_url_helper.h"
#include "fakes/fake_file_server.h"
#include "platform/app_config.h"
#include "testutil/png_bytes.h"
#include "testutil/test_main.h"

#include <QApplication>
#include <QFileDialog>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "testutil/file_mode.h"

namespace tst_chat_media {

namespace {

using qv::test::pngBytes;

// Records what the save routine asks of the page and answers the file dialog with a preset path,
// so saving runs without a window.
class FakeSaveContext : public SaveMediaContext
{
    Q_OBJECT
public:
    QStringList events;
    // Filled by showSnackBar() alone. Hiding adds an event but no duration, so this list is
    // shorter than events.
    QList<int> durations;
    // The path the dialog returns; empty means the person cancelled.
    QString answer;
    QString askedTitle;
    QString askedName;
    // Set to false to act as a page that has been closed.
    bool shown = true;

    bool isPageShown() const override { return shown; }
    void hideSnackBar() override { events << "hide"; }
    void showSnackBar(const QString &text, int durationMs) override
    {
        events << text;
        durations << durationMs;
    }
    QCoro::Task<QString> chooseSavePath(QString title, QString suggestedName) override
    {
        askedTitle = title;
        askedName = suggestedName;
        QString chosen = answer; // a copy: the member is not given away
        co_return chosen;
    }
};

// Builds a message from "peer" to "me". For pictures the content is a plain file name; for files
// and videos it is JSON.
ChatMessage mediaMessage(int type, const QString &content)
{
    ChatMessage m;
    m.fingerprint = "fp";
    m.fromUid = "peer";
    m.toId = "me";
    m.msgType = type;
    m.content = content;
    return m;
}

// Expected texts are looked up by the same keys as the shown ones, so the tests do not depend on
// the wording.
QString s(const char *key)
{
    return AppStrings::s(QString::fromLatin1(key));
}

// A file that cannot be opened gives empty bytes, so comparing with non-empty content also proves
// that the file exists.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestChatMedia : public QObject
{
    Q_OBJECT
private slots:
    void encodeBoundsTheLongerSide_data()
    {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<QSize>("sent");
        // The longer side is brought down to 2160 and the other follows in proportion: 3000 * 2160
        // / 4000 = 1620.
        QTest::newRow("landscape") << QSize(4000, 3000) << QSize(2160, 1620);
        QTest::newRow("portrait") << QSize(1000, 3000) << QSize(720, 2160);
        QTest::newRow("at the limit") << QSize(2160, 2160) << QSize(2160, 2160);
        // Pictures below the limit keep their size; they are not enlarged.
        QTest::newRow("small") << QSize(640, 480) << QSize(640, 480);
    }

    void encodeBoundsTheLongerSide()
    {
        QFETCH(QSize, source);
        QFETCH(QSize, sent);
        QImage image(source, QImage::Format_ARGB32);
        image.fill(QColor(10, 200, 30, 255));
        const QByteArray jpeg = ChatImageEncode::encode(image);
        QCOMPARE(ClipboardImagePaste::extensionForBytes(jpeg), QStringLiteral("jpg")); // re-encoded as JPEG
        const auto decoded = ChatImageEncode::decode(jpeg);
        QVERIFY(decoded);
        QCOMPARE(decoded->size(), sent);
    }

    void decodeRefusesNonPictures()
    {
        // Empty input and input that is not a picture both give no value, so a caller has to check
        // before using the bytes.
        QCOMPARE(ChatImageEncode::toJpeg({}), std::nullopt);
        QCOMPARE(ChatImageEncode::toJpeg("no picture at all"), std::nullopt);
        const auto jpeg = ChatImageEncode::toJpeg(pngBytes(Qt::green, QSize(4, 3)));
        QVERIFY(jpeg);
        QCOMPARE(ChatImageEncode::decode(*jpeg)->size(), QSize(4, 3));
    }

    void cropAndRotate_data()
    {
        QTest::addColumn<QRect>("asked");
        QTest::addColumn<QRect>("taken");
        QTest::newRow("inside") << QRect(1, 1, 2, 2) << QRect(1, 1, 2, 2);
        // The start is pulled back to the last column, 9, which leaves a width of 1 out of the 5
        // asked for.
        QTest::newRow("x beyond the width") << QRect(50, 0, 5, 3) << QRect(9, 0, 1, 3);
        QTest::newRow("negative start, too large") << QRect(-3, -3, 100, 100) << QRect(0, 0, 10, 5);
        // A width or height of zero or less becomes 1, so the cut is not empty.
        QTest::newRow("empty size") << QRect(2, 2, 0, -4) << QRect(2, 2, 1, 1);
    }

    void cropAndRotate()
    {
        QFETCH(QRect, asked);
        QFETCH(QRect, taken);
        QImage image(10, 5, QImage::Format_RGB32);
        // The colour of a pixel spells its own position, so one pixel of the cut tells where it
        // was taken from.
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 10; ++x)
                image.setPixel(x, y, qRgb(x, y, 0));
        const QImage cut = ChatImageEncode::crop(image, asked.x(), asked.y(), asked.width(), asked.height());
        QCOMPARE(cut.size(), taken.size());
        QCOMPARE(cut.pixel(0, 0), qRgb(taken.x(), taken.y(), 0));

        // A quarter turn anticlockwise: (x, y) of a W x H picture goes to (y, W-1-x).
        const QImage turned = ChatImageEncode::rotateCcw90(image);
        QCOMPARE(turned.size(), QSize(5, 10));
        // With W = 10, (0, 0) goes to (0, 9) and the opposite corner (9, 4) goes to (4, 0).
        QCOMPARE(turned.pixel(0, 9), qRgb(0, 0, 0));
        QCOMPARE(turned.pixel(4, 0), qRgb(9, 4, 0));
    }

    void outgoingPicturesGoToTheApplicationFolder()
    {
        QTemporaryDir dir;
        // The folder does not exist yet and is created by the call. The bytes are written as
        // given, without a check that they are a picture.
        const auto path = ChatImageEncode::writeOutgoing("jpeg", dir.filePath("chat_images"));
        QVERIFY(path);
        QVERIFY(path->startsWith(dir.filePath("chat_images/")));
        QCOMPARE(readAll(*path), QByteArray("jpeg"));
        // Octal 0600: the owner may read and write, other users have no access.
        QCOMPARE(qv::test::fileMode(*path), 0600);
    }

    void fileNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("chatImage");
        QTest::addColumn<QString>("extension");
        QTest::newRow("png in capitals") << "A.PNG" << true << "png";
        // The extension starts after the last dot, so "x.y.jpeg" gives "jpeg".
        QTest::newRow("jpeg") << "x.y.jpeg" << true << "jpeg";
        QTest::newRow("gif") << "a.gif" << true << "gif";
        QTest::newRow("webp is no chat picture") << "a.webp" << false << "webp";
        QTest::newRow("no dot") << "jpg" << false << "";
        // Nothing follows the last dot, so there is no extension, even though "png" comes before
        // it.
        QTest::newRow("ends with a dot") << "a.png." << false << "";
        QTest::newRow("empty") << "" << false << "";
        QTest::newRow("only an extension") << ".png" << true << "png";
    }

    void fileNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, chatImage);
        QFETCH(QString, extension);
        QCOMPARE(isChatImageFileName(name), chatImage);
        QCOMPARE(fileExtensionOf(name), extension);
    }

    // Formats are told apart by their first bytes, and png is the answer when none matches. Too
    // short an input therefore gives png as well: two bytes of a JPEG start, or five of the six a
    // GIF needs.
    void magicBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("extension");
        QTest::newRow("jpeg") << QByteArray("\xFF\xD8\xFF", 3) << "jpg";
        QTest::newRow("png") << pngBytes(Qt::green, QSize(4, 3)) << "png";
        QTest::newRow("png signature too short") << QByteArray("\x89PNG\r\n\x1A", 7) << "png";
        QTest::newRow("gif") << QByteArray("GIF89a") << "gif";
        QTest::newRow("gif too short") << QByteArray("GIF89") << "png";
        // The length is passed because the data contains zero bytes; without it QByteArray would
        // stop at the first one.
        QTest::newRow("webp") << QByteArray("RIFF\x10\0\0\0WEBP", 12) << "webp";
        QTest::newRow("riff but not webp") << QByteArray("RIFF\x10\0\0\0WAVE", 12) << "png";
        QTest::newRow("two bytes") << QByteArray("\xFF\xD8", 2) << "png";
        QTest::newRow("bmp falls back") << QByteArray("BM\0\0\0\0", 6) << "png";
    }

    void magicBytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, extension);
        QCOMPARE(ClipboardImagePaste::extensionForBytes(bytes), extension);
    }

    void clipboardPaste()
    {
        QTemporaryDir dir;
        const QString pdf = dir.filePath("doc.pdf");
        const QString photo = dir.filePath("Photo.JPG");
        // The files exist but stay empty, so a copied file is picked without its content being a
        // real picture.
        for (const QString &p : {pdf, photo}) {
            QFile f(p);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }

        QMimeData bitmap;
        bitmap.setData("image/png", pngBytes(Qt::green, QSize(4, 3)));
        // Image data on the clipboard gives bytes and a made-up name but no path; a copied file
        // below gives a path and no bytes.
        auto payload = ClipboardImagePaste::read(&bitmap);
        QVERIFY(payload);
        QCOMPARE(payload->fileName, QStringLiteral("paste.png"));
        QCOMPARE(payload->bytes, std::optional<QByteArray>(pngBytes(Qt::green, QSize(4, 3))));
        QCOMPARE(payload->path, std::nullopt);

        QMimeData jpegBitmap; // named by its bytes, not by its type
        jpegBitmap.setData("image/png", QByteArray("\xFF\xD8\xFF\xE0", 4));
        QCOMPARE(ClipboardImagePaste::read(&jpegBitmap)->fileName, QStringLiteral("paste.jpg"));

        QMimeData files;
        // The PDF and the web address are passed over, and the first local picture is taken
        // although it comes last.
        files.setUrls({QUrl::fromLocalFile(pdf), QUrl("https://example.invalid/a.png"), QUrl::fromLocalFile(photo)});
        payload = ClipboardImagePaste::read(&files);
        QVERIFY(payload);
        QCOMPARE(payload->fileName, QStringLiteral("Photo.JPG"));
        QCOMPARE(payload->path, std::optional<QString>(photo));
        QCOMPARE(payload->bytes, std::nullopt);

        QMimeData onlyPdf;
        onlyPdf.setUrls({QUrl::fromLocalFile(pdf)});
        QCOMPARE(ClipboardImagePaste::read(&onlyPdf).has_value(), false);
        QMimeData text;
        text.setText("hello");
        QCOMPARE(ClipboardImagePaste::read(&text).has_value(), false);
    }

    // The types used here are 1 for a picture, 2 for voice, 5 for a file and 6 for a video. Names
    // from the content are cut to their last path part, so a sender cannot choose a folder, and a
    // type-specific default is used when nothing usable remains.
    void suggestedSaveName_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("localPath");
        QTest::addColumn<QString>("expected");
        QTest::newRow("picture, local file") << 1 << "srv.jpg" << "/tmp/a/photo.png" << "photo.png";
        // A local name without a dot has no extension, so the name in the content is preferred.
        QTest::newRow("picture, local name without dot") << 1 << "srv.jpg" << "/tmp/a/photo" << "srv.jpg";
        QTest::newRow("picture, JSON content") << 1 << "{\"a\":1}" << "" << "image.jpg";
        QTest::newRow("picture, nothing") << 1 << "" << "" << "image.jpg";
        QTest::newRow("picture, path in content") << 1 << "../../etc/passwd" << "" << "passwd";
        // The last part of "a/.." is "..", which names a folder and not a file, so the default
        // applies.
        QTest::newRow("picture, dot-dot content") << 1 << "a/.." << "" << "image.jpg";
        QTest::newRow("file") << 5 << "{\"fileName\":\"report.pdf\"}" << "" << "report.pdf";
        QTest::newRow("file, path in name") << 5 << "{\"fileName\":\"..\\\\x/a.txt\"}" << "" << "a.txt";
        // After C++ and JSON unescaping the name reads C:\x\b.txt. Backslashes count as separators
        // on every platform, which leaves b.txt.
        QTest::newRow("file, backslashes") << 5 << "{\"fileName\":\"C:\\\\x\\\\b.txt\"}" << "" << "b.txt";
        QTest::newRow("file, no name") << 5 << "{\"fileMd5\":\"m\"}" << "" << "file";
        QTest::newRow("file, dot-dot name") << 5 << "{\"fileName\":\"..\"}" << "" << "file";
        QTest::newRow("video, no name") << 6 << "" << "" << "video.mp4";
        QTest::newRow("video") << 6 << "{\"fileName\":\"clip.mp4\"}" << "" << "clip.mp4";
        QTest::newRow("voice") << 2 << "v.amr" << "" << "file";
    }

    void suggestedSaveName()
    {
        QFETCH(int, type);
        QFETCH(QString, content);
        QFETCH(QString, localPath);
        QFETCH(QString, expected);
        ChatMessage m = mediaMessage(type, content);
        if (!localPath.isEmpty())
            m.localPath = localPath;
        // The leading :: is needed because this slot has the same name and would hide the free
        // function.
        QCOMPARE(::suggestedSaveName(m), expected);
    }

    void resolveAndSave()
    {
        QTemporaryDir dir;
        FakeFileServer files;
        QVERIFY(files.listen());
        // Must come before the first download address is built. The configuration is one shared
        // object, so a later test that needs a server sets its own address again.
        AppConfig::instance().set(QStringLiteral("web.base"), files.webBase());
        // Videos and pictures get separate caches, so a picture is resolved through the image
        // source and its own folder.
        MediaCache cache(dir.filePath("data"));
        MediaCache imageCache(dir.filePath("cache"));
        MediaCacheImageSource images(imageCache);
        ChatMediaFiles media(cache, images);

        const QByteArray video("video bytes");
        files.serve("ShortVideoDownloader", {{"file_md5", "v5"}}, video);
        files.serve("BinaryDownloader", {{"action", "image_d"}, {"file_name", "p.jpg"}}, "picture");

        // A short video already played comes from the cache.
        const ChatMessage clip = mediaMessage(6, R"({"fileName":"clip.mp4","fileMd5":"v5","fileLength":11})");
        // Plays the part of a viewer that has watched the clip: this download is the one request
        // counted below, and saving must not add another.
        const QString played = QCoro::waitFor(cache.ensure(
            MediaUrlHelper::shortVideoDownloadUrl("v5", "clip.mp4", "me"), "mp4", "videos")).path;
        QCOMPARE(files.requestCount(), 1);

        FakeSaveContext context;
        context.answer = dir.filePath("saved/clip copy.mp4");
        // The target folder has to exist beforehand; saving does not create it, as saveFailures()
        // shows.
        QVERIFY(QDir().mkpath(dir.filePath("saved")));
        QCoro::waitFor(media.saveChatMediaAs("tok", &context, "me", clip));
        QCOMPARE(files.requestCount(), 1);
        QCOMPARE(context.askedTitle, s("chat.saveAs"));
        QCOMPARE(context.askedName, QStringLiteral("clip.mp4"));
        // The progress message is hidden before the result appears, so the two do not pile up.
        QCOMPARE(context.events, QStringList({"hide", s("chat.saving"), "hide", s("chat.saved")}));
        QCOMPARE(context.durations, QList<int>({4000, 4000}));
        QCOMPARE(readAll(context.answer), video);
        QCOMPARE(readAll(played), video);

        // Saving again over the copy replaces it; saving onto the source copies nothing.
        QVERIFY(QFile::remove(played));
        files.serve("ShortVideoDownloader", {{"file_md5", "v5"}}, "newer");
        context.events.clear();
        QCoro::waitFor(media.saveChatMediaAs("tok", &context, "me", clip));
        QCOMPARE(readAll(context.answer), QByteArray("newer"));
        // Source and target are now the same file. Clearing the target before copying would
        // destroy the content, so it is read back afterwards.
        context.answer = played;
        QCoro::waitFor(media.saveChatMediaAs("tok", &context, "me", clip));
        QCOMPARE(readAll(played), QByteArray("newer"));

        // A picture comes from the image source with the token.
        const ChatMessage picture = mediaMessage(1, "p.jpg");
        const MediaFileResult pic = QCoro::waitFor(media.resolveChatImageFile("tok", "me", picture));
        QVERIFY2(pic.ok(), qPrintable(pic.error));
        QCOMPARE(readAll(pic.path), QByteArray("picture"));
        // The token is sent as it is, with no scheme word in front.
        QCOMPARE(files.requests().last().header("Authorization"), QByteArray("tok"));
        QCOMPARE(files.requests().last().param("user_uid"), QStringLiteral("me"));

        // A cancelled dialog ends quietly.
        context.events.clear();
        // An empty answer stands for a cancelled dialog: the progress message is taken down, and
        // neither success nor failure is reported.
        context.answer.clear();
        QCoro::waitFor(media.saveChatMediaAs("", &context, "me", picture));
        QCOMPARE(context.events, QStringList({"hide", s("chat.saving"), "hide"}));

        // Voice messages are not saved.
        context.events.clear();
        // The unsupported type is turned away before the first message, so the page sees nothing
        // at all.
        QCoro::waitFor(media.saveChatMediaAs("tok", &context, "me", mediaMessage(2, "v.amr")));
        QVERIFY(context.events.isEmpty());
    }

    void saveFailures()
    {
        QTemporaryDir dir;
        FakeFileServer files;
        QVERIFY(files.listen());
        AppConfig::instance().set(QStringLiteral("web.base"), files.webBase());
        MediaCache cache(dir.filePath("data"));
        MediaCacheImageSource images(cache);
        ChatMediaFiles media(cache, images);
        FakeSaveContext context;
        context.answer = dir.filePath("out.pdf");

        // A file the server does not have.
        const ChatMessage file = mediaMessage(5, R"({"fileName":"a.pdf","fileMd5":"f5"})");
        QCoro::waitFor(media.saveChatMediaAs("", &context, "me", file));
        QCOMPARE(context.events, QStringList({"hide", s("chat.saving"), "hide", "hide", s("chat.saveFailed")}));
        // An empty token leaves the header out altogether instead of sending an empty one.
        QVERIFY(!files.requests().last().hasHeader("Authorization"));
        // A failed download must not leave an empty or partial file at the target.
        QVERIFY(!QFile::exists(context.answer));

        // A target that cannot be written.
        files.serve("BigFileDownloader", {{"file_md5", "f5"}}, "pdf");
        context.events.clear();
        context.answer = dir.filePath("missing-folder/out.pdf");
        QCoro::waitFor(media.saveChatMediaAs("", &context, "me", file));
        QCOMPARE(context.events.last(), s("chat.saveFailed"));

        // A page closed while the file was fetched gets nothing more.
        context.events.clear();
        // The page counts as closed from the start, yet the first two events still appear: the
        // check that matters here comes after them, before any result is shown.
        context.shown = false;
        QCoro::waitFor(media.saveChatMediaAs("", &context, "me", file));
        QCOMPARE(context.events, QStringList({"hide", s("chat.saving")}));
    }

    void systemSaveDialog()
    {
        // Must be called before the dialog is opened. waitFor() blocks the test, and the zero
        // timer fires inside its event loop, when the dialog is already visible. The flag is
        // captured by value because the inner function runs after this one has returned.
        const auto answerDialog = [](bool accept) {
            QTimer::singleShot(0, [accept]() {
                for (QWidget *w : QApplication::topLevelWidgets()) {
                    if (auto *dialog = qobject_cast<QFileDialog *>(w); dialog && dialog->isVisible()) {
                        QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
                        QCOMPARE(dialog->windowTitle(), QStringLiteral("Save as"));
                        // QFileDialog makes done() protected, while QDialog has it public. The
                        // call goes through the base class and, being virtual, still runs the file
                        // dialog's own version.
                        static_cast<QDialog *>(dialog)->done(accept ? QDialog::Accepted : QDialog::Rejected);
                    }
                }
            });
        };
        QTemporaryDir dir;
        answerDialog(true);
        const QString chosen =
            QCoro::waitFor(SaveMediaContext::systemSaveDialog(nullptr, "Save as", dir.filePath("clip.mp4")));
        QCOMPARE(QFileInfo(chosen).fileName(), QStringLiteral("clip.mp4"));
        answerDialog(false);
        // Cancelling gives an empty string, the same signal the fake context uses.
        QCOMPARE(QCoro::waitFor(SaveMediaContext::systemSaveDialog(nullptr, "Save as", "clip.mp4")), QString());
    }

    void peerPathsAreNotLocalFiles()
    {
        QTemporaryDir dir;
        FakeFileServer files;
        QVERIFY(files.listen());
        AppConfig::instance().set(QStringLiteral("web.base"), files.webBase());
        MediaCache cache(dir.filePath("data"));
        MediaCacheImageSource images(cache);
        ChatMediaFiles media(cache, images);
        const QString local = dir.filePath("secret.txt");
        // A real, readable file with different content from the server's copy, so the text that
        // comes back shows which of the two was read.
        QFile f(local);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("secret");
        f.close();
        files.serve("BigFileDownloader", {}, "server copy");

        // The content names the local file in filePath, as a sender's client could.
        ChatMessage file = mediaMessage(5, QStringLiteral(R"({"fileName":"a.txt","fileMd5":"m","filePath":"%1"})").arg(local));
        MediaFileResult r = QCoro::waitFor(media.resolveChatMediaFile("", "me", file));
        QCOMPARE(readAll(r.path), QByteArray("server copy")); // a received message's path is not trusted
        // The result lies in the cache's own folder, with its ending taken from the file name in
        // the message.
        QVERIFY(r.path.startsWith(cache.mediaCacheDir() + "/files/"));
        QVERIFY(r.path.endsWith(".txt"));

        // A forwarded or favourited copy is the person's own outgoing message,
        // yet the path in its content is still the first sender's: never read.
        file.isOutgoing = true;
        // The same message is resolved again with just the direction changed, so a branch that
        // reads the path for outgoing messages would show up as "secret".
        r = QCoro::waitFor(media.resolveChatMediaFile("", "me", file));
        QCOMPARE(readAll(r.path), QByteArray("server copy"));
        QVERIFY(r.path.startsWith(cache.mediaCacheDir() + "/files/"));
    }
};

QV_TEST_MAIN(TestChatMedia)

} // namespace tst_chat_media

#include "tst_chat_media.moc"
