/*
 * Exercises the chat's full-window pages and dialogs inside throwaway widgets: avatar preview,
 * image viewer, image editor, video player and QR scan. The network and the player are replaced by
 * fakes, while pictures and QR codes are drawn into temporary folders. The flows are coroutines
 * that move on only while the event loop runs, so a test starts one, then waits with QTRY macros
 * or a signal spy. Plain wrapper coroutines carry a flow's outcome back through pointers to the
 * test's locals, which must outlive the flow.
 */
#include "app/chat/chat_media_files.h"
#include "app/chat/pages/avatar_preview_page.h"
#include "app/chat/pages/chat_image_edit_page.h"
#include "app/chat/pages/chat_qr_scan.h"
#include "app/chat/pages/desktop_video_player_page.h"
#include "app/chat/pages/image_viewer_page.h"
#include "app/core/l10n/app_strings.h"
#include "app/media/chat_image_encode.h"
#include "app/media/media_cache.h"
#include "app/media/media_url_helper.h"
#include "app/ui/app_snack_bar.h"
#include "testutil/png_bytes.h"
#include "testutil/test_main.h"

#include <QLabel>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <qcoro/qcorotimer.h>

#include <qrencode.h>

namespace tst_chat_pages {

namespace {

// Pictures by URL, each after its own delay, so a later page can finish first.
class ScriptedImages : public ChatImageSource
{
public:
    QHash<QString, std::pair<int, QString>> byUrl; // url -> (delay ms, path)
    // One entry per request, added before the delay starts, so its size counts downloads begun
    // rather than finished.
    QList<MediaHeaders> headers;

    // Both parameters are taken by value because the coroutine outlives the call; references to
    // the caller's temporaries would dangle once it waits for the timer.
    QCoro::Task<MediaFileResult> singleFile(QString url, MediaHeaders h) override
    {
        headers << h;
        // A URL that was never scripted gets 1 ms and an empty path, which ends in the 404 result
        // below. Tests use this to make a download fail simply by not inserting it.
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
    // The suffix of the name chooses the image format, so callers pass names ending in .png.
    img.save(path);
    return path;
}

// A picture holding the QR code of `text` (6 px modules, quiet zone of 4).
QString writeQrPicture(const QTemporaryDir &dir, const QString &name, const QByteArray &text)
{
    // Version 0 lets the library pick the smallest symbol that fits. The last argument keeps the
    // text case-sensitive, which a link needs. The result belongs to the caller and is released
    // with QRcode_free below.
    QRcode *code = QRcode_encodeString(text.constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1);
    const int n = code->width;
    // Four quiet modules on both sides add 8 to the width: a 21-module code becomes (21 + 8) * 6 =
    // 174 pixels square.
    QImage img((n + 8) * 6, (n + 8) * 6, QImage::Format_RGB32);
    img.fill(Qt::white);
    // The data holds one byte per module, row by row, and only the lowest bit tells black from
    // white. Module (0, 0) fills pixels 24 to 29 in both directions, just inside the quiet zone.
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            if (code->data[y * n + x] & 1)
                for (int dy = 0; dy < 6; ++dy)
                    for (int dx = 0; dx < 6; ++dx)
                        img.setPixel((x + 4) * 6 + dx, (y + 4) * 6 + dy, qRgb(0, 0, 0));
    QRcode_free(code);
    const QString path = dir.filePath(name);
    img.save(path);
    return path;
}

// Runs the editor flow into `out` (a coroutine with value parameters: a
// capturing lambda would dangle once it suspends).
QCoro::Task<> runEditor(QWidget *window, QByteArray png, std::optional<std::optional<QByteArray>> *out)
{
    // The outer optional stays empty until the editor ends, so a test can tell "still open" from
    // "ended without a picture", which is an engaged outer value holding an empty inner one. The
    // window is not touched after this call, so it may be deleted during the wait.
    QCoro::Task<std::optional<QByteArray>> editing = showChatImageEditPage(window, png);
    *out = co_await editing;
}

// A player that reports a two-minute clip on open and, like a real one,
// still delivers a last frame while it stops.
class StoppingPlayer : public VideoPlayerBackend
{
public:
    // Points at the test's own list, so the paths remain readable there after the player is gone.
    QStringList *opened;
    int toggles = 0;
    explicit StoppingPlayer(QStringList *openedLog) : opened(openedLog) {}
    // Emitting here still reaches connected slots, because QObject drops its connections only in
    // its own destructor, which runs later. A page being torn down must therefore cope with one
    // more frame.
    ~StoppingPlayer() override { emit videoFrame(QImage(16, 9, QImage::Format_RGB32)); }
    void open(const QString &path) override
    {
        *opened << path;
        // Times are in milliseconds: 125000 is 2 min 5 s and 42000 is 42 s. All reports go out
        // before open() returns, so the page has to be ready for them during the call.
        emit durationChanged(125000);
        emit positionChanged(42000);
        emit bufferingChanged(false);
        emit playingChanged(true);
        emit videoFrame(QImage(16, 9, QImage::Format_RGB32));
    }
    void playOrPause() override { ++toggles; }
    void seek(qint64) override {}
    void setVolume(double) override {}
    void setRate(double) override {}
};

// What the media cache answers for the video.
QCoro::Task<MediaFileResult> fetched(QString path, QString error)
{
    // Finishes without suspending, so the answer is already there when the caller awaits it.
    co_return MediaFileResult{path, error};
}

// Scans from a chat widget of the test's window and marks the end.
QCoro::Task<> runScan(QPointer<QWidget> context, ChatMessage message, ChatMediaFiles *files, bool *ended)
{
    // The QPointer turns null when the widget is deleted, which lets the scan be given a context
    // that disappears while the download is running.
    QCoro::Task<> scanning = ChatQrScan::scanChatImageQr(QString(), context, QStringLiteral("u1"), message, files);
    co_await scanning;
    *ended = true;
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
        // The side is no fixed share of the page: 624 is 78% of the height 800, but 160 is about
        // 89% of 180 and 720 is 60% of 1200. Small and large pages therefore need rows of their
        // own.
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
        // Without a picture name no page is made: show() returns null and a snack bar appears in
        // the window instead.
        QVERIFY(!AvatarPreviewPage::show(&window, "tok", QString(), "Alice", "u2", images));
        QVERIFY(window.findChild<AppSnackBar *>());

        // An empty token: no Authorization header; the file name busts the cache.
        auto *page = AvatarPreviewPage::show(&window, QString(), "a1.jpg", "Alice", "u2", images);
        QVERIFY(page);
        QVERIFY(page->url().contains("a1.jpg"));
        // This URL is not scripted, so the load itself fails; the test needs only the headers,
        // which are recorded when the request starts.
        QTRY_COMPARE(images.headers.size(), 1);
        QVERIFY(images.headers.first().isEmpty());
        auto *page2 = AvatarPreviewPage::show(&window, "tok", "a1.jpg", "Alice", "u2", images);
        QTRY_COMPARE(images.headers.size(), 2);
        // The token is sent exactly as given, with no scheme word in front of it.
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
        // The keys are built from the message's content and the user id, the same way the viewer
        // must build them; a mismatch would show up as a failed download.
        images.byUrl.insert(MediaUrlHelper::imageDownloadUrl("slow.jpg", "u1"), {150, slow});
        images.byUrl.insert(MediaUrlHelper::imageDownloadUrl("fast.jpg", "u1"), {1, fast});

        QWidget window;
        window.resize(1000, 800);
        auto *viewer = new ImageViewerPage(messages, 0, "u1", QString(), files);
        viewer->openOver(&window);
        // Paging happens before the event loop has run, so the 150 ms load of the first picture is
        // still pending and ends well after the 1 ms load of the second.
        viewer->page(1); // before the first picture arrives
        QCOMPARE(viewer->counterText(), "2 / 2");
        QTRY_COMPARE(viewer->file(), fast);
        // A fixed wait is needed, since the file is already the expected one and a QTRY check
        // would pass at once. 250 ms leaves room for the 150 ms load to end and, if it were not
        // dropped, to replace the picture.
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
        // The zoom of 2.0 set on the other picture would still show here if paging kept it.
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
        // The message has both a remote name and a local path; the local file must win, leaving
        // the list of requests empty.
        auto *viewer = new ImageViewerPage({imageMessage("x.jpg", local)}, 0, "u1", QString(), files);
        viewer->openOver(&window);
        QTRY_COMPARE(viewer->file(), local);
        QVERIFY(images.headers.isEmpty()); // no download
        viewer->closePage();

        // A failed download shows its text; Retry after the network returns shows the picture.
        auto *failing = new ImageViewerPage({imageMessage("gone.jpg")}, 0, "u1", "tok", files);
        failing->openOver(&window);
        QTRY_COMPARE(failing->error(), std::optional<QString>("媒体下载失败 HTTP 404"));
        // Scripting the URL only now stands for the network coming back; until this line the same
        // request ends in the 404 text.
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
        // A well-formed link is not enough: the ftp row must not offer to open it.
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
        // Where opening is not offered the button must be absent, not merely disabled, while copy
        // and close are there for every row.
        QCOMPARE(dialog->findChild<QWidget *>("qr-open-link") != nullptr, openLink);
        QVERIFY(dialog->findChild<QWidget *>("qr-copy"));
        QVERIFY(dialog->findChild<QWidget *>("qr-close"));
    }

    void editorSendAndCancel()
    {
        const QByteArray png = qv::test::pngBytes(Qt::white, QSize(200, 100));
        QWidget window;
        window.resize(900, 700);
        std::optional<std::optional<QByteArray>> sent;
        // The returned task is dropped on purpose: the coroutine starts at once and runs on
        // without it. That is why the page can be found on the very next line.
        runEditor(&window, png, &sent);
        auto *page = window.findChild<ChatImageEditPage *>();
        QVERIFY(page);
        page->chooseTool(ChatImageEditTool::crop);
        page->send();
        QTRY_VERIFY(sent.has_value());
        QVERIFY(sent->has_value());
        // Nothing is dragged after choosing the crop tool, so this is its starting frame: 84% of
        // each side, 200 * 0.84 = 168 and 100 * 0.84 = 84.
        QCOMPARE(ChatImageEncode::decode(**sent)->size(), QSize(168, 84));

        // Without the reset, the first run's value would satisfy the next QTRY_VERIFY before the
        // editor had ended.
        sent.reset();
        runEditor(&window, png, &sent);
        page = window.findChild<ChatImageEditPage *>();
        QVERIFY(page);
        page->cancel();
        QTRY_VERIFY(sent.has_value());
        QVERIFY(!sent->has_value());

        // A window that goes with the editor still open ends the wait, with nothing.
        sent.reset();
        // On the heap and without a parent, so that the test can delete it, and the editor page
        // inside it, while the flow is suspended.
        auto *doomed = new QWidget;
        doomed->resize(600, 400);
        runEditor(doomed, png, &sent);
        QVERIFY(doomed->findChild<ChatImageEditPage *>());
        delete doomed;
        QTRY_VERIFY(sent.has_value());
        QVERIFY(!sent->has_value());
    }

    void editorCaption()
    {
        ChatImageEditPage page(qv::test::pngBytes(Qt::black, QSize(400, 300)));
        // A caption of blanks only is ignored: no work starts and no undo step is added.
        page.stampCaption("   ");
        QVERIFY(!page.isBusy());
        QVERIFY(page.state().undoStack().isEmpty());
        page.stampCaption("Hello");
        // Busy is set before stampCaption() returns, and the undo step is counted only after it
        // clears, because the stamping is finished in the background.
        QVERIFY(page.isBusy());
        QTRY_VERIFY(!page.isBusy());
        QCOMPARE(page.state().undoStack().size(), 1);
    }

    // The loads and the caption stamping hand strings to the thread pool and
    // to other coroutines; each copy must be released exactly once, so the
    // caller's own string is the only holder again at the end.
    void backgroundWorkReleasesSharedStrings()
    {
        QTemporaryDir dir;
        QWidget window;
        window.resize(800, 600);
        {
            ScriptedImages images;
            const QString picture = writePicture(dir, "avatar.png", QSize(50, 50));
            images.byUrl.insert(AvatarPreviewPage::pictureUrl("u2", "a.jpg"), {1, picture});
            auto *page = AvatarPreviewPage::show(&window, "tok", "a.jpg", "Alice", "u2", images);
            // The spy may be attached after show() because the picture comes through a timer, so
            // the signal cannot fire before wait() runs the event loop.
            QSignalSpy loaded(page, &AvatarPreviewPage::pictureLoaded);
            QVERIFY(loaded.wait(2000));
            // The page and the script both may hold copies of the path, so both go first. Only a
            // copy left behind by the loading work could then keep the string shared.
            delete page;
            images.byUrl.clear();
            // isDetached() is true once no other QString shares the data. It is polled because a
            // worker or coroutine may let go of its copy a little later.
            QTRY_VERIFY(picture.isDetached());
        }
        {
            // Built at run time to get reference-counted heap data; a QStringLiteral points at
            // static data, which has no holders to count.
            const QString caption = QString::fromUtf8("a caption long enough for the heap");
            ChatImageEditPage page(qv::test::pngBytes(Qt::gray, QSize(300, 200)));
            page.stampCaption(caption);
            QTRY_VERIFY(!page.isBusy());
            QCOMPARE(page.state().undoStack().size(), 1);
            // The page is still alive with its undo step here, so neither of them may keep the
            // caption's string either.
            QTRY_VERIFY(caption.isDetached());
        }
    }

    // The page shows its session: the failure view with the fetch's text, Retry,
    // then the clip's time; the player may still report while the page goes.
    void videoPage()
    {
        QWidget window;
        window.resize(900, 600);
        QStringList opened;
        auto *player = new StoppingPlayer(&opened);
        int fetches = 0;
        // A plain lambda, not a coroutine: it counts the call and hands values to fetched(), so no
        // captured state has to survive a suspension. The first call fails and the second
        // succeeds, which is what Retry needs.
        auto fetch = [&fetches]() {
            return ++fetches == 1 ? fetched(QString(), QStringLiteral("媒体下载失败 HTTP 404"))
                                  : fetched(QStringLiteral("/cache/videos/v.mp4"), QString());
        };
        // The page takes ownership of the player. The raw pointer is kept only to read the toggle
        // count and must not be used after the page is deleted.
        auto *page = new DesktopVideoPlayerPage("http://h/v.mp4", "clip.mp4", "videos", "mp4",
                                                std::unique_ptr<VideoPlayerBackend>(player), fetch);
        page->openOver(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        page->start();
        auto *error = page->findChild<QLabel *>("video-error");
        QTRY_COMPARE(error->text(), QStringLiteral("媒体下载失败 HTTP 404"));
        QVERIFY(error->isVisibleTo(page));
        QVERIFY(!page->findChild<QWidget *>("video-seek")->isVisibleTo(page));
        // A failed fetch must not reach the player at all.
        QVERIFY(opened.isEmpty());

        QTest::mouseClick(page->findChild<QWidget *>("video-retry"), Qt::LeftButton);
        QTRY_COMPARE(opened, QStringList{"/cache/videos/v.mp4"});
        QVERIFY(!error->isVisibleTo(page));
        // Both numbers come from the fake's reports on open: 42000 ms gives 00:42 and 125000 ms
        // gives 02:05.
        QCOMPARE(page->findChild<QLabel *>("video-time")->text(), QStringLiteral("00:42 / 02:05"));
        QVERIFY(page->findChild<QWidget *>("video-seek")->isEnabled());
        QTest::keyClick(page, Qt::Key_Space);
        QCOMPARE(player->toggles, 1);

        // Deleting the page without closing it first must still report closed, and exactly once,
        // even with the player's parting frame.
        QSignalSpy closed(page, &FullWindowPage::closed);
        delete page;
        QCOMPARE(closed.size(), 1);
    }

    void qrScanFlow_data()
    {
        QTest::addColumn<QString>("content");     // the message's picture on the server
        QTest::addColumn<bool>("contextStays");
        QTest::addColumn<QString>("dialogText");  // empty: no dialog
        QTest::addColumn<QString>("toastKey");    // the message left showing, if any
        QTest::newRow("code found") << "qr.png" << true << "https://example.org/join" << "";
        QTest::newRow("no code") << "plain.png" << true << "" << "qr.none";
        // This name is never scripted below, so the download fails; the user sees the same notice
        // as for a picture without a code.
        QTest::newRow("download fails") << "gone.png" << true << "" << "qr.none";
        // The window's "Recognizing…" runs out by itself; nothing else shows.
        QTest::newRow("context gone") << "qr.png" << false << "" << "qr.scanning";
    }
    void qrScanFlow()
    {
        QFETCH(QString, content);
        QFETCH(bool, contextStays);
        QFETCH(QString, dialogText);
        QFETCH(QString, toastKey);
        QTemporaryDir dir;
        MediaCache cache(dir.path());
        ScriptedImages images;
        ChatMediaFiles files(cache, images);
        // The 20 ms delay keeps the scan suspended long enough to check the first notice and to
        // delete the chat widget before the picture arrives.
        images.byUrl.insert(MediaUrlHelper::imageDownloadUrl("qr.png", "u1"),
                            {20, writeQrPicture(dir, "qr.png", "https://example.org/join")});
        images.byUrl.insert(MediaUrlHelper::imageDownloadUrl("plain.png", "u1"),
                            {20, writePicture(dir, "plain.png", QSize(120, 90))});

        QWidget window;
        window.resize(800, 600);
        // A child of the window, so it can go alone. The window survives and would still reveal a
        // dialog or notice opened by mistake.
        auto *chat = new QWidget(&window);
        bool ended = false;
        runScan(chat, imageMessage(content), &files, &ended);
        // Found before the event loop runs, so the notice has to be shown before the scan first
        // suspends. It must not belong to the chat widget, as the last row expects it to outlive
        // that.
        auto *bar = window.findChild<AppSnackBar *>();
        QVERIFY(bar);
        QCOMPARE(bar->text(), AppStrings::s("qr.scanning"));
        if (!contextStays)
            delete chat;
        QTRY_VERIFY(ended);
        // A widget dismissed with deleteLater() remains a child until this event is handled;
        // flushing it keeps notices already dismissed out of the search below.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        auto *label = window.findChild<QLabel *>("qr-result-text");
        QCOMPARE(label ? label->text() : QString(), dialogText);
        QString toast;
        // With several bars the last one found counts; with none the text stays empty, which is
        // what the "code found" row expects.
        for (auto *b : window.findChildren<AppSnackBar *>())
            toast = b->text();
        QCOMPARE(toast, toastKey.isEmpty() ? QString() : AppStrings::s(toastKey));
    }
};

QV_TEST_MAIN(TestChatPages)

} // namespace tst_chat_pages

#include "tst_chat_pages.moc"
