#include "app/chat/chat_image_encode.h"
#include "app/chat/chat_media_files.h"
#include "app/chat/media_url_helper.h"
#include "app/chat/media_cache.h"
#include "app/chat/pages/avatar_preview_page.h"
#include "app/chat/pages/chat_image_edit_page.h"
#include "app/chat/pages/chat_qr_scan.h"
#include "app/chat/pages/image_viewer_page.h"
#include "app/ui/app_snack_bar.h"

#include <QBuffer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <qcoro/qcorotimer.h>

namespace {

// Pictures by URL, each after its own delay, so a later page can finish first.
class ScriptedImages : public ChatImageSource
{
public:
    QHash<QString, std::pair<int, QString>> byUrl; // url -> (delay ms, path)
    QList<MediaHeaders> headers;

    QCoro::Task<MediaFileResult> singleFile(QString url, MediaHeaders h) override
    {
        headers << h;
        const auto entry = byUrl.value(url, {1, QString()});
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(entry.first);
        co_await timer;
        if (entry.second.isEmpty())
            co_return MediaFileResult{{}, QStringLiteral("媒体下载失败 HTTP 404")};
        co_return MediaFileResult{entry.second, {}};
    }
};

ChatMessage imageMessage(const QString &content, const QString &localPath = {})
{
    ChatMessage m;
    m.msgType = MessageType::Image;
    m.content = content;
    m.localPath = localPath;
    return m;
}

QString writePicture(const QTemporaryDir &dir, const QString &name, QSize size)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    const QString path = dir.filePath(name);
    img.save(path);
    return path;
}

// Runs the editor flow into `out` (a coroutine with value parameters: a
// capturing lambda would dangle once it suspends).
QCoro::Task<> runEditor(QWidget *window, QByteArray png, std::optional<std::optional<QByteArray>> *out)
{
    *out = co_await showChatImageEditPage(window, png);
}

} // namespace

class TestChatPages : public QObject
{
    Q_OBJECT
private slots:
    void avatarSide_data()
    {
        QTest::addColumn<QSize>("page");
        QTest::addColumn<int>("side");
        QTest::newRow("1280x800") << QSize(1280, 800) << 624;
        QTest::newRow("300x180") << QSize(300, 180) << 160;
        QTest::newRow("2000x1200") << QSize(2000, 1200) << 720;
    }
    void avatarSide()
    {
        QFETCH(QSize, page);
        QFETCH(int, side);
        QCOMPARE(AvatarPreviewPage::squareSide(page), side);
    }

    void avatarNoticeAndHeaders()
    {
        QWidget window;
        window.resize(800, 600);
        ScriptedImages images;
        QVERIFY(!AvatarPreviewPage::show(&window, "tok", QString(), "Alice", "u2", images));
        QVERIFY(window.findChild<AppSnackBar *>());

        // An empty token: no Authorization header; the file name busts the cache.
        auto *page = AvatarPreviewPage::show(&window, QString(), "a1.jpg", "Alice", "u2", images);
        QVERIFY(page);
        QVERIFY(page->url().contains("a1.jpg"));
        QTRY_COMPARE(images.headers.size(), 1);
        QVERIFY(images.headers.first().isEmpty());
        auto *page2 = AvatarPreviewPage::show(&window, "tok", "a1.jpg", "Alice", "u2", images);
        QTRY_COMPARE(images.headers.size(), 2);
        QCOMPARE(images.headers.last().first().first, QByteArray("Authorization"));
        QCOMPARE(images.headers.last().first().second, QByteArray("tok"));
        page->closePage();
        page2->closePage();
    }

    void viewerPagingDropsLateLoads()
    {
        QTemporaryDir dir;
        MediaCache cache(dir.path());
        ScriptedImages images;
        ChatMediaFiles files(cache, images);
        const QString slow = writePicture(dir, "slow.png", QSize(300, 200));
        const QString fast = writePicture(dir, "fast.png", QSize(40, 30));
        const QList<ChatMessage> messages{imageMessage("slow.jpg"), imageMessage("fast.jpg")};
        images.byUrl.insert(MediaUrlHelper::imageDownloadUrl("slow.jpg", "u1"), {150, slow});
        images.byUrl.insert(MediaUrlHelper::imageDownloadUrl("fast.jpg", "u1"), {1, fast});

        QWidget window;
        window.resize(1000, 800);
        auto *viewer = new ImageViewerPage(messages, 0, "u1", QString(), files);
        viewer->openOver(&window);
        viewer->page(1); // before the first picture arrives
        QCOMPARE(viewer->counterText(), "2 / 2");
        QTRY_COMPARE(viewer->file(), fast);
        QTest::qWait(250); // the slow load of the first picture finishes now
        QCOMPARE(viewer->file(), fast);
        QCOMPARE(viewer->natural(), std::optional<QSize>(QSize(40, 30)));

        // Paging resets zoom, rotation and actual size.
        viewer->zoomBy(2.0);
        viewer->rotateView();
        viewer->toggleActualSize();
        viewer->page(-1);
        QCOMPARE(viewer->quarterTurns(), 0);
        QVERIFY(!viewer->actualSize());
        QTRY_COMPARE(viewer->file(), slow);
        QCOMPARE(ImageViewerMath::scaleOf(viewer->transform()), 1.0);
        viewer->closePage();
    }

    void viewerLocalFileAndFailure()
    {
        QTemporaryDir dir;
        MediaCache cache(dir.path());
        ScriptedImages images;
        ChatMediaFiles files(cache, images);
        const QString local = writePicture(dir, "local.png", QSize(64, 48));
        QWidget window;
        window.resize(1000, 800);
        auto *viewer = new ImageViewerPage({imageMessage("x.jpg", local)}, 0, "u1", QString(), files);
        viewer->openOver(&window);
        QTRY_COMPARE(viewer->file(), local);
        QVERIFY(images.headers.isEmpty()); // no download
        viewer->closePage();

        // A failed download shows its text; Retry after the network returns shows the picture.
        auto *failing = new ImageViewerPage({imageMessage("gone.jpg")}, 0, "u1", "tok", files);
        failing->openOver(&window);
        QTRY_COMPARE(failing->error(), std::optional<QString>("媒体下载失败 HTTP 404"));
        images.byUrl.insert(MediaUrlHelper::imageDownloadUrl("gone.jpg", "u1"), {1, local});
        failing->reload();
        QTRY_COMPARE(failing->file(), local);
        failing->closePage();
    }

    void qrDialogActions_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("openLink");
        QTest::newRow("https") << "https://example.org/x" << true;
        QTest::newRow("ftp") << "ftp://example.org/x" << false;
        QTest::newRow("plain") << "just text" << false;
    }
    void qrDialogActions()
    {
        QFETCH(QString, text);
        QFETCH(bool, openLink);
        QWidget window;
        window.resize(800, 600);
        auto *dialog = QrScanResultDialog::open(&window, text);
        QCOMPARE(dialog->findChild<QWidget *>("qr-open-link") != nullptr, openLink);
        QVERIFY(dialog->findChild<QWidget *>("qr-copy"));
        QVERIFY(dialog->findChild<QWidget *>("qr-close"));
    }

    void editorSendAndCancel()
    {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImage img(200, 100, QImage::Format_RGB32);
        img.fill(Qt::white);
        img.save(&buffer, "PNG");

        QWidget window;
        window.resize(900, 700);
        std::optional<std::optional<QByteArray>> sent;
        runEditor(&window, png, &sent);
        auto *page = window.findChild<ChatImageEditPage *>();
        QVERIFY(page);
        page->chooseTool(ChatImageEditTool::crop);
        page->send();
        QTRY_VERIFY(sent.has_value());
        QVERIFY(sent->has_value());
        QCOMPARE(ChatImageEncode::decode(**sent)->size(), QSize(168, 84));

        sent.reset();
        runEditor(&window, png, &sent);
        page = window.findChild<ChatImageEditPage *>();
        QVERIFY(page);
        page->cancel();
        QTRY_VERIFY(sent.has_value());
        QVERIFY(!sent->has_value());
    }

    void editorCaption()
    {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImage img(400, 300, QImage::Format_RGB32);
        img.fill(Qt::black);
        img.save(&buffer, "PNG");
        ChatImageEditPage page(png);
        page.stampCaption("   ");
        QVERIFY(!page.isBusy());
        QVERIFY(page.state().undoStack().isEmpty());
        page.stampCaption("Hello");
        QVERIFY(page.isBusy());
        QTRY_VERIFY(!page.isBusy());
        QCOMPARE(page.state().undoStack().size(), 1);
    }
};

QTEST_MAIN(TestChatPages)
#include "tst_chat_pages.moc"
