/*
 * Exercises the media helpers with made-up data: ADPCM coding of 16-bit samples into 4-bit codes,
 * the slice checksum, the search for an IDR unit in an H.264 frame, and the bounded audio and
 * video queues. The ADPCM tests give encoder and decoder a state of their own and expect the two
 * to stay in step. The queue tests compare exact return codes, because those are what tells a
 * caller an empty, full, busy or too small case apart. The last test checks what a full video
 * queue does with the next frame.
 */
#include "lav_adpcm.h"
#include "lav_queues.h"
#include "lav_video_util.h"
#include "testutil/test_main.h"

#include <QTest>

#include <cmath>
#include <vector>

namespace tst_lav_media_util {

class TstLavMediaUtil : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void adpcmSilence();
    void adpcmSineRoundTrip();
    void adpcmNibbleOrder();
    void crc32();
    void idrScan_data();
    void idrScan();
    void audioRingCodes();
    void videoRingCodes();
    void videoOverflowPolicy();
};

void TstLavMediaUtil::adpcmSilence()
{
    // 480 samples of silence from a fresh state: 240 bytes that decode back to silence.
    std::vector<int16_t> pcm(480, 0), back(480, 1);
    // The 0xFF here and the 1 in back are filler: a coder or decoder that stops short leaves them
    // in place and fails the check for silence.
    std::vector<uint8_t> coded(240, 0xFF);
    adpcm_state enc, dec;
    adpcm_coder(pcm.data(), coded.data(), 480, &enc);
    adpcm_decoder(coded.data(), back.data(), 480, &dec);
    QVERIFY(std::all_of(back.begin(), back.end(), [](int16_t s) { return s == 0; }));
    QCOMPARE(enc.valprev, 0);
    QCOMPARE(dec.index, enc.index);
}

void TstLavMediaUtil::adpcmSineRoundTrip()
{
    // A 440 Hz sine at 8 kHz over ten 60 ms frames, the states carried from frame to frame.
    adpcm_state enc, dec;
    double errorSum = 0, signalSum = 0;
    for (int frame = 0; frame < 10; ++frame) {
        int16_t pcm[480], back[480];
        uint8_t coded[240];
        // The sample index runs on across frames. A frame holds 26.4 periods of the sine, so
        // restarting at 0 would put a jump into the wave at each frame border.
        for (int i = 0; i < 480; ++i)
            pcm[i] = int16_t(12000 * std::sin(2 * M_PI * 440 * (frame * 480 + i) / 8000.0));
        adpcm_coder(pcm, coded, 480, &enc);
        adpcm_decoder(coded, back, 480, &dec);
        // The encoder predicts from the value the decoder will rebuild. If the two states differed
        // after a frame, the error would carry on into the next ones.
        QCOMPARE(dec.valprev, enc.valprev);
        QCOMPARE(dec.index, enc.index);
        if (frame == 0)
            continue; // the step size is still adapting
        for (int i = 0; i < 480; ++i) {
            errorSum += double(pcm[i] - back[i]) * (pcm[i] - back[i]);
            signalSum += double(pcm[i]) * pcm[i];
        }
    }
    // 20 dB means that the signal's energy is 100 times that of the error, summed over frames 1 to
    // 9.
    const double snrDb = 10 * std::log10(signalSum / errorSum);
    QVERIFY2(snrDb > 20, qPrintable(QString::number(snrDb)));
}

void TstLavMediaUtil::adpcmNibbleOrder()
{
    // The earlier sample goes into the high nibble: a jump up then no change gives 0x7_.
    int16_t pcm[2] = {1000, 0};
    uint8_t out[1] = {0};
    adpcm_state st;
    adpcm_coder(pcm, out, 2, &st);
    // Those three bits add 7 + 3 + 1, so the prediction only climbs from 0 to 11. The second
    // sample, 0, then lies below it and gets the sign bit, 8.
    QCOMPARE(out[0] >> 4, 7); // step 7: difference 1000 sets 4, 2 and 1
    QVERIFY((out[0] & 0x08) != 0); // second sample: prediction overshot 0, so negative
}

void TstLavMediaUtil::crc32()
{
    // The standard check value of CRC-32 (zlib's crc32) for "123456789".
    const QByteArray check("123456789");
    QCOMPARE(video_slice_crc32(reinterpret_cast<const uint8_t *>(check.data()), size_t(check.size())), 0xCBF43926u);
    // With a length of 0 there is nothing to read, so a null pointer is accepted and the checksum
    // is 0.
    QCOMPARE(video_slice_crc32(nullptr, 0), 0u);
}

void TstLavMediaUtil::idrScan_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<int>("idr");
    // The unit type is the low five bits of the byte after a start code: 0x67 gives 7 (SPS), 0x68
    // gives 8 (PPS), 0x65 gives 5 (IDR) and 0x41 gives 1 (non-IDR slice).
    QTest::newRow("sps pps idr, 4-byte start codes") << QByteArray::fromHex("00000001674200000000000168ce00000001658880") << 1;
    // The first unit is a plain slice, so the scan must go on past it to find the IDR unit.
    QTest::newRow("idr after 3-byte start code") << QByteArray::fromHex("00000141e000000165aa") << 1;
    QTest::newRow("non-idr slice only") << QByteArray::fromHex("0000000141e0aa") << 0;
    // Without a start code the first byte itself is taken as the unit header: 0x65 counts as IDR,
    // 0x41 does not.
    QTest::newRow("short, first byte type 5") << QByteArray::fromHex("6588") << 1;
    QTest::newRow("short, other type") << QByteArray::fromHex("4188") << 0;
    QTest::newRow("no start code, first byte type 5") << QByteArray::fromHex("6588aabbccdd") << 1;
    QTest::newRow("empty") << QByteArray() << 0;
}

void TstLavMediaUtil::idrScan()
{
    QFETCH(QByteArray, frame);
    QFETCH(int, idr);
    QCOMPARE(h264_frame_contains_idr(reinterpret_cast<const uint8_t *>(frame.constData()), size_t(frame.size())), idr);
}

void TstLavMediaUtil::audioRingCodes()
{
    audio_queue q;
    uint8_t frame[240] = {1}, big[241] = {}, out[240];
    // The members are the buffer, its room and the length in use. A pop needs the room filled in
    // and sets the length itself.
    audio_queue_entry in {frame, 240, 240};
    audio_queue_entry pop {out, 240, 0};
    QCOMPARE(audio_queue_push(&q, &in), -1); // not set up
    QCOMPARE(audio_queue_pop(&q, &pop), -1);
    QCOMPARE(audio_queue_size(&q), -1);
    QCOMPARE(audio_queue_init(&q, 10, 240), 0);
    QCOMPARE(audio_queue_pop(&q, &pop), -3); // empty
    // A ring set up with N slots holds N - 1 entries: ten hold nine here, and three hold two in
    // videoRingCodes.
    for (int i = 0; i < 9; ++i) {
        // The same buffer serves all nine pushes. The pop below still yields 0 although frame[0]
        // is 8 by then, so push must copy the bytes.
        frame[0] = uint8_t(i);
        QCOMPARE(audio_queue_push(&q, &in), 0);
    }
    QCOMPARE(audio_queue_push(&q, &in), -3); // the tenth push without a pop: full, nine held
    QCOMPARE(audio_queue_size(&q), 9);
    audio_queue_entry small {out, 100, 0};
    // A pop into too little room leaves the entry queued; the next pop gets that same first frame.
    QCOMPARE(audio_queue_pop(&q, &small), -5);
    QCOMPARE(audio_queue_pop(&q, &pop), 0);
    QCOMPARE(out[0], 0);
    QCOMPARE(pop.len, size_t(240));
    audio_queue_entry tooBig {big, 241, 241};
    QCOMPARE(audio_queue_push(&q, &tooBig), -5);
    // A busy lock: push gives -6 and pop -1, nobody waits.
    {
        std::lock_guard hold(q.mutex);
        QCOMPARE(audio_queue_push(&q, &in), -6);
        QCOMPARE(audio_queue_pop(&q, &pop), -1);
        QCOMPARE(audio_queue_size(&q), -6);
    }
    // Indices out of range.
    q.writeIndex = 12;
    // Index 12 is past the ten slots. The call reports -2 and sets that index back to 0, so one
    // bad value does not block the queue for good.
    QCOMPARE(audio_queue_push(&q, &in), -2);
    QCOMPARE(q.writeIndex, size_t(0));
    q.readIndex = 12;
    QCOMPARE(audio_queue_pop(&q, &pop), -2);
    QCOMPARE(q.readIndex, size_t(0));
    audio_queue_clear(&q);
    QCOMPARE(audio_queue_size(&q), 0);
}

void TstLavMediaUtil::videoRingCodes()
{
    video_queue q;
    std::vector<uint8_t> frame(5000, 3), out(100);
    video_queue_entry in;
    in.data = frame.data();
    in.capacity = in.len = frame.size();
    in.desc[0] = 640;
    QCOMPARE(video_queue_push(&q, &in), -1);
    QCOMPARE(video_queue_init(&q, 3, 1000), 0);
    QCOMPARE(video_queue_push(&q, &in), 0); // a slot smaller than the frame grows
    QCOMPARE(video_queue_push(&q, &in), 0);
    QCOMPARE(video_queue_push(&q, &in), -3);
    video_queue_entry pop;
    pop.data = out.data();
    pop.capacity = out.size();
    QCOMPARE(video_queue_pop(&q, &pop), -5);
    // The frame stays queued after -5, so the caller can grow its buffer to this length and pop
    // again.
    QCOMPARE(pop.len, size_t(5000)); // the needed length
    out.resize(5000);
    pop.data = out.data();
    pop.capacity = out.size();
    QCOMPARE(video_queue_pop(&q, &pop), 0);
    QCOMPARE(pop.desc[0], 640);
    QCOMPARE(out[4999], 3);
    // One of the two pushed frames is still waiting here; clear discards it, and the next pop
    // finds the queue empty.
    video_queue_clear(&q);
    QCOMPARE(video_queue_pop(&q, &pop), -3);
}

void TstLavMediaUtil::videoOverflowPolicy()
{
    // With nine frames waiting, a tenth non-IDR frame empties the ring and is dropped;
    // a tenth IDR frame empties the ring and is queued alone.
    const QByteArray idr = QByteArray::fromHex("0000000165aa");
    const QByteArray other = QByteArray::fromHex("0000000141aa");
    auto entry = [](const QByteArray &f) {
        video_queue_entry e;
        // The entry only borrows the array's bytes, so the array has to live until the push is
        // done. The cast is needed because the same struct also serves as a pop target.
        e.data = reinterpret_cast<uint8_t *>(const_cast<char *>(f.constData()));
        e.capacity = e.len = size_t(f.size());
        return e;
    };
    video_queue q;
    video_queue_init(&q, 10, 64);
    bool retried = false;
    for (int i = 0; i < 9; ++i) {
        auto e = entry(other);
        QCOMPARE(video_queue_push_or_flush(&q, &e, &retried), 0);
        QVERIFY(!retried);
    }
    auto e = entry(other);
    // This -3 does not mean that the ring is still full: it was emptied, and the new frame was not
    // queued.
    QCOMPARE(video_queue_push_or_flush(&q, &e, &retried), -3);
    QVERIFY(retried);
    QCOMPARE(video_queue_size(&q), 0);
    for (int i = 0; i < 9; ++i) {
        auto f = entry(other);
        video_queue_push_or_flush(&q, &f, &retried);
    }
    e = entry(idr);
    QCOMPARE(video_queue_push_or_flush(&q, &e, &retried), 0);
    QVERIFY(retried);
    QCOMPARE(video_queue_size(&q), 1);
    uint8_t out[64];
    video_queue_entry pop;
    pop.data = out;
    pop.capacity = sizeof out;
    QCOMPARE(video_queue_pop(&q, &pop), 0);
    // Comparing the bytes shows that the one frame left is the IDR frame and not an older one.
    QCOMPARE(QByteArray(reinterpret_cast<char *>(out), qsizetype(pop.len)), idr);
}

QV_TEST_GUILESS_MAIN(TstLavMediaUtil)

} // namespace tst_lav_media_util

#include "tst_lav_media_util.moc"
