/*
 * Checks avatar cropping from the arithmetic up to the widgets. The math tests pin how an offset
 * and a zoom become a square in image pixels, and the rounded square is what a crop request
 * carries as x, y, width and height. The cut tests feed such requests to the cropping entry and
 * decode the JPEG that comes back. The widget tests drive the view and the dialog directly,
 * without showing a window, and use the same 1000 × 500 example, so their limits can be compared
 * with the math rows.
 */
#include "app/im/session/avatar_encode.h"
#include "app/social/profile/avatar_crop.h"
#include "app/social/profile/avatar_crop_dialog.h"
#include "app/social/profile/avatar_crop_math.h"
#include "app/ui/app_button.h"
#include "app/ui/theme_look.h"
#include "testutil/png_bytes.h"
#include "testutil/test_main.h"

#include <QCryptographicHash>
#include <QImage>
#include <QTest>

#include <cmath>

namespace tst_avatar_crop {

namespace M = AvatarCropMath;

namespace {

using qv::test::pngBytes;

} // namespace

// The editor's geometry (cover scale, clamps, the visible square and its
// rounding), the cut on the worker's entry, and the editor's states.
class TstAvatarCrop : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs each _data slot before its namesake, then calls the namesake once per row.
    void sourceRect_data();
    void sourceRect();
    void offsetAndScaleClamps();
    void cut_data();
    void cut();
    void fileNameIsUidAndMd5();
    void wheelZoomStaysInRangeAndReclamps();
    void undecodableBytesDisableDone();
    void frameShowsOverAnyPicture_data();
    void frameShowsOverAnyPicture();
};

// The visible square is 280 on screen, so its side in image pixels is 280 / (cover × zoom), and
// moving the picture by an offset moves the square the other way by offset / (cover × zoom). In
// the tall row cover is 280 / 300, the side 150, and the top 375 + 200 / 1.8667 = 482.14, sent as
// 482.
void TstAvatarCrop::sourceRect_data()
{
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<qreal>("zoom");
    QTest::addColumn<QPointF>("offset");
    QTest::addColumn<QRectF>("expected");
    QTest::addColumn<QRect>("sent");
    // 1000 × 500 covers at 0.56: 560 × 280 drawn.
    QTest::newRow("wide, zoom 1, centred") << 1000 << 500 << 1.0 << QPointF() << QRectF(250, 0, 500, 500)
                                           << QRect(250, 0, 500, 500);
    // Half-pixel corner: rounded half away from zero.
    QTest::newRow("wide, zoom 4, centred") << 1000 << 500 << 4.0 << QPointF() << QRectF(437.5, 187.5, 125, 125)
                                           << QRect(438, 188, 125, 125);
    // The offset of 500 is cut to 140, and 140 / 0.56 = 250 pixels takes the left edge from 250 to
    // exactly 0. The vertical 30 has no room at all, since the picture is drawn 280 high.
    QTest::newRow("wide, zoom 1, pushed past the left edge") << 1000 << 500 << 1.0 << QPointF(500, 30)
                                                             << QRectF(0, 0, 500, 500) << QRect(0, 0, 500, 500);
    QTest::newRow("square, zoom 1: whole") << 2000 << 2000 << 1.0 << QPointF() << QRectF(0, 0, 2000, 2000)
                                           << QRect(0, 0, 2000, 2000);
    QTest::newRow("tall, zoom 2, moved up") << 300 << 900 << 2.0 << QPointF(0, -200)
                                            << QRectF(75, 900.0 * 300 / 560, 150, 150) << QRect(75, 482, 150, 150);
}

void TstAvatarCrop::sourceRect()
{
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(qreal, zoom);
    QFETCH(QPointF, offset);
    QFETCH(QRectF, expected);
    QFETCH(QRect, sent);
    // The offset goes in unclamped; sourceRect itself has to limit it for the pushed row to pass.
    const QRectF r = M::sourceRect(offset, w, h, zoom);
    // Compared with a tolerance because scales such as 280 / 300 have no exact binary value.
    QVERIFY2(qAbs(r.x() - expected.x()) < 1e-9 && qAbs(r.y() - expected.y()) < 1e-9
                 && qAbs(r.width() - expected.width()) < 1e-9 && qAbs(r.height() - expected.height()) < 1e-9,
             qPrintable(QStringLiteral("got %1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height())));
    QCOMPARE(M::roundedRect(r), sent);
}

void TstAvatarCrop::offsetAndScaleClamps()
{
    QCOMPARE(M::coverScale(1000, 500), 0.56);
    // An image without width gets scale 1 instead of a division by zero.
    QCOMPARE(M::coverScale(0, 500), 1.0);
    // Horizontal ±140, vertical 0 at zoom 1.
    QCOMPARE(M::clampOffset(QPointF(400, 50), 1000, 500, 1), QPointF(140, 0));
    QCOMPARE(M::clampOffset(QPointF(-400, -50), 1000, 500, 1), QPointF(-140, 0));
    // The user's zoom is relative to the cover scale and runs from 1 to 4, so the picture cannot
    // shrink below the square.
    QCOMPARE(M::clampUserScale(0.2), 1.0);
    QCOMPARE(M::clampUserScale(9), 4.0);
    QCOMPARE(M::clampUserScale(2.5), 2.5);
}

void TstAvatarCrop::cut_data()
{
    QTest::addColumn<QVariantMap>("request");
    // A default QSize is invalid, which is how a row says that no JPEG is expected.
    QTest::addColumn<QSize>("size"); // empty: none
    const QByteArray big = pngBytes(Qt::darkCyan, QSize(2000, 2000));
    const QByteArray wide = pngBytes(Qt::darkCyan, QSize(1000, 500));
    QTest::newRow("2000 square resized to 640") << QVariantMap{{"raw", big}, {"x", 0}, {"y", 0}, {"width", 2000}, {"height", 2000}}
                                                << QSize(640, 640);
    // 640 is the largest side sent: a bigger square is scaled down to it, a smaller one is left at
    // its own size.
    QTest::newRow("exactly 640 kept") << QVariantMap{{"raw", big}, {"x", 10}, {"y", 10}, {"width", 640}, {"height", 640}}
                                      << QSize(640, 640);
    QTest::newRow("zoomed square not resized")
        << QVariantMap{{"raw", wide}, {"x", 438}, {"y", 188}, {"width", 125}, {"height", 125}} << QSize(125, 125);
    // Only 1000 − 900 = 100 columns remain right of x, and the cut stays square, so the height
    // shrinks to 100 as well.
    QTest::newRow("side limited by the image") << QVariantMap{{"raw", wide}, {"x", 900}, {"y", 0}, {"width", 500}, {"height", 500}}
                                               << QSize(100, 100);
    // x goes to 0 and y to the last row, 499, which leaves one row and so a side of 1.
    QTest::newRow("corner clamped into the image")
        << QVariantMap{{"raw", wide}, {"x", -50}, {"y", 9999}, {"width", 10}, {"height", 10}} << QSize(1, 1);
    QTest::newRow("no pixels") << QVariantMap{{"raw", wide}, {"x", 0}, {"y", 0}, {"width", 0}, {"height", 300}} << QSize();
    QTest::newRow("missing integers count as 0") << QVariantMap{{"raw", wide}} << QSize();
    QTest::newRow("undecodable") << QVariantMap{{"raw", QByteArray("not an image")}, {"width", 5}, {"height", 5}}
                                 << QSize();
    QTest::newRow("raw is not bytes") << QVariantMap{{"raw", QString("x")}, {"width", 5}, {"height", 5}} << QSize();
}

void TstAvatarCrop::cut()
{
    QFETCH(QVariantMap, request);
    QFETCH(QSize, size);
    const std::optional<QByteArray> jpeg = AvatarCrop::cropFromRequest(request);
    // Both directions are checked: a refused request must give nothing, and a good one must give a
    // JPEG.
    QCOMPARE(jpeg.has_value(), size.isValid());
    if (!jpeg)
        return;
    // FF D8 is the marker that opens a JPEG stream.
    QVERIFY(jpeg->startsWith("\xFF\xD8"));
    QCOMPARE(QImage::fromData(*jpeg, "JPEG").size(), size);
}

void TstAvatarCrop::fileNameIsUidAndMd5()
{
    // The space ends the hex escape; a "b" straight after D8 would be read as another hex digit.
    const QByteArray jpeg("\xFF\xD8 bytes");
    QCOMPARE(AvatarEncode::fileName(QStringLiteral("400123"), jpeg),
             QStringLiteral("400123_") + QCryptographicHash::hash(jpeg, QCryptographicHash::Md5).toHex() + ".jpg");
}

void TstAvatarCrop::wheelZoomStaysInRangeAndReclamps()
{
    // Only the size matters here, so the pixels are left unset.
    AvatarCropView view(QImage(1000, 500, QImage::Format_RGB32));
    for (int i = 0; i < 40; ++i)
        view.wheelZoom(-120); // zoom in
    // Forty steps are more than the range needs, so this shows the zoom stopping at its limit.
    QCOMPARE(view.userScale(), 4.0);
    view.startGesture();
    view.dragBy(QPointF(5000, 5000));
    // At zoom 4: drawn 2240 × 1120, so ±980 and ±420.
    QCOMPARE(view.offset(), QPointF(980, 420));
    for (int i = 0; i < 40; ++i)
        view.wheelZoom(120); // zoom out
    // No drag follows the zoom out, so the offset can only have come back from 980, 420 to 140, 0
    // through the wheel step itself. Without that the square would reach outside the picture.
    QCOMPARE(view.userScale(), 1.0);
    QCOMPARE(view.offset(), QPointF(140, 0));
}

void TstAvatarCrop::undecodableBytesDisableDone()
{
    AvatarCropDialog broken(QByteArray("garbage"));
    QVERIFY(broken.hasError());
    // There is no view at all for bytes that do not decode, so callers must test for null before
    // using it.
    QVERIFY(!broken.view());
    QVERIFY(!broken.doneButton()->isEnabled());
    QVERIFY(broken.cancelButton()->isEnabled());
    AvatarCropDialog fine(pngBytes(Qt::darkCyan, QSize(10, 20)));
    QVERIFY(!fine.hasError());
    QVERIFY(fine.doneButton()->isEnabled());
    QCOMPARE(fine.view()->imageWidth(), 10);
}

void TstAvatarCrop::frameShowsOverAnyPicture_data()
{
    QTest::addColumn<QColor>("picture");
    QTest::newRow("white") << QColor(Qt::white);
    QTest::newRow("black") << QColor(Qt::black);
    QTest::newRow("grey") << QColor(0x80, 0x80, 0x80);
}

// Some line near each edge of the square stands 3:1 against the picture.
void TstAvatarCrop::frameShowsOverAnyPicture()
{
    QFETCH(QColor, picture);
    QImage image(400, 400, QImage::Format_RGB32);
    image.fill(picture);
    AvatarCropView view(image);
    const QImage shot = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Relative luminance as WCAG defines it: each sRGB channel is made linear, then weighted.
    const auto luminance = [](QColor c) {
        const auto lin = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
    };
    const double base = luminance(picture);
    const int mid = shot.height() / 2;
    for (const bool left : {true, false}) {
        // 1 is the contrast of a colour with itself, the lowest ratio possible.
        double best = 1;
        // Looks at the eight outermost pixels on the middle row, inwards from either side. Mid
        // grey is the hard case: its luminance is about 0.216, so a line passes only above about
        // 0.748 or below about 0.039.
        for (int i = 0; i < 8; ++i) {
            const double l = luminance(shot.pixelColor(left ? i : shot.width() - 1 - i, mid));
            best = std::max(best, (std::max(l, base) + 0.05) / (std::min(l, base) + 0.05));
        }
        QVERIFY2(best >= 3, qPrintable(QStringLiteral("%1 edge: %2:1").arg(left ? "left" : "right").arg(best)));
    }
}

QV_TEST_MAIN(TstAvatarCrop)

} // namespace tst_avatar_crop

#include "tst_avatar_crop.moc"
