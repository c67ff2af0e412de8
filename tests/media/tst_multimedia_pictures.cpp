// The pictures of a clip reach their receiver from the event loop: a receiver
// that is slow with a picture (as the first conversion of a process is while it
// sets up its GPU path) must not make the back end give up on the stream.
#include "app/media/multimedia_loader.h"
#include "app/media/multimedia_port.h"
#include "testutil/test_main.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTest>
#include <QThread>

namespace tst_multimedia_pictures {

using namespace qv::media;

class TestMultimediaPictures : public QObject
{
    Q_OBJECT
private slots:
    void slowPictureReceiverKeepsPlaying_data()
    {
        QTest::addColumn<int>("firstPictureMs");
        QTest::newRow("quick") << 0;
        QTest::newRow("slow first picture") << 1500;
    }

    void slowPictureReceiverKeepsPlaying()
    {
        QFETCH(int, firstPictureMs);
        const QString clip = qEnvironmentVariable("QV_TEST_CLIP");
        QVERIFY2(QFileInfo::exists(clip), qPrintable(clip));
        MultimediaBackend *backend = MultimediaLoader::backend();
        QVERIFY2(backend, qPrintable(MultimediaLoader::errorString()));

        int pictures = 0;
        bool ended = false;
        QStringList errors;
        bool inReceiver = false;
        bool nested = false;
        MediaPlayerEvents events;
        events.frame = [&](const QImage &image) {
            QVERIFY(!image.isNull());
            nested = nested || inReceiver;
            inReceiver = true;
            if (pictures++ == 0 && firstPictureMs > 0)
                QThread::msleep(firstPictureMs);
            inReceiver = false;
        };
        events.statusChanged = [&](MediaStatus s) { ended = ended || s == MediaStatus::EndOfMedia; };
        events.error = [&](int code, const QString &text) { errors << QString::number(code) + ' ' + text; };
        std::unique_ptr<MediaPlayerPort> player = backend->createPlayer(std::move(events), true);
        player->setVolume(0);
        player->setSource(QUrl::fromLocalFile(clip));
        player->play();

        QTRY_VERIFY_WITH_TIMEOUT(ended || !errors.isEmpty(), 30000);
        if (pictures == 0 && !errors.isEmpty())
            QSKIP(qPrintable("the media back end cannot play here: " + errors.join("; ")));
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join("; ")));
        QVERIFY(ended);
        QVERIFY(pictures > 1);
        QVERIFY(!nested);
    }
};

QV_TEST_MAIN(TestMultimediaPictures)

} // namespace tst_multimedia_pictures

#include "tst_multimedia_pictures.moc"
