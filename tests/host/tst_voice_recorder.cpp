// AMR-NB coding, the recorder over a synthetic source and clock, and the
// "com.kw/voice_recorder" channel on a main window's engine.
#include "host/pcm_source.h"
#include "host/voice_amr.h"
#include "host/voice_recorder.h"
#include "host/voice_recorder_handler.h"
#include "platform/window_manager.h"
#include "testutil/test_main.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <qcoro/qcorotask.h>

#include <cmath>

namespace tst_voice_recorder {

namespace {

// A sine tone of `samples` 8 kHz samples, little-endian 16-bit.
QByteArray tone(qsizetype samples, double amplitude = 8000.0, double hz = 440.0, qsizetype phase = 0)
{
    // Two bytes for each sample, hence the doubled size here and the 2 * i offset below.
    QByteArray out(samples * 2, '\0');
    for (qsizetype i = 0; i < samples; ++i) {
        // `phase` shifts the tone by whole samples. At 1000 Hz a period is 8 samples, so a phase
        // of 2 starts the tone at its peak.
        const double v = amplitude * std::sin(2.0 * M_PI * hz * double(i + phase) / 8000.0);
        qToLittleEndian<qint16>(qint16(std::lround(v)), out.data() + 2 * i);
    }
    return out;
}

QByteArray readAll(const QString &path)
{
    // A file that cannot be opened reads as empty, so a missing output shows up as a failed size
    // comparison in the caller.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Neither reader checks bounds; the caller compares the size of the WAV before it reads header
// fields.
quint32 le32(const QByteArray &b, int at) { return qFromLittleEndian<quint32>(b.constData() + at); }
quint16 le16(const QByteArray &b, int at) { return qFromLittleEndian<quint16>(b.constData() + at); }

// CAF stores chunk sizes as signed big-endian 64-bit numbers, which is why -1 can be written as a
// size.
QByteArray be64(qint64 v)
{
    QByteArray out(8, '\0');
    qToBigEndian<qint64>(v, out.data());
    return out;
}

// `size` is given apart from `body` so that a row can declare a length that does not match the
// bytes. `type` must have at least four characters. The header made here is 4 + 8 = 12 bytes long.
QByteArray chunk(const char *type, qint64 size, const QByteArray &body)
{
    return QByteArray(type, 4) + be64(size) + body;
}

// A microphone driven by the test: flags set beforehand decide how start() ends, and feed() pushes
// audio synchronously into the recorder. A stored sink is what "running" means here.
class FakePcmSource : public PcmSource
{
public:
    bool allow = true;
    bool noDevice = false;
    QString systemError;
    Sink sink;
    int starts = 0;

    bool permitted() override { return allow; }
    // An empty result means success. A missing device is reported without text and a system error
    // with its text, and the recorder turns the two into different messages. Failed attempts leave
    // `starts` and the sink alone.
    std::optional<StartError> start(Sink s) override
    {
        if (noDevice)
            return StartError{};
        if (!systemError.isEmpty())
            return StartError{systemError};
        sink = std::move(s);
        ++starts;
        return std::nullopt;
    }
    void stop() override { sink = {}; }
    bool running() const { return bool(sink); }
    // Delivers `samples` in 20 ms pieces, as a device would.
    void feed(const QByteArray &samples)
    {
        // 320 bytes are 160 samples, or 20 ms at 8 kHz. The sink is tested again before each piece
        // because the recorder can stop the source from inside the call, as it does at the 60 s
        // limit.
        for (qsizetype at = 0; at < samples.size() && sink; at += 320)
            sink(samples.mid(at, 320));
    }
};

// Time stands still until a test adds to `now`, so held times are exact and no test has to wait
// for them.
class FakeClock : public VoiceClock
{
public:
    qint64 now = 1000000;
    qint64 nowMs() const override { return now; }
};

} // namespace

// Most tests go through the whole chain: call() invokes the channel on the main window's engine,
// the handler passes the request to the recorder, and the recorder works with the fake source and
// clock. Tests of the codec and the converter call those directly. The objects are rebuilt for
// every test row, but the temporary folder lives as long as the test object.
class TestVoiceRecorder : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    std::unique_ptr<WindowManager> windows;
    WindowContext *main = nullptr;
    // Borrowed pointers: the recorder owns both fakes, so these are valid from init() until
    // cleanup() resets the recorder.
    FakePcmSource *source = nullptr;
    FakeClock *clock = nullptr;
    std::unique_ptr<VoiceRecorder> recorder;
    std::unique_ptr<VoiceRecorderHandler> handler;

    QString outFolder() const { return dir.filePath(QStringLiteral("voice_out")); }

    MethodResult call(const QString &method, const QVariant &args = {})
    {
        return QCoro::waitFor(main->engine()->invokeMethod(VoiceRecorderHandler::channelName(), method, args));
    }

    // Starts, delivers `heldMs` of tone over `heldMs` of the clock, stops.
    MethodResult record(qint64 heldMs, qsizetype samples = -1)
    {
        // A refused start is returned as it is, so the caller sees the voice_start error and not
        // one from stop.
        const MethodResult started = call(QStringLiteral("start"));
        if (!started.isSuccess())
            return started;
        // 8 kHz is 8 samples per millisecond, so 1500 ms gives 12000 samples. The default is -1
        // because 0 is a real case: time passes but no audio arrives.
        source->feed(tone(samples < 0 ? heldMs * 8 : samples));
        clock->now += heldMs;
        return call(QStringLiteral("stop"));
    }

    QStringList outputFiles() const { return QDir(outFolder()).entryList(QDir::Files); }

private slots:
    void init()
    {
        QVERIFY(dir.isValid());
        // The temporary folder is shared by all rows, so output of an earlier row would otherwise
        // spoil the checks on outputFiles().
        QDir(outFolder()).removeRecursively();
        windows = std::make_unique<WindowManager>();
        main = windows->createMainWindow();
        auto fakeSource = std::make_unique<FakePcmSource>();
        auto fakeClock = std::make_unique<FakeClock>();
        // The raw pointers have to be taken before the moves below, which leave both unique_ptrs
        // empty.
        source = fakeSource.get();
        clock = fakeClock.get();
        recorder = std::make_unique<VoiceRecorder>(std::move(fakeSource), std::move(fakeClock), outFolder());
        handler = std::make_unique<VoiceRecorderHandler>(*main, *recorder);
    }

    void cleanup()
    {
        // Reverse order of creation: the handler was built on references to the recorder and the
        // main window, so it goes first and the windows go last.
        handler.reset();
        recorder.reset();
        windows.reset();
    }

    // 3.01 s: 150 frames, 80 samples dropped; the named file and its WAV.
    void encodeAndDecodeTone()
    {
        const QByteArray pcm = tone(24080);
        const VoiceAmr::Saved saved = VoiceAmr::encodeToFolder(pcm, outFolder());
        QVERIFY(!saved.error);
        QCOMPARE(saved.frames, 150);
        const QByteArray amr = readAll(saved.path);
        // 6 header bytes and 150 frames of 32 bytes: 6 + 4800 = 4806.
        QCOMPARE(amr.size(), 4806);
        QVERIFY(amr.startsWith("#!AMR\n"));
        const QString md5 = QString::fromLatin1(QCryptographicHash::hash(amr, QCryptographicHash::Md5).toHex());
        // The name joins the encoded duration, 150 * 20 = 3000 ms, and the MD5 of the whole file
        // with its header. The 10 ms that did not fill a frame are not counted.
        QCOMPARE(saved.fileName, QStringLiteral("3000_") + md5 + QStringLiteral(".amr"));
        QCOMPARE(saved.path, QDir(outFolder()).absoluteFilePath(saved.fileName));
        // Starts behind the 6-byte header and steps from one frame's first byte to the next; the
        // frame type is read from that byte.
        for (qsizetype p = 6; p < amr.size(); p += 32)
            QCOMPARE(VoiceAmr::frameType(uchar(amr[p])), 7); // every frame 12.2 kbit/s

        const VoiceAmr::Decoded decoded = VoiceAmr::decodeToWav(saved.path);
        QVERIFY(!decoded.error);
        QCOMPARE(decoded.wavPath, saved.path + QStringLiteral(".wav"));
        const QByteArray wav = readAll(decoded.wavPath);
        // Each frame decodes to 160 samples of 2 bytes, so 150 * 320 = 48000 bytes follow the
        // 44-byte header.
        QCOMPARE(wav.size(), 44 + 48000);
        QCOMPARE(wav.mid(0, 4), QByteArray("RIFF"));
        // The RIFF size leaves out its own first 8 bytes, so the 44-byte header contributes 36.
        QCOMPARE(le32(wav, 4), 48000u + 36u);
        QCOMPARE(wav.mid(8, 8), QByteArray("WAVEfmt "));
        QCOMPARE(le32(wav, 16), 16u);
        // From here on the format fields: PCM, one channel, 8000 Hz, 8000 * 2 = 16000 bytes a
        // second, 2 bytes per sample frame, 16 bits.
        QCOMPARE(le16(wav, 20), 1);
        QCOMPARE(le16(wav, 22), 1);
        QCOMPARE(le32(wav, 24), 8000u);
        QCOMPARE(le32(wav, 28), 16000u);
        QCOMPARE(le16(wav, 32), 2);
        QCOMPARE(le16(wav, 34), 16);
        QCOMPARE(wav.mid(36, 4), QByteArray("data"));
        QCOMPARE(le32(wav, 40), 48000u);
        // The tone survives the round trip (not silence, not clipped noise).
        double energy = 0;
        // Leaves out the first 3200 bytes, which are 1600 samples or 0.2 s, so the start of the
        // decoding does not count in the mean.
        for (int i = 44 + 3200; i < wav.size(); i += 2)
            energy += std::abs(qFromLittleEndian<qint16>(wav.constData() + i));
        // The mean magnitude of a sine is 2/pi of its peak: about 5093 for 8000, well inside the
        // range checked next.
        const double mean = energy / ((wav.size() - 44 - 3200) / 2);
        QVERIFY2(mean > 2000 && mean < 8000, qPrintable(QString::number(mean)));
    }

    void decodeFrames_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("frames"); // 20 ms frames in the decoding
        const VoiceAmr::Encoded ten = VoiceAmr::encode(tone(1600));
        QCOMPARE(ten.frames, 10);
        const QByteArray body = ten.file.mid(6);
        const QByteArray head = ten.file.left(6);
        // A frame's first byte holds the type in bits 3 to 6 and the quality flag in bit 2. Type
        // 15 has no payload, so this single byte is a whole frame.
        const char noData = char(15 << 3 | 4);
        QTest::newRow("plain") << ten.file << 10;
        // The extra byte still stands for 20 ms, so 10 frames become 11. A decoder that skipped it
        // would shorten the recording.
        QTest::newRow("NO_DATA in the middle") << head + body.left(5 * 32) + noData + body.mid(5 * 32) << 11;
        QTest::newRow("NO_DATA frames at both ends") << head + noData + body + noData << 12;
        // Decoding stops at the unusable type and keeps the 3 frames before it; the 7 good frames
        // behind it are not reached.
        QTest::newRow("type 9 ends decoding") << head + body.left(3 * 32) + char(9 << 3) + body.mid(3 * 32) << 3;
        // One missing byte costs the whole last frame, and the 9 complete ones are kept.
        QTest::newRow("last frame cut short") << ten.file.left(ten.file.size() - 1) << 9;
        QTest::newRow("no header") << body << 0;
        QTest::newRow("header only") << head << 0;
        QTest::newRow("SID frame decodes") << head + char(8 << 3 | 4) + QByteArray(5, '\0') << 1;
        // One byte per 20 ms would grow 320 times: decoding stops at 60 s.
        QTest::newRow("100 s of NO_DATA") << head + QByteArray(5000, noData) << VoiceAmr::kMaxSamples / 160;
    }

    void decodeFrames()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, frames);
        QCOMPARE(VoiceAmr::decode(file).size(), qsizetype(frames) * 320);
    }

    void cafRule_data()
    {
        QTest::addColumn<QByteArray>("file");
        // Position of the first audio byte, or 0 when the file does not follow the rule. 0 cannot
        // be a real position, as the header comes first.
        QTest::addColumn<int>("offset");
        const QByteArray desc = chunk("desc", 32, QByteArray(32, 'd'));
        const QByteArray free = chunk("free", 4, QByteArray(4, 'f'));
        const QByteArray head = QByteArray("caff") + QByteArray("\x00\x01\x00\x00", 4);
        // The data chunk begins with a 4-byte edit count, which is part of its declared size: 4 +
        // 6 = 10.
        const QByteArray data = chunk("data", 4 + 6, QByteArray(4, 'e') + QByteArray(6, 's'));
        // File header 8, desc 12 + 32, free 12 + 4, data header 12, edit count 4: the samples
        // start at 84.
        const int found = 8 + 44 + 16 + 12 + 4;
        QTest::newRow("desc free data") << head + desc + free + data << found;
        QTest::newRow("data size -1 (still recording)") << head + desc + free + chunk("data", -1, QByteArray(10, 's')) << 0;
        QTest::newRow("data size 0") << head + desc + free + chunk("data", 0, QByteArray(10, 's')) << 0;
        // This file ends at byte 80, yet the answer is 84. The offset can lie beyond the data, so
        // a caller has to compare it with the file size before reading.
        QTest::newRow("edit count past the end") << head + desc + free + QByteArray("data") + be64(4) << found;
        QTest::newRow("no free chunk") << head + desc + data << 0;
        // The same chunks in another order are refused: the rule expects desc, free and data in
        // just this sequence.
        QTest::newRow("other order") << head + free + desc + data << 0;
        QTest::newRow("desc size beyond the file") << head + chunk("desc", 1000, QByteArray(32, 'd')) + free + data << 0;
        // Adding this size to a position would overflow a signed 64-bit number, so it has to be
        // rejected before the sum is formed.
        QTest::newRow("desc size overflows") << head + chunk("desc", std::numeric_limits<qint64>::max(), {}) + free + data << 0;
        QTest::newRow("not caff") << QByteArray("RIFF") + QByteArray(60, '\0') << 0;
        QTest::newRow("shorter than a chunk header") << head + QByteArray("desc") << 0;
        QTest::newRow("11 bytes") << QByteArray("caff1234567") << 0;
    }

    void cafRule()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, offset);
        QCOMPARE(VoiceAmr::cafSampleOffset(file), qsizetype(offset));
    }

    void stopAfterHolding_data()
    {
        QTest::addColumn<qint64>("heldMs");
        QTest::addColumn<qint64>("samples");
        QTest::addColumn<QString>("error");    // empty: accepted
        QTest::addColumn<qint64>("durationMs");
        QTest::newRow("0.8 s refused") << qint64(800) << qint64(6400) << "录音时间太短" << qint64(0);
        // A full second of audio is there, but the clock says 999 ms. The minimum is judged by the
        // time held and not by the samples.
        QTest::newRow("0.999 s refused") << qint64(999) << qint64(8000) << "录音时间太短" << qint64(0);
        QTest::newRow("1.0 s accepted") << qint64(1000) << qint64(8000) << "" << qint64(1000);
        QTest::newRow("3.01 s: 150 frames") << qint64(3010) << qint64(24080) << "" << qint64(3000);
        // 600000 samples arrive and 480000 are kept, which makes 3000 frames or 60000 ms.
        QTest::newRow("75 s held: 60 s kept") << qint64(75000) << qint64(75 * 8000) << "" << qint64(60000);
        QTest::newRow("held 2 s, nothing captured") << qint64(2000) << qint64(0) << "录音文件为空" << qint64(0);
        // 100 samples are not empty but fill no 160-sample frame, so the failure comes from the
        // encoder and not from the check for an empty recording.
        QTest::newRow("less than a frame") << qint64(2000) << qint64(100) << "AMR 编码失败" << qint64(0);
    }

    void stopAfterHolding()
    {
        QFETCH(qint64, heldMs);
        QFETCH(qint64, samples);
        QFETCH(QString, error);
        QFETCH(qint64, durationMs);
        const MethodResult r = record(heldMs, samples);
        // Holds for refused stops too: an error must not leave the recorder running.
        QVERIFY(!recorder->isRecording());
        if (!error.isEmpty()) {
            QCOMPARE(r.kind(), MethodResult::Kind::Error);
            QCOMPARE(r.errorCode(), QStringLiteral("voice_stop"));
            QCOMPARE(r.errorMessage(), error);
            QVERIFY(!r.errorDetails().isValid());
            QVERIFY(outputFiles().isEmpty());
            return;
        }
        QVERIFY2(r.isSuccess(), qPrintable(r.errorMessage()));
        const QVariantMap map = r.value().toMap();
        QCOMPARE(map.value("durationMs").toLongLong(), durationMs);
        const QString name = map.value("fileName").toString();
        QVERIFY(name.startsWith(QString::number(durationMs) + QLatin1Char('_')));
        QCOMPARE(map.value("path").toString(), QDir(outFolder()).absoluteFilePath(name));
        QCOMPARE(outputFiles(), QStringList{name});
        // One 32-byte frame per 20 ms: 1000 ms gives 6 + 50 * 32 = 1606 bytes.
        QCOMPARE(readAll(map.value("path").toString()).size(), 6 + durationMs / 20 * 32);
    }

    // At 60 s of audio the capture ends by itself; stop() still collects it.
    void limitStopsCapture()
    {
        QVERIFY(call("start").isSuccess());
        source->feed(tone(59 * 8000));
        QVERIFY(recorder->isRecording());
        QCOMPARE(call("isRecording").value(), QVariant(true));
        // Brings the total to 60 s. The fake calls the recorder synchronously, so the capture has
        // already ended when feed() returns.
        source->feed(tone(8000));
        QVERIFY(!recorder->isRecording());
        QVERIFY(!source->running());
        QCOMPARE(call("isRecording").value(), QVariant(false));
        QCOMPARE(call("level").value().toDouble(), 0.0);
        // The clock says 61 s, but the duration reported below comes from the audio kept.
        clock->now += 61000;
        QCOMPARE(call("stop").value().toMap().value("durationMs").toLongLong(), 60000);
    }

    void startWhileRecordingContinues()
    {
        QVERIFY(call("start").isSuccess());
        source->feed(tone(8000));
        clock->now += 1000;
        QVERIFY(call("start").isSuccess());
        // The second start reports success without opening the source again.
        QCOMPARE(source->starts, 1);
        source->feed(tone(8000));
        clock->now += 1000;
        // Both seconds are in the result; a restart would have dropped the first and given 1000.
        QCOMPARE(call("stop").value().toMap().value("durationMs").toLongLong(), 2000);
    }

    void startErrors_data()
    {
        QTest::addColumn<bool>("allow");
        QTest::addColumn<bool>("noDevice");
        QTest::addColumn<QString>("systemError");
        QTest::addColumn<QString>("message");
        QTest::newRow("permission refused") << false << false << "" << "麦克风权限未授予";
        QTest::newRow("no input device") << true << true << "" << "录音初始化失败";
        QTest::newRow("system error passed on") << true << false << "device busy" << "device busy";
    }

    void startErrors()
    {
        QFETCH(bool, allow);
        QFETCH(bool, noDevice);
        QFETCH(QString, systemError);
        QFETCH(QString, message);
        // Set after init() has built the recorder, which works because the source is asked at each
        // start.
        source->allow = allow;
        source->noDevice = noDevice;
        source->systemError = systemError;
        const MethodResult r = call("start");
        QCOMPARE(r.errorCode(), QStringLiteral("voice_start"));
        QCOMPARE(r.errorMessage(), message);
        QVERIFY(!recorder->isRecording());
        // Stop without a running recording: too short (no start counted).
        QCOMPARE(call("stop").errorMessage(), QStringLiteral("录音时间太短"));
    }

    // A later stop without a new start: too short within 1 s of the last start, else empty.
    void stopAgain()
    {
        QVERIFY(record(1500).isSuccess());
        // The clock has not moved since the first stop, so the last start is still 1500 ms back.
        // That passes the minimum, and the check for audio then fails.
        QCOMPARE(call("stop").errorMessage(), QStringLiteral("录音文件为空"));
        // The new start resets the reference time, even though the recording is cancelled: 0 ms
        // have passed at the stop below.
        QVERIFY(call("start").isSuccess());
        call("cancel");
        QCOMPARE(call("stop").errorMessage(), QStringLiteral("录音时间太短"));
    }

    void levelAndCancel()
    {
        QCOMPARE(call("level").value().toDouble(), 0.0);
        QVERIFY(call("start").isSuccess());
        QCOMPARE(call("level").value().toDouble(), 0.0);
        // Half of full scale is -6.02 dB and a sine's RMS is 3.01 dB below its peak. The level
        // maps -50..0 dBFS to 0..1, so about 0.82 is expected.
        source->feed(tone(800, 16384)); // RMS -9.03 dBFS
        QVERIFY(qAbs(call("level").value().toDouble() - (50 - 9.03) / 50) < 0.01);
        source->feed(tone(800, 10)); // -73 dBFS: below the floor
        QCOMPARE(call("level").value().toDouble(), 0.0);
        // The sine's RMS is about -3 dBFS, which gives (50 - 3) / 50 = 0.94.
        source->feed(tone(800, 32767, 1000, 2)); // full scale square-ish: about 1
        QVERIFY(call("level").value().toDouble() > 0.9);
        QVERIFY(call("cancel").isSuccess());
        QVERIFY(!recorder->isRecording());
        QVERIFY(!source->running());
        QCOMPARE(call("level").value().toDouble(), 0.0);
        // Moves past the one-second minimum, so the stop below reports the audio that cancel()
        // threw away and not a short hold.
        clock->now += 5000;
        QCOMPARE(call("stop").errorMessage(), QStringLiteral("录音文件为空"));
        QVERIFY(outputFiles().isEmpty());
    }

    // A start and a cancel while a stop is still encoding leave the stopped recording alone.
    void startDuringEncoding()
    {
        QVERIFY(call("start").isSuccess());
        source->feed(tone(16000));
        clock->now += 2000;
        std::optional<VoiceRecorder::Recording> stopped;
        bool stopDone = false;
        // Called on the recorder itself, because call() would wait for the encoding to end. The
        // callback fills locals by reference, so the test must not return before stopDone is set.
        recorder->stop([&](std::optional<VoiceRecorder::Recording> r, std::optional<VoiceRecorder::Error>) {
            stopped = r;
            stopDone = true;
        });
        QCOMPARE(recorder->pendingJobs(), 1);
        bool started = false;
        // The callback of start() has run by the time it returns, which is why `started` is
        // checked without waiting.
        recorder->start([&](std::optional<VoiceRecorder::Error> e) { started = !e; });
        QVERIFY(started);
        source->feed(tone(800));
        recorder->cancel();
        QTRY_VERIFY(stopDone);
        QVERIFY(stopped);
        QCOMPARE(stopped->durationMs, 2000);
        QCOMPARE(outputFiles(), QStringList{stopped->fileName});
        // 16000 samples make 100 frames. The 800 samples fed to the second recording would have
        // added 5 more if the two shared a buffer.
        QCOMPARE(readAll(stopped->path).size(), 6 + 100 * 32);
    }

    void decodeChannel()
    {
        const VoiceAmr::Saved saved = VoiceAmr::encodeToFolder(tone(8000), outFolder());
        QVERIFY(!saved.error);
        const MethodResult first = call("decodeAmrToWav", saved.path);
        QVERIFY(first.isSuccess());
        QCOMPARE(first.value().toString(), saved.path + ".wav");
        QCOMPARE(readAll(saved.path + ".wav").size(), 44 + 50 * 320);

        // The second call answers with the WAV that is there, without decoding.
        QFile marker(saved.path + ".wav");
        QVERIFY(marker.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // 45 bytes is one more than a WAV header, the smallest size that counts as an existing
        // WAV. The filler shows whether the file was rewritten.
        marker.write(QByteArray(45, 'x'));
        marker.close();
        QCOMPARE(call("decodeAmrToWav", saved.path).value().toString(), saved.path + ".wav");
        QCOMPARE(readAll(saved.path + ".wav"), QByteArray(45, 'x'));
        // A bare header counts as no WAV.
        QVERIFY(marker.open(QIODevice::WriteOnly | QIODevice::Truncate));
        marker.write(QByteArray(44, 'x'));
        marker.close();
        QVERIFY(call("decodeAmrToWav", saved.path).isSuccess());
        QCOMPARE(readAll(saved.path + ".wav").size(), 44 + 50 * 320);
    }

    void decodeErrors_data()
    {
        QTest::addColumn<QVariant>("argument");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QByteArray>("contents"); // written to the path first when not null
        // The path has to be the bare argument; a map that holds it is refused like a missing one.
        QTest::newRow("map argument") << QVariant(QVariantMap{{"path", "/x.amr"}}) << "缺 path 参数" << QByteArray();
        QTest::newRow("no argument") << QVariant() << "缺 path 参数" << QByteArray();
        QTest::newRow("missing file") << QVariant(dir.filePath("missing.amr")) << "语音文件为空" << QByteArray();
        // QByteArray("") is empty but not null, so the file is created with no bytes. The row
        // above passes a null array and creates none, and both give the same message.
        QTest::newRow("empty file") << QVariant(dir.filePath("empty.amr")) << "语音文件为空" << QByteArray("");
        QTest::newRow("no AMR header") << QVariant(dir.filePath("bad.amr")) << "AMR 解码失败" << QByteArray("RIFF1234567890");
        QTest::newRow("wav folder is a file") << QVariant(dir.filePath("nodir/x.amr")) << "WAV 写入失败"
                                              << VoiceAmr::encode(tone(1600)).file;
    }

    void decodeErrors()
    {
        QFETCH(QVariant, argument);
        QFETCH(QString, message);
        QFETCH(QByteArray, contents);
        if (!contents.isNull()) {
            const QString path = argument.toString();
            QDir().mkpath(QFileInfo(path).absolutePath());
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(contents);
            f.close();
            // The row's AMR is valid, so decoding succeeds and the failure comes from writing: a
            // folder cannot be opened as a file.
            if (message == u"WAV 写入失败") // the WAV's place is taken by a folder
                QVERIFY(QDir().mkpath(path + ".wav"));
        }
        const MethodResult r = call("decodeAmrToWav", argument);
        QCOMPARE(r.errorCode(), QStringLiteral("voice_decode"));
        QCOMPARE(r.errorMessage(), message);
        QVERIFY(!r.errorDetails().isValid());
    }

    void unknownMethod()
    {
        QCOMPARE(call("pause").kind(), MethodResult::Kind::NotImplemented);
    }

    // A device's own format brought to 8 kHz mono 16-bit.
    void converter()
    {
        PcmConverter c(qv::media::PcmFormat{48000, 2, qv::media::PcmFormat::Sample::Float});
        QVERIFY(c.isValid());
        QByteArray in;
        for (int i = 0; i < 48000; ++i) {
            const float v = 0.5f * float(std::sin(2.0 * M_PI * 440.0 * i / 48000.0));
            // Both channels carry the same value, so mixing them to mono keeps the peak at 0.5.
            in.append(reinterpret_cast<const char *>(&v), 4);
            in.append(reinterpret_cast<const char *>(&v), 4);
        }
        // Uneven chunks, split inside a frame.
        QByteArray out = c.convert(in.left(1001));
        // A stereo float frame is 8 bytes, so the first 1001 bytes hold 125 frames and one stray
        // byte. The converter has to keep that byte for this call, or all later samples would be
        // misaligned.
        out += c.convert(in.mid(1001));
        // 48 kHz to 8 kHz is 6 to 1: 48000 frames become 8000 samples, with none lost at the seam
        // between the chunks.
        QCOMPARE(out.size(), 8000 * 2);
        qint16 peak = 0;
        for (int i = 0; i < 8000; ++i)
            peak = std::max(peak, qFromLittleEndian<qint16>(out.constData() + 2 * i));
        // A peak of 0.5 is 16384 in 16 bits; the lower bound leaves room for some loss in
        // resampling.
        QVERIFY2(peak > 15000 && peak <= 16384, qPrintable(QString::number(peak)));
    }
};

QV_TEST_MAIN(TestVoiceRecorder)

} // namespace tst_voice_recorder

#include "tst_voice_recorder.moc"
