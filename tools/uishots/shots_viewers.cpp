// Shots of the viewers, the video player and the image editor, from fixture
// pictures drawn here (no network).

#include "tools/uishots/uishot.h"

#include "app/chat/chat_media_files.h"
#include "app/core/l10n/app_strings.h"
#include "app/media/media_cache.h"
#include "app/chat/pages/avatar_preview_page.h"
#include "app/chat/pages/chat_image_edit_page.h"
#include "app/chat/pages/chat_qr_scan.h"
#include "app/chat/pages/desktop_video_player_page.h"
#include "app/chat/pages/image_viewer_page.h"

#include <QBuffer>
#include <QPointer>
#include <QDir>
#include <QLinearGradient>
#include <QPainter>

namespace {

// A landscape photo stand-in: sky, sun and hills.
QImage fixturePicture(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    QPainter p(&img);
    // Start and end share the same x, so the colour changes only from top to bottom.
    QLinearGradient sky(0, 0, 0, h);
    sky.setColorAt(0, QColor(0x4A, 0x90, 0xD9));
    sky.setColorAt(1, QColor(0xF5, 0xC6, 0x8C));
    p.fillRect(img.rect(), sky);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0xFF, 0xE0, 0x66));
    p.setPen(Qt::NoPen);
    // The centre and radius follow the size: at 1600 by 1000 the sun has its centre at (1120, 300)
    // and a radius of 100. The radius uses the height for both axes, so it stays round in any
    // format.
    p.drawEllipse(QPointF(w * 0.7, h * 0.3), h * 0.1, h * 0.1);
    p.setBrush(QColor(0x2E, 0x7D, 0x32));
    QPolygonF hills;
    // The outline starts and ends at the bottom corners, with the ridge between them. At 1600 by
    // 1000 the ridge runs through (0, 700), (480, 550), (960, 750) and (1600, 600). drawPolygon
    // closes the shape along the bottom edge.
    hills << QPointF(0, h) << QPointF(0, h * 0.7) << QPointF(w * 0.3, h * 0.55) << QPointF(w * 0.6, h * 0.75)
          << QPointF(w, h * 0.6) << QPointF(w, h);
    p.drawPolygon(hills);
    return img;
}

// Writes the picture into the fixtures folder, which must exist because saving creates no folders.
// The format follows the suffix of the name, and a file of the same name is replaced.
QString fixtureFile(ShotContext &ctx, const QString &name, const QImage &img)
{
    const QString path = QDir(ctx.fixturesDir).filePath(name);
    img.save(path);
    return path;
}

// A picture source that never goes to the network: the fixture for every URL.
class FixtureImages : public ChatImageSource
{
public:
    explicit FixtureImages(QString path) : m_path(std::move(path)) {}
    // Ignores the URL and headers and returns the stored path with an empty error. Whether the
    // file can be read is left to the caller, which the failed viewer shot relies on.
    QCoro::Task<MediaFileResult> singleFile(QString, MediaHeaders) override
    {
        co_return MediaFileResult{m_path, {}};
    }

private:
    QString m_path;
};

// A player without media: reports a paused clip two minutes long.
class StillPlayer : public VideoPlayerBackend
{
public:
    explicit StillPlayer(QImage frame) : m_frame(std::move(frame)) {}
    // Replays a whole player state in one go: 2:05 long, standing at 0:42, not buffering and not
    // playing, then one frame. The duration goes out before the position, so a listener knows the
    // range first. The signals are emitted during the call, so listeners have to be connected
    // before open().
    void open(const QString &) override
    {
        emit durationChanged(125000);
        emit positionChanged(42000);
        emit bufferingChanged(false);
        emit playingChanged(false);
        emit videoFrame(m_frame);
    }
    void playOrPause() override {}
    void seek(qint64) override {}
    void setVolume(double) override {}
    void setRate(double) override {}

private:
    QImage m_frame;
};

// The viewer's services for one shot, owned by the shot's host widget.
struct ViewerFixture : QObject
{
    ViewerFixture(QWidget *host, const QString &root, const QString &picture)
        : QObject(host)
        , cache(root)
        , images(picture)
        , files(cache, images)
    {
    }
    // The order of these members matters: files is built from references to cache and images, so
    // it comes last and is destroyed first.
    MediaCache cache;
    FixtureImages images;
    ChatMediaFiles files;
};

// What the media cache would answer for a video (value parameters: the
// coroutine must not refer to a closure).
QCoro::Task<MediaFileResult> fetched(QString path, QString error)
{
    co_return MediaFileResult{path, error};
}

// The image editor over the fixture picture as PNG bytes, opened on `host`.
ChatImageEditPage *openEditor(QWidget *host)
{
    // The editor takes encoded bytes, so the picture is written as PNG into memory and no file is
    // needed.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    fixturePicture(1200, 800).save(&buffer, "PNG");
    auto *page = new ChatImageEditPage(png);
    page->openOver(host);
    return page;
}

// The number makes the fingerprint and name unique, for example fp2 and img2.jpg, so several
// messages can share one picture file and still be told apart. An empty path leaves the message
// without a local file.
ChatMessage imageMessage(const QString &path, int n)
{
    ChatMessage m;
    m.fingerprint = QStringLiteral("fp%1").arg(n);
    m.msgType = MessageType::Image;
    m.content = QStringLiteral("img%1.jpg").arg(n);
    m.localPath = path;
    return m;
}

} // namespace

QV_UISHOT(image_viewer_page, 1180, 760)
{
    const QString path = fixtureFile(ctx, "viewer.png", fixturePicture(1600, 1000));
    auto *host = new QWidget;
    auto &files = (new ViewerFixture(host, ctx.fixturesDir, path))->files;
    // Index 1 opens the middle one of three messages, so there is a neighbour on both sides.
    auto *page = new ImageViewerPage({imageMessage(path, 1), imageMessage(path, 2), imageMessage(path, 3)}, 1,
                                     QStringLiteral("u1"), QString(), files);
    page->openOver(host);
    // Loading goes on after openOver() returns, so the shot counts as ready only when it has
    // ended. The QPointer turns null if the page is deleted, and the check then answers false
    // instead of touching a dead page.
    ctx.ready = [page = QPointer(page)] { return page && !page->isLoading(); };
    return host;
}

QV_UISHOT(image_viewer_failed, 900, 600)
{
    auto *host = new QWidget;
    // No shot here writes this file. The message has no local path either, so both ways to a
    // picture lead nowhere.
    auto &files = (new ViewerFixture(host, ctx.fixturesDir, QDir(ctx.fixturesDir).filePath("missing.png")))->files;
    auto *page = new ImageViewerPage({imageMessage(QString(), 1)}, 0, QStringLiteral("u1"), QString(), files);
    page->openOver(host);
    // Asks only whether loading has ended, not whether it worked, so the error state counts as
    // ready too.
    ctx.ready = [page = QPointer(page)] { return page && !page->isLoading(); };
    return host;
}

QV_UISHOT(qr_result_dialog, 900, 600)
{
    auto *host = new QWidget;
    // Sized before the dialog opens, so the dialog is placed over an area of the final size.
    host->resize(900, 600);
    QrScanResultDialog::open(host, QStringLiteral("https://example.org/invite?code=8F3K2"));
    return host;
}

QV_UISHOT(avatar_preview_page, 1180, 760)
{
    auto *host = new QWidget;
    // The preview asks for a.jpg but gets this square picture, since FixtureImages answers every
    // request with the one path it was given.
    auto *fixture = new ViewerFixture(host, ctx.fixturesDir, fixtureFile(ctx, "avatar.png", fixturePicture(600, 600)));
    auto *page = new AvatarPreviewPage(QStringLiteral("u2"), QStringLiteral("Alice"), QString(),
                                       QStringLiteral("a.jpg"), fixture->images);
    page->openOver(host);
    return host;
}

QV_UISHOT(video_player_page, 1180, 760)
{
    auto *host = new QWidget;
    // The path is only a name to pass on: StillPlayer ignores it and shows its own frame, so no
    // clip is needed on disk.
    const QString path = QDir(ctx.fixturesDir).filePath("clip.mp4");
    auto fetch = [path]() { return fetched(path, QString()); };
    auto *page = new DesktopVideoPlayerPage(QStringLiteral("http://127.0.0.1/v.mp4"), QStringLiteral("holiday.mp4"),
                                            QStringLiteral("videos"), QStringLiteral("mp4"),
                                            std::make_unique<StillPlayer>(fixturePicture(1280, 720)), fetch);
    page->openOver(host);
    page->start();
    return host;
}

QV_UISHOT(image_editor_page, 1180, 760)
{
    auto *host = new QWidget;
    ChatImageEditPage *page = openEditor(host);
    // No tool is chosen beforehand, so the three points go to the editor's initial state. They go
    // down, up and down again, so the stroke shows bends.
    page->state().addPoint(QPointF(200, 500));
    page->state().addPoint(QPointF(400, 420));
    page->state().addPoint(QPointF(600, 520));
    return host;
}

QV_UISHOT(image_editor_crop, 1180, 760)
{
    auto *host = new QWidget;
    ChatImageEditPage *page = openEditor(host);
    page->chooseTool(ChatImageEditTool::crop);
    return host;
}

QV_UISHOT(video_player_failed, 900, 600)
{
    auto *host = new QWidget;
    auto fetch = []() {
        // The text is looked up when the page asks for the clip, and goes into the coroutine by
        // value. An empty path together with an error text stands for a failed download.
        return fetched(QString(), AppStrings::f(QStringLiteral("media.downloadFailedHttp"),
                                                {{QStringLiteral("status"), QStringLiteral("404")}}));
    };
    auto *page = new DesktopVideoPlayerPage(QStringLiteral("http://127.0.0.1/v.mp4"),
                                            QStringLiteral("a rather long clip title that cannot fit in one line of the bar.mp4"),
                                            QStringLiteral("videos"), QStringLiteral("mp4"),
                                            std::make_unique<StillPlayer>(QImage()), fetch);
    page->openOver(host);
    page->start();
    return host;
}

QV_UISHOT(image_editor_caption, 1180, 760)
{
    auto *host = new QWidget;
    ChatImageEditPage *page = openEditor(host);
    // Called after openEditor() has put the page on the host, so the caption prompt has a page to
    // appear over.
    page->askCaption();
    return host;
}
