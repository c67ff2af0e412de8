/*
 * Checks the picture editor from the bottom up: crop-frame geometry on plain rectangles, pen and
 * mosaic drawing on in-memory images, then the edit state that ties these together. Small helpers
 * make flat-coloured pictures and PNG bytes to open an edit state with; its results come back as
 * encoded bytes and are decoded before pixels are compared. The geometry and pixel functions get
 * everything they need as arguments, while an edit state carries its tool, crop frame, points and
 * undo history from call to call, so the order of calls inside those tests matters.
 */
#include "app/chat/editor/chat_image_crop_math.h"
#include "app/chat/editor/chat_image_edit_state.h"
#include "app/chat/editor/chat_image_pixel_ops.h"
#include "app/media/chat_image_encode.h"
#include "testutil/test_main.h"

#include <QBuffer>
#include <QTest>

namespace tst_chat_image_edit {

using CM = ChatImageCropMath;
using H = ChatImageCropHandle;

namespace {

// Takes the four edges. The four-number QRectF constructor expects a width and height instead, so
// ltrb(100, 50, 500, 350) is 400 wide and 300 high.
QRectF ltrb(double l, double t, double r, double b)
{
    return QRectF(QPointF(l, t), QPointF(r, b));
}

// PNG is lossless, so an edit state opened with these bytes starts from the exact colours of the
// image.
QByteArray pngOf(const QImage &img)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return bytes;
}

QImage solid(int w, int h, QColor c)
{
    // Format_RGB32 carries no transparency, so pixel() reports opaque values that compare equal to
    // qRgb() results.
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

// Precondition: the bytes decode to a picture, because the optional result is dereferenced
// directly.
QSizeF sizeOf(const QByteArray &jpeg)
{
    return QSizeF(ChatImageEncode::decode(jpeg)->size());
}

} // namespace


// QtTest runs the private slots as tests. A slot ending in _data fills a table first, and the slot
// without that ending then runs once per row, reading the columns by name with QFETCH.
class TestChatImageEdit : public QObject
{
    Q_OBJECT
private slots:
    void normRoundTrip()
    {
        const QRectF img = ltrb(100, 50, 500, 350);
        const QRectF n = ltrb(0.1, 0.2, 0.6, 0.9);
        const QRectF view = CM::fromNorm(n, img);
        // The picture is 400 x 300 with its corner at (100, 50), so left is 100 + 0.1 * 400 = 140
        // and bottom is 50 + 0.9 * 300 = 320.
        QCOMPARE(view, ltrb(140, 110, 340, 320));
        const QRectF back = CM::toNorm(view, img);
        // Dividing back gives rounding noise in the last digits, hence the fuzzy comparison.
        QVERIFY(qFuzzyCompare(back.left(), 0.1) && qFuzzyCompare(back.bottom(), 0.9));
        // A picture of zero width cannot be divided by, so the default frame is the answer for it.
        QCOMPARE(CM::toNorm(view, ltrb(0, 0, 0, 10)), CM::defaultFrame());
        // The side is 84 % of the shorter side: 0.84 * 100 = 84, centred on (100, 50), which gives
        // 58..142 across and 8..92 down.
        QCOMPARE(CM::centeredSquare(ltrb(0, 0, 200, 100)), ltrb(58, 8, 142, 92));
    }

    void clampToImage_data()
    {
        QTest::addColumn<QRectF>("in");
        QTest::addColumn<double>("minSide");
        QTest::addColumn<QRectF>("out");
        const QRectF img = ltrb(0, 0, 400, 300);
        Q_UNUSED(img);
        QTest::newRow("inside") << ltrb(10, 10, 100, 100) << 56.0 << ltrb(10, 10, 100, 100);
        // Growing keeps the top left corner: 10 + 56 = 66 on both axes.
        QTest::newRow("too small grows") << ltrb(10, 10, 20, 20) << 56.0 << ltrb(10, 10, 66, 66);
        // A frame that fits keeps its 100 x 100 size and is shifted by 80 on both axes, rather
        // than being cut at the border.
        QTest::newRow("pushed back inside") << ltrb(380, 280, 480, 380) << 56.0 << ltrb(300, 200, 400, 300);
        QTest::newRow("larger than image") << ltrb(-50, -50, 900, 900) << 56.0 << ltrb(0, 0, 400, 300);
        // The minimum is itself capped at the picture's shorter side, 300 here, so the result is a
        // 300 x 300 square and not the full 400 width.
        QTest::newRow("min above image side") << ltrb(0, 0, 1, 1) << 1000.0 << ltrb(0, 0, 300, 300);
    }
    void clampToImage()
    {
        QFETCH(QRectF, in);
        QFETCH(double, minSide);
        QFETCH(QRectF, out);
        QCOMPARE(CM::clampToImage(in, ltrb(0, 0, 400, 300), minSide), out);
    }

    void detectHandle_data()
    {
        QTest::addColumn<QRectF>("frame");
        QTest::addColumn<QPointF>("p");
        QTest::addColumn<ChatImageCropHandle>("handle");
        // Handles reach 22 px from their edge, inclusive: x = 322 still takes the right edge at
        // 300, and y = 78 the top edge at 100.
        const QRectF f = ltrb(100, 100, 300, 250);
        QTest::newRow("top left") << f << QPointF(95, 110) << H::topLeft;
        QTest::newRow("top right") << f << QPointF(310, 90) << H::topRight;
        // 20 px right of the left edge and 10 px below the bottom one: within reach of both, so
        // the corner wins over either edge.
        QTest::newRow("bottom left") << f << QPointF(120, 260) << H::bottomLeft;
        QTest::newRow("bottom right") << f << QPointF(300, 250) << H::bottomRight;
        QTest::newRow("left") << f << QPointF(110, 175) << H::left;
        QTest::newRow("right") << f << QPointF(322, 175) << H::right;
        QTest::newRow("top") << f << QPointF(200, 78) << H::top;
        QTest::newRow("bottom") << f << QPointF(200, 270) << H::bottom;
        QTest::newRow("inside") << f << QPointF(200, 175) << H::move;
        QTest::newRow("outside") << f << QPointF(200, 300) << H::create;
        // x is only 20 px from the left edge, but y = 300 lies 50 px below the frame, so being
        // near the line of an edge is not enough.
        QTest::newRow("beside, out of reach") << f << QPointF(80, 300) << H::create;
        // On a frame narrower and lower than 44 px the left and top handles win.
        QTest::newRow("narrow frame") << ltrb(100, 100, 130, 130) << QPointF(115, 115) << H::topLeft;
        // y = 150 is 50 px from top and bottom, so no corner applies; x is 15 px from both sides
        // and left is preferred.
        QTest::newRow("narrow, middle row") << ltrb(100, 100, 130, 200) << QPointF(115, 150) << H::left;
    }
    void detectHandle()
    {
        QFETCH(QRectF, frame);
        QFETCH(QPointF, p);
        QFETCH(ChatImageCropHandle, handle);
        QCOMPARE(CM::detectHandle(frame, p), handle);
    }

    void applyDrag_data()
    {
        QTest::addColumn<ChatImageCropHandle>("handle");
        QTest::addColumn<QPointF>("delta");
        QTest::addColumn<QRectF>("out");
        // Start (100, 100, 300, 250) on the picture (0, 0, 400, 300).
        QTest::newRow("move") << H::move << QPointF(20, -10) << ltrb(120, 90, 320, 240);
        // The 200 x 150 frame keeps its size and stops against the bottom right corner of the
        // picture: 400 - 200 = 200, 300 - 150 = 150.
        QTest::newRow("move clamped") << H::move << QPointF(500, 500) << ltrb(200, 150, 400, 300);
        // An edge handle ignores the other axis: the 99 px of vertical movement has no effect.
        QTest::newRow("left edge") << H::left << QPointF(-30, 99) << ltrb(70, 100, 300, 250);
        QTest::newRow("bottom right") << H::bottomRight << QPointF(50, 20) << ltrb(100, 100, 350, 270);
        // Shrinking below 56 keeps the opposite edge: left handles move the left edge.
        QTest::newRow("left past right") << H::left << QPointF(250, 0) << ltrb(244, 100, 300, 250);
        QTest::newRow("right past left") << H::right << QPointF(-250, 0) << ltrb(100, 100, 156, 250);
        // The top edge would land on 300, past the bottom at 250, so it stops at 250 - 56 = 194.
        QTest::newRow("top past bottom") << H::topLeft << QPointF(0, 200) << ltrb(100, 194, 300, 250);
        QTest::newRow("create only clamps") << H::create << QPointF(99, 99) << ltrb(100, 100, 300, 250);
    }
    void applyDrag()
    {
        QFETCH(ChatImageCropHandle, handle);
        QFETCH(QPointF, delta);
        QFETCH(QRectF, out);
        QCOMPARE(CM::apply(ltrb(100, 100, 300, 250), delta, handle, ltrb(0, 0, 400, 300)), out);
    }

    void createFromPoints()
    {
        const QRectF img = ltrb(0, 0, 400, 300);
        // A press alone makes an 8 x 8 frame at the press point.
        QCOMPARE(CM::createFromPoints(QPointF(50, 60), QPointF(50, 60), img), ltrb(50, 60, 58, 68));
        // Points outside are clamped; the order of the points does not matter.
        QCOMPARE(CM::createFromPoints(QPointF(350, 250), QPointF(-20, 500), img), ltrb(0, 250, 350, 300));
    }

    void viewMapping()
    {
        const QRectF r = CM::containRect(QSizeF(400, 200), ltrb(0, 0, 1000, 1000));
        // The scale is the smaller of 1000 / 400 and 1000 / 200, that is 2.5; the 500 px high
        // result is centred, leaving 250 px above and below.
        QCOMPARE(r, ltrb(0, 250, 1000, 750));
        QPointF out;
        QVERIFY(CM::viewToPicture(QPointF(500, 500), r, QSizeF(400, 200), &out));
        // Undoes offset and scale: (500 - 0) / 2.5 = 200 and (500 - 250) / 2.5 = 100.
        QCOMPARE(out, QPointF(200, 100));
        QVERIFY(!CM::viewToPicture(QPointF(500, 750), r, QSizeF(400, 200), &out)); // bottom edge is outside
        QCOMPARE(CM::pictureToView(QPointF(200, 100), r, QSizeF(400, 200)), QPointF(500, 500));
    }

    // The rows fit a pen of width / 180, rounded and held to 4..14, and a mosaic cell of width /
    // 40 held to 8..28. The pair 809 and 810 pins the rounding step: 4.49 gives 4, 4.5 gives 5.
    void brushSizes_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("pen");
        QTest::addColumn<int>("cell");
        QTest::addColumn<int>("side");
        QTest::newRow("100") << 100 << 4 << 8 << 21;
        QTest::newRow("320") << 320 << 4 << 8 << 21;
        QTest::newRow("809") << 809 << 4 << 20 << 49;
        QTest::newRow("810") << 810 << 5 << 20 << 49;
        QTest::newRow("1120") << 1120 << 6 << 28 << 69;
        QTest::newRow("2160") << 2160 << 12 << 28 << 69;
        QTest::newRow("5000") << 5000 << 14 << 28 << 69;
    }
    void brushSizes()
    {
        QFETCH(int, width);
        QFETCH(int, pen);
        QFETCH(int, cell);
        QFETCH(int, side);
        QCOMPARE(ChatImagePixelOps::penThickness(width), pen);
        QCOMPARE(ChatImagePixelOps::mosaicCell(width), cell);
        // A radius counts pixels on either side of the centre pixel, so the square has an odd
        // side: radius 10 covers 21 pixels.
        QCOMPARE(2 * ChatImagePixelOps::mosaicRadius(cell) + 1, side);
    }

    void penIsOpaqueAndAliased()
    {
        QImage img = solid(100, 60, Qt::white);
        // The alpha of 40 is deliberate: the pen must drop it and paint the full colour. The
        // fractional ends would show up as blended pixels if smoothing were on.
        ChatImagePixelOps::drawPen(img, {QPointF(10.4, 30), QPointF(89.6, 30)}, QColor(255, 56, 46, 40));
        QSet<QRgb> colours;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                colours.insert(img.pixel(x, y));
        // Only the background and the opaque pen colour: no blended edge pixels.
        QCOMPARE(colours, (QSet<QRgb>{qRgb(255, 255, 255), qRgb(255, 56, 46)}));
        // 4 px thick across the middle.
        int thick = 0;
        for (int y = 0; y < img.height(); ++y)
            thick += img.pixel(50, y) == qRgb(255, 56, 46);
        QCOMPARE(thick, 4);
    }

    void mosaicSquare()
    {
        // Left half black, right half white: a square on the border averages the samples.
        QImage img = solid(100, 100, Qt::white);
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 50; ++x)
                img.setPixel(x, y, qRgb(0, 0, 0));
        // The picture is 100 px wide, which gives the smallest cell, 8.
        ChatImagePixelOps::applyMosaic(img, {QPointF(50, 50)});
        // cell 8, r 10: x 40..60 sampled at 40, 48, 56 (black, black, white), y likewise.
        const QRgb expected = qRgb(85, 85, 85);
        // Two black samples and one white per row: (0 + 0 + 255) / 3 = 85. Both opposite corners
        // are checked because they belong to the square, while columns 39 and 61 lie just outside
        // it.
        QCOMPARE(img.pixel(40, 40), expected);
        QCOMPARE(img.pixel(60, 60), expected);
        QCOMPARE(img.pixel(39, 50), qRgb(0, 0, 0));
        QCOMPARE(img.pixel(61, 50), qRgb(255, 255, 255));

        // At the edge the square is clipped to the picture.
        QImage edge = solid(30, 30, QColor(10, 20, 30));
        // The centre lies left of the picture, but the radius of 10 still reaches column 0. A flat
        // colour averages to itself, so the pixel keeps its value.
        ChatImagePixelOps::applyMosaic(edge, {QPointF(-5, 29.6)});
        QCOMPARE(edge.pixel(0, 29), qRgb(10, 20, 30));
    }

    void rotationMapping()
    {
        QImage img(3, 2, QImage::Format_RGB32);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                img.setPixel(x, y, qRgb(x * 50, y * 50, 7));
        // Width and height swap. In this 3 x 2 picture, pixel (2, 1) goes to (1, 3 - 1 - 2) = (1,
        // 0).
        const QImage out = ChatImageEncode::rotateCcw90(img);
        QCOMPARE(out.size(), QSize(2, 3));
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                QCOMPARE(out.pixel(y, 3 - 1 - x), img.pixel(x, y));
    }

    void openingAndUnreadable()
    {
        ChatImageEditState bad(QByteArray("not an image"));
        QCOMPARE(bad.error(), std::optional<QString>("edit.cannotRead"));
        // Unreadable input is handed back unchanged, and the failed rotation below leaves no undo
        // entry.
        QCOMPARE(bad.working(), QByteArray("not an image"));
        QVERIFY(!bad.imageSize());
        QVERIFY(!bad.rotate());
        QVERIFY(bad.undoStack().isEmpty());

        ChatImageEditState ok(pngOf(solid(300, 200, Qt::blue)));
        QVERIFY(!ok.error());
        QCOMPARE(*ok.imageSize(), QSizeF(300, 200));
        QVERIFY(ok.working().startsWith("\xFF\xD8")); // JPEG
        QCOMPARE(ok.tool(), ChatImageEditTool::brush);
    }

    void strokes()
    {
        ChatImageEditState s(pngOf(solid(300, 200, Qt::white)));
        // A click without movement changes nothing.
        s.addPoint(QPointF(10, 10));
        QVERIFY(!s.commitStroke());
        QVERIFY(s.points().isEmpty());
        QVERIFY(s.undoStack().isEmpty());

        s.addPoint(QPointF(10, 100));
        s.addPoint(QPointF(290, 100));
        QVERIFY(s.commitStroke());
        QCOMPARE(s.undoStack().size(), 1);
        const QImage drawn = *ChatImageEncode::decode(s.working());
        // JPEG is lossy, so the red of the stroke is checked with thresholds instead of an exact
        // colour.
        QVERIFY(qRed(drawn.pixel(150, 100)) > 200 && qGreen(drawn.pixel(150, 100)) < 100);
        QVERIFY(s.points().isEmpty());
    }

    void undoKeepsTwelve()
    {
        ChatImageEditState s(pngOf(solid(40, 30, Qt::white)));
        QList<QByteArray> states{s.working()};
        // Thirteen changes give fourteen states, states[0] to states[13]. Twelve undo steps lead
        // back from 13 to 1, as the entry for states[0] has been pushed out.
        for (int i = 0; i < 13; ++i) {
            QVERIFY(s.rotate());
            states << s.working();
        }
        QCOMPARE(s.undoStack().size(), 12);
        for (int i = 0; i < 12; ++i)
            QVERIFY(s.undo());
        QVERIFY(!s.undo());
        // Back to the state after the first change, not the picture as opened.
        QCOMPARE(s.working(), states[1]);
    }

    void undoRestoresSize()
    {
        ChatImageEditState s(pngOf(solid(300, 200, Qt::white)));
        s.setTool(ChatImageEditTool::crop);
        QVERIFY(s.rotate());
        QCOMPARE(*s.imageSize(), QSizeF(200, 300));
        // Replacing the picture clears the crop frame but not the chosen tool.
        QCOMPARE(s.tool(), ChatImageEditTool::crop);
        QVERIFY(!s.cropNorm()); // the replacement cleared the frame
        QVERIFY(s.undo());
        QCOMPARE(*s.imageSize(), QSizeF(300, 200));
    }

    void resetRules()
    {
        ChatImageEditState s(pngOf(solid(60, 40, Qt::white)));
        QVERIFY(!s.reset()); // unchanged, empty history
        QVERIFY(s.rotate());
        const QByteArray edited = s.working();
        QVERIFY(s.reset());
        QCOMPARE(s.working(), s.original());
        QCOMPARE(*s.imageSize(), QSizeF(60, 40));
        // A reset is a change like the others: it goes on the undo stack, so the edited picture
        // can be brought back.
        QVERIFY(s.undo());
        QCOMPARE(s.working(), edited);
    }

    void cropCommit()
    {
        ChatImageEditState s(pngOf(solid(400, 300, Qt::white)));
        s.setTool(ChatImageEditTool::crop);
        QCOMPARE(s.cropNorm(), std::optional<QRectF>(CM::defaultFrame()));
        // Under 8 picture pixels wide: not applied, the tool stays.
        s.setCropNorm(ltrb(0.1, 0.1, 0.115, 0.5));
        QVERIFY(!s.commitCrop());
        QCOMPARE(s.tool(), ChatImageEditTool::crop);
        QVERIFY(s.undoStack().isEmpty());

        s.squareCropBox();
        QVERIFY(s.commitCrop());
        QCOMPARE(*s.imageSize(), QSizeF(252, 252)); // 0.84 × 300
        QCOMPARE(s.tool(), ChatImageEditTool::none);
    }

    void sendCropsToDefaultBox()
    {
        ChatImageEditState s(pngOf(solid(500, 250, Qt::white)));
        s.setTool(ChatImageEditTool::crop);
        // The pending crop is applied for sending without a call to commitCrop(): 0.84 * 500 = 420
        // and 0.84 * 250 = 210.
        const auto out = s.sendBytes();
        QVERIFY(out);
        QCOMPARE(sizeOf(*out), QSizeF(420, 210)); // 8 % off every side
    }

    void caption()
    {
        // The background is dark, so a red value above 240 can come only from the caption.
        const QImage base = solid(400, 300, QColor(40, 40, 40));
        const QImage stamped = ChatImagePixelOps::stampCaption(base, "A long caption that has to wrap over more than one line");
        QCOMPARE(stamped.size(), base.size());
        // White text in the middle band, nothing near the corners.
        int white = 0;
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 400; ++x)
                white += qRed(stamped.pixel(x, y)) > 240;
        QVERIFY(white > 100);
        QCOMPARE(stamped.pixel(2, 2), base.pixel(2, 2));
        // Wrapped at 80 %: the outer tenth on each side stays untouched.
        for (int y = 0; y < 300; ++y) {
            // On a 400 px wide picture the outer tenths are columns 0..39 and 360..399; one column
            // inside each is sampled.
            QCOMPARE(qRed(stamped.pixel(20, y)) > 240, false);
            QCOMPARE(qRed(stamped.pixel(379, y)) > 240, false);
        }
    }
};

QV_TEST_MAIN(TestChatImageEdit)

} // namespace tst_chat_image_edit

#include "tst_chat_image_edit.moc"
