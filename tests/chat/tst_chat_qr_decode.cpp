/*
 * Draws QR codes with libqrencode and QPainter, so the text of each is known beforehand, and
 * checks that the decoder gives that text back from an image, from encoded bytes and from a file.
 * Further slots cover the size of the reduced copy, input without a usable code, and which texts
 * count as web links. A slot whose name ends in _data fills a table, and Qt Test runs the slot of
 * the same name without that ending once per row.
 */
#include "app/chat/viewers/chat_qr_decode.h"
#include "testutil/test_main.h"

#include <QBuffer>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <qrencode.h>

namespace tst_chat_qr_decode {

namespace {

// A QR code of `text`, `module` pixels per module, with a 4-module quiet zone.
QImage qrImage(const QByteArray &text, int module, QColor dark = Qt::black, QColor light = Qt::white)
{
    // Version 0 lets the library pick the smallest symbol that holds the text, so the width is
    // known only after encoding.
    QRcode *code = QRcode_encodeString(text.constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1);
    Q_ASSERT(code);
    const int n = code->width;
    // With 4 modules added on both sides, a 21-module code at 6 pixels gives (21 + 8) * 6 = 174
    // pixels.
    const int side = (n + 8) * module;
    QImage img(side, side, QImage::Format_RGB32);
    img.fill(light);
    QPainter p(&img);
    // The lowest bit of a data byte tells dark from light; the other bits describe the symbol's
    // layout and have to be masked off.
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            if (code->data[y * n + x] & 1)
                p.fillRect((x + 4) * module, (y + 4) * module, module, module, dark);
    p.end();
    // The symbol was allocated by the library for the caller, so the library's own function has to
    // release it.
    QRcode_free(code);
    return img;
}

QByteArray png(const QImage &img)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return bytes;
}

} // namespace

class TestChatQrDecode : public QObject
{
    Q_OBJECT
private slots:
    void findsCodes_data()
    {
        QTest::addColumn<QImage>("image");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << qrImage("https://example.org/a?b=1", 6) << "https://example.org/a?b=1";
        // Light code on a dark ground: only the inverted try reads it.
        QTest::newRow("inverted") << qrImage("hello inverted", 6, Qt::white, QColor(20, 20, 30)) << "hello inverted";
        // Text with surrounding blanks comes back trimmed.
        QTest::newRow("trimmed") << qrImage("  padded text \n", 6) << "padded text";
        {
            // A 4000 x 3000 photo with a code too small to survive the 1200 px
            // scan: found by the full-size try.
            QImage big(4000, 3000, QImage::Format_RGB32);
            big.fill(QColor(200, 190, 170));
            QPainter p(&big);
            // The scan factor is 1200 / 4000 = 0.3, which shrinks a 2-pixel module to 0.6 pixel.
            p.drawImage(2500, 1800, qrImage("small in large", 2));
            p.end();
            QTest::newRow("small in large") << big << "small in large";
        }
        {
            // A large code in a large picture: found by the scaled scan.
            QImage big(3000, 2000, QImage::Format_RGB32);
            big.fill(Qt::white);
            QPainter p(&big);
            // Scaled by 1200 / 3000 = 0.4, the 30-pixel modules are still 12 pixels wide.
            p.drawImage(500, 300, qrImage("large code", 30));
            p.end();
            QTest::newRow("large code") << big << "large code";
        }
    }
    void findsCodes()
    {
        QFETCH(QImage, image);
        QFETCH(QString, expected);
        QCOMPARE(ChatQrDecode::decodeImage(image), std::optional<QString>(expected));
        QCOMPARE(ChatQrDecode::decodeBytes(png(image)), std::optional<QString>(expected));
    }

    void scanCopySizes_data()
    {
        QTest::addColumn<QSize>("in");
        QTest::addColumn<QSize>("out");
        QTest::newRow("small stays") << QSize(1200, 800) << QSize(1200, 800);
        QTest::newRow("4000x3000") << QSize(4000, 3000) << QSize(1200, 900);
        QTest::newRow("portrait") << QSize(1000, 3000) << QSize(400, 1200);
        // The factor 1200 / 5000 = 0.24 would leave 0.48 pixel of height, so the short side is
        // held at 1; a QImage with a zero side is null.
        QTest::newRow("thin strip") << QSize(5000, 2) << QSize(1200, 1);
    }
    void scanCopySizes()
    {
        QFETCH(QSize, in);
        QFETCH(QSize, out);
        QImage img(in, QImage::Format_RGB32);
        img.fill(Qt::white);
        QCOMPARE(ChatQrDecode::scanCopy(img).size(), out);
    }

    void nothingFound()
    {
        QImage blank(300, 200, QImage::Format_RGB32);
        blank.fill(Qt::gray);
        QCOMPARE(ChatQrDecode::decodeImage(blank), std::nullopt);
        // Undecodable bytes, no bytes and a missing file all end as nullopt, like a picture
        // without a code, not as an empty string.
        QCOMPARE(ChatQrDecode::decodeBytes(QByteArray("not a picture")), std::nullopt);
        QCOMPARE(ChatQrDecode::decodeBytes({}), std::nullopt);
        QCOMPARE(ChatQrDecode::decodeFile("/nonexistent/file.png"), std::nullopt);
        // A code of blanks only counts as no code.
        QCOMPARE(ChatQrDecode::decodeImage(qrImage("   ", 6)), std::nullopt);
    }

    void fileOffTheUiThread()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("code.png");
        QVERIFY(qrImage("from a file", 5).save(path));
        auto future = ChatQrDecode::decodeFileAsync(path);
        // This blocks the test's thread without running its event loop, so the decoding must
        // finish without needing that thread.
        future.waitForFinished();
        QCOMPARE(future.result(), std::optional<QString>("from a file"));
    }

    void linkRule_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("link");
        QTest::newRow("https") << "https://example.org/path?q=1" << true;
        QTest::newRow("http") << "http://example.org" << true;
        QTest::newRow("upper scheme") << "HTTPS://Example.org" << true;
        // A web scheme alone is not enough; the address must also name a host.
        QTest::newRow("no host") << "https://" << false;
        QTest::newRow("scheme only") << "https:" << false;
        QTest::newRow("ftp") << "ftp://example.org/file" << false;
        QTest::newRow("mailto") << "mailto:someone@example.org" << false;
        QTest::newRow("plain text") << "hello world" << false;
        QTest::newRow("no scheme") << "example.org/path" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
    }
    void linkRule()
    {
        QFETCH(QString, text);
        QFETCH(bool, link);
        QCOMPARE(ChatQrDecode::isWebLink(text), link);
    }
};

QV_TEST_MAIN(TestChatQrDecode)

} // namespace tst_chat_qr_decode

#include "tst_chat_qr_decode.moc"
