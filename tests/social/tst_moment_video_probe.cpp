#include "app/social/moments/moment_video_probe.h"
#include "platform/user_folders.h"
#include "testutil/file_mode.h"
#include "testutil/temporary_folder.h"
#include "testutil/test_main.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QCoroTask>
#include <QTest>

#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
namespace tst_moment_video_probe {

}

// The video check on tiny generated files: empty, over the size limit (a
// sparse file), a short clip (length, size, poster in the user's private
// folder), one over a minute, and a file that is no video.
class TstMomentVideoProbe : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void limits_data();
    void limits();
    void shortClipGetsItsPoster();
    void posterNeedsAPrivateFolder_data();
    void posterNeedsAPrivateFolder();
    void brokenFileIsAnError();
    void solidPoster();

private:
    QString sparse(const QString &name, qint64 size);
    // Points TMPDIR at `folder` until the returned guard goes.
    // An MJPEG clip in AVI of `frames` frames at `fps`.
    bool writeClip(const QString &path, int frames, int fps, int width, int height);

    QTemporaryDir m_dir;
};

void TstMomentVideoProbe::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

QString TstMomentVideoProbe::sparse(const QString &name, qint64 size)
{
    const QString path = m_dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || !f.resize(size))
        return {};
    return path;
}

bool TstMomentVideoProbe::writeClip(const QString &path, int frames, int fps, int width, int height)
{
    const QByteArray file = QFile::encodeName(path);
    AVFormatContext *out = nullptr;
    if (avformat_alloc_output_context2(&out, nullptr, "avi", file.constData()) < 0)
        return false;
    const AVCodec *codec = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
    AVStream *stream = codec ? avformat_new_stream(out, nullptr) : nullptr;
    AVCodecContext *c = codec ? avcodec_alloc_context3(codec) : nullptr;
    bool ok = stream && c;
    if (ok) {
        c->width = width;
        c->height = height;
        c->time_base = AVRational{1, fps};
        c->framerate = AVRational{fps, 1};
        c->pix_fmt = AV_PIX_FMT_YUVJ420P;
        if (out->oformat->flags & AVFMT_GLOBALHEADER)
            c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        ok = avcodec_open2(c, codec, nullptr) >= 0 && avcodec_parameters_from_context(stream->codecpar, c) >= 0;
        stream->time_base = c->time_base;
    }
    ok = ok && avio_open(&out->pb, file.constData(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(out, nullptr) >= 0;
    AVFrame *frame = av_frame_alloc();
    AVPacket *packet = av_packet_alloc();
    if (ok) {
        frame->format = c->pix_fmt;
        frame->width = width;
        frame->height = height;
        ok = av_frame_get_buffer(frame, 0) >= 0;
    }
    const auto drain = [&] {
        while (avcodec_receive_packet(c, packet) == 0) {
            av_packet_rescale_ts(packet, c->time_base, stream->time_base);
            packet->stream_index = stream->index;
            av_interleaved_write_frame(out, packet);
        }
    };
    for (int i = 0; ok && i <= frames; ++i) {
        if (i == frames) {
            avcodec_send_frame(c, nullptr);
        } else {
            av_frame_make_writable(frame);
            for (int y = 0; y < height; ++y)
                memset(frame->data[0] + y * frame->linesize[0], 40 + (i * 20) % 200, width);
            for (int y = 0; y < height / 2; ++y) {
                memset(frame->data[1] + y * frame->linesize[1], 90, width / 2);
                memset(frame->data[2] + y * frame->linesize[2], 200, width / 2);
            }
            frame->pts = i;
            ok = avcodec_send_frame(c, frame) >= 0;
        }
        drain();
    }
    if (ok)
        ok = av_write_trailer(out) >= 0;
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&c);
    if (out->pb)
        avio_closep(&out->pb);
    avformat_free_context(out);
    return ok;
}

void TstMomentVideoProbe::limits_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<int>("rejected"); // -1: not for a limit
    QTest::newRow("empty") << qint64(0) << int(MomentVideoRejected::Empty);
    QTest::newRow("50 MiB + 1") << MomentVideoProbe::kMaxBytes + 1 << int(MomentVideoRejected::Big);
    // Exactly 50 MiB passes the size check (and then is no video).
    QTest::newRow("50 MiB") << MomentVideoProbe::kMaxBytes << -1;
}

void TstMomentVideoProbe::limits()
{
    QFETCH(qint64, size);
    QFETCH(int, rejected);
    const QString path = sparse(QStringLiteral("sparse_%1.mp4").arg(size), size);
    QVERIFY(!path.isEmpty());
    const MomentVideoInspection result = MomentVideoProbe::inspectNow(path);
    QVERIFY(!result.ok());
    if (rejected < 0) {
        QVERIFY(!result.rejected);
        QVERIFY(!result.error.isEmpty());
    } else {
        QCOMPARE(int(*result.rejected), rejected);
    }
}

void TstMomentVideoProbe::shortClipGetsItsPoster()
{
    const QString clip = m_dir.filePath(QStringLiteral("clip.avi"));
    QVERIFY(writeClip(clip, 10, 5, 64, 48));
    // The poster is written to the user's folder of the temporary folder, a
    // folder of this test's, which goes however the checks end.
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const qv::test::TemporaryFolderOverride restore(tmp.path());
    const MomentVideoInspection result = QCoro::waitFor(MomentVideoProbe::inspect(clip));
    QVERIFY2(result.ok(), qPrintable(result.error));
    const QString folder = qv::sentFilesFolder();
    QCOMPARE(QFileInfo(result.video->posterPath).path(), folder);
    QCOMPARE(QFileInfo(folder).path(), QDir(tmp.path()).canonicalPath());
    QCOMPARE(QFileInfo(folder).ownerId(), ::getuid());
    QCOMPARE(qv::test::fileMode(folder), 0700);
    QCOMPARE(qv::test::fileMode(result.video->posterPath), 0600);
    QCOMPARE(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             QStringList{QFileInfo(folder).fileName()});
    QCOMPARE(result.video->width, 64);
    QCOMPARE(result.video->height, 48);
    QVERIFY(result.video->durationMs >= 1900 && result.video->durationMs <= 2100);
    QVERIFY(QFileInfo(result.video->posterPath).fileName().startsWith(QStringLiteral("moment_video_poster_")));
    QImage poster;
    QVERIFY(poster.load(result.video->posterPath, "JPEG"));
    QCOMPARE(poster.size(), QSize(64, 48));

    // Over a minute is rejected; at one frame per second this stays tiny.
    const QString longClip = m_dir.filePath(QStringLiteral("long.avi"));
    QVERIFY(writeClip(longClip, 61, 1, 16, 16));
    const MomentVideoInspection tooLong = MomentVideoProbe::inspectNow(longClip);
    QVERIFY(tooLong.rejected);
    QCOMPARE(*tooLong.rejected, MomentVideoRejected::Long);
}

// A folder of that name taken first by another account (a link to a folder
// of its own, a folder it owns and lets anyone write to) is left as it is and
// nothing reaches it: the poster is written 0600 into a folder drawn beside
// it, 0700 and the user's own; so too beside the user's own folder at 0755,
// which stays as it was. Only where no folder at all can be made is there no
// poster.
void TstMomentVideoProbe::posterNeedsAPrivateFolder_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("a link") << "link";
    QTest::newRow("another user's") << "foreign";
    QTest::newRow("own at 0755") << "0755";
    QTest::newRow("no folder can be made") << "nowhere";
}

void TstMomentVideoProbe::posterNeedsAPrivateFolder()
{
    QFETCH(QString, kind);
    const QString clip = m_dir.filePath(QStringLiteral("held.avi"));
    QVERIFY(writeClip(clip, 2, 5, 16, 16));
    QTemporaryDir tmp;
    QTemporaryDir elsewhere;
    QVERIFY(tmp.isValid() && elsewhere.isValid());
    // "nowhere": the temporary folder is a file, so nothing can be made in it.
    const QString temporary = kind == u"nowhere" ? tmp.filePath(QStringLiteral("a-file")) : tmp.path();
    const qv::test::TemporaryFolderOverride restore(temporary);
    const QString folder = qv::sentFilesFolder();
    const QByteArray native = QFile::encodeName(folder);
    if (kind == u"link") {
        QVERIFY(QFile::link(elsewhere.path(), folder));
    } else if (kind == u"nowhere") {
        QFile file(temporary);
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else {
        QVERIFY(QDir().mkdir(folder));
        QVERIFY(::chmod(native.constData(), kind == u"foreign" ? 0777 : 0755) == 0);
        if (kind == u"foreign" && ::chown(native.constData(), 65534, 65534) != 0)
            QSKIP("only root can give the folder to another user");
    }

    const MomentVideoInspection result = MomentVideoProbe::inspectNow(clip);
    QVERIFY(QDir(elsewhere.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
    if (kind == u"nowhere") {
        QVERIFY(!result.ok());
        QVERIFY(!result.rejected);
        QVERIFY2(result.error.contains(QStringLiteral("poster")), qPrintable(result.error));
        return;
    }
    QVERIFY2(result.ok(), qPrintable(result.error));
    const QString poster = result.video->posterPath;
    const QString used = QFileInfo(poster).path();
    QVERIFY2(used.startsWith(folder + u'-'), qPrintable(used));
    QCOMPARE(QFileInfo(used).path(), QFileInfo(folder).path());
    QVERIFY(!QFileInfo(used).isSymLink());
    QCOMPARE(QFileInfo(used).ownerId(), ::getuid());
    QCOMPARE(qv::test::fileMode(used), 0700);
    QCOMPARE(qv::test::fileMode(poster), 0600);
    if (kind == u"foreign" || kind == u"0755") {
        QCOMPARE(QFileInfo(folder).ownerId(), kind == u"foreign" ? 65534u : ::getuid());
        QCOMPARE(qv::test::fileMode(folder), kind == u"foreign" ? 0777 : 0755);
        QVERIFY(QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
    }
}

void TstMomentVideoProbe::brokenFileIsAnError()
{
    const QString path = m_dir.filePath(QStringLiteral("broken.mp4"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray("\x00\x00\x00\x18" "ftypmp42 but nothing after", 30));
    f.close();
    const MomentVideoInspection result = MomentVideoProbe::inspectNow(path);
    QVERIFY(!result.ok());
    QVERIFY(!result.rejected);
    QVERIFY(!result.error.isEmpty());
}

void TstMomentVideoProbe::solidPoster()
{
    QImage poster;
    QVERIFY(poster.loadFromData(MomentVideoProbe::solidPoster(), "JPEG"));
    QCOMPARE(poster.size(), QSize(16, 16));
    const QColor c = poster.pixelColor(8, 8);
    QVERIFY(qAbs(c.red() - 24) <= 3 && qAbs(c.green() - 24) <= 3 && qAbs(c.blue() - 24) <= 3);
}

QV_TEST_GUILESS_MAIN(TstMomentVideoProbe)

} // namespace tst_moment_video_probe

#include "tst_moment_video_probe.moc"
