/*
 * Draws pen strokes, mosaic squares and captions into decoded pictures. Sizes follow from the
 * picture's width within fixed limits, so marks keep a similar weight on small and large pictures.
 * The pen and the mosaic change the caller's image and may first convert its format, while the
 * caption is composed on a new image from the picture, a blurred shadow and the text.
 */
#include "app/chat/editor/chat_image_pixel_ops.h"

#include <QFont>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace {

// A few box-blur passes over the alpha channel: close enough to a Gaussian of
// the given blur radius for a text shadow.
void blurAlpha(QImage &img, int radius)
{
    if (radius <= 0)
        return;
    const int w = img.width(), h = img.height();
    // Running sums: line[i] is the total of the first i alphas, so a window costs one subtraction
    // whatever the radius. Alphas 10, 20, 30 give 0, 10, 30, 60, and at x = 1 with radius 1 the
    // mean is (60 - 0) / 3 = 20. Since the sums are taken first, the row can be overwritten in
    // place.
    std::vector<int> line;
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < h; ++y) {
            auto *row = reinterpret_cast<QRgb *>(img.scanLine(y));
            line.assign(size_t(w) + 1, 0);
            for (int x = 0; x < w; ++x)
                line[size_t(x) + 1] = line[size_t(x)] + qAlpha(row[x]);
            for (int x = 0; x < w; ++x) {
                // The window is cut off at the border and divided by the pixels it really covers,
                // so the border does not fade.
                const int a = std::max(0, x - radius), b = std::min(w - 1, x + radius);
                const int v = (line[size_t(b) + 1] - line[size_t(a)]) / (b - a + 1);
                // Colour is replaced by black and only alpha survives, which suits a shadow but no
                // other picture.
                row[x] = qRgba(0, 0, 0, v);
            }
        }
        for (int x = 0; x < w; ++x) {
            line.assign(size_t(h) + 1, 0);
            for (int y = 0; y < h; ++y)
                line[size_t(y) + 1] = line[size_t(y)] + qAlpha(reinterpret_cast<QRgb *>(img.scanLine(y))[x]);
            for (int y = 0; y < h; ++y) {
                const int a = std::max(0, y - radius), b = std::min(h - 1, y + radius);
                const int v = (line[size_t(b) + 1] - line[size_t(a)]) / (b - a + 1);
                reinterpret_cast<QRgb *>(img.scanLine(y))[x] = qRgba(0, 0, 0, v);
            }
        }
    }
}

} // namespace

// A width of 1080 gives 6; 400 is raised to 4 and 4000 held at 14.
int ChatImagePixelOps::penThickness(int width)
{
    return int(std::lround(std::clamp(width / 180.0, 4.0, 14.0)));
}

int ChatImagePixelOps::mosaicCell(int width)
{
    return int(std::lround(std::clamp(width / 40.0, 8.0, 28.0)));
}

// For a width of 1080 the cell is 27 and this gives 32, so a full square is 2 × 32 + 1 = 65 pixels
// wide.
int ChatImagePixelOps::mosaicRadius(int cell)
{
    return int(std::lround(1.2 * cell));
}

void ChatImagePixelOps::drawPen(QImage &image, const QList<QPointF> &points, const QColor &color)
{
    if (image.isNull() || points.size() < 2)
        return;
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32)
        image = image.convertToFormat(QImage::Format_RGB32);
    const QColor opaque(color.red(), color.green(), color.blue());
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    // Segments are drawn one by one; the square caps extend each by half the thickness, which
    // covers the gap where two meet at an angle.
    p.setPen(QPen(opaque, penThickness(image.width()), Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    for (qsizetype i = 1; i < points.size(); ++i) {
        const QPoint a(int(std::lround(points[i - 1].x())), int(std::lround(points[i - 1].y())));
        const QPoint b(int(std::lround(points[i].x())), int(std::lround(points[i].y())));
        p.drawLine(a, b);
    }
}

void ChatImagePixelOps::applyMosaic(QImage &image, const QList<QPointF> &points)
{
    if (image.isNull() || points.isEmpty())
        return;
    // The loops below read rows as QRgb, which needs one of these 32-bit layouts.
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32)
        image = image.convertToFormat(QImage::Format_RGB32);
    const int W = image.width(), H = image.height();
    const int cell = mosaicCell(W);
    const int r = mosaicRadius(cell);
    for (const QPointF &pt : points) {
        const int cx = int(std::lround(pt.x())), cy = int(std::lround(pt.y()));
        // Both ends are clamped to valid pixels, so a point outside the picture affects a strip at
        // its edge and never indexes beyond a row.
        const int x0 = std::clamp(cx - r, 0, W - 1), x1 = std::clamp(cx + r, 0, W - 1);
        const int y0 = std::clamp(cy - r, 0, H - 1), y1 = std::clamp(cy + r, 0, H - 1);
        qint64 sr = 0, sg = 0, sb = 0, n = 0;
        // Stepping by the cell keeps sampling cheap: a full square with r = 32 and cell = 27 reads
        // offsets 0, 27 and 54 on each axis, nine pixels in all.
        for (int y = y0; y <= y1; y += cell) {
            const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            for (int x = x0; x <= x1; x += cell) {
                sr += qRed(row[x]);
                sg += qGreen(row[x]);
                sb += qBlue(row[x]);
                ++n;
            }
        }
        if (n == 0)
            continue;
        const QRgb fill = qRgb(int(sr / n), int(sg / n), int(sb / n));
        for (int y = y0; y <= y1; ++y) {
            auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
            // x1 is the last pixel to fill, while std::fill stops before its end, hence the + 1.
            std::fill(row + x0, row + x1 + 1, fill);
        }
    }
}

QImage ChatImagePixelOps::stampCaption(const QImage &image, const QString &text)
{
    if (image.isNull())
        return {};
    const int W = image.width(), H = image.height();
    QImage out(W, H, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);

    QFont font;
    // A picture 1000 wide gets 55 px; 200 is raised to 18 and 2000 held at 64.
    font.setPixelSize(int(std::lround(std::clamp(0.055 * W, 18.0, 64.0))));
    font.setWeight(QFont::DemiBold);
    QTextOption option;
    // A word longer than the line is broken inside instead of running past the width limit.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(Qt::LeftToRight);
    option.setAlignment(Qt::AlignHCenter);
    const double maxWidth = 0.8 * W;

    QTextLayout layout(text, font);
    layout.setTextOption(option);
    layout.beginLayout();
    double height = 0, textWidth = 0;
    // createLine() returns an invalid line once the text is used up. The width must be set before
    // the height is read, as it decides which text the line holds.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(maxWidth);
        line.setPosition(QPointF(0, height));
        height += line.height();
        textWidth = std::max(textWidth, line.naturalTextWidth());
    }
    layout.endLayout();
    // Lines are centred inside maxWidth; the block is centred on the picture.
    const QPointF origin((W - maxWidth) / 2, (H - height) / 2);
    Q_UNUSED(textWidth);

    // Not premultiplied, unlike `out`, so the alpha that blurAlpha() reads and writes is in plain
    // QRgb form.
    QImage shadow(W, H, QImage::Format_ARGB32);
    shadow.fill(Qt::transparent);
    {
        // The block ends this painter before blurAlpha() works on the same pixels directly.
        QPainter sp(&shadow);
        sp.setPen(QColor(0, 0, 0, 138));
        layout.draw(&sp, origin + QPointF(0, 1));
    }
    blurAlpha(shadow, 3);

    QPainter p(&out);
    // Order matters: the shadow darkens the picture, and the white text goes on last so the shadow
    // can't dim it.
    p.drawImage(0, 0, image);
    p.drawImage(0, 0, shadow);
    p.setPen(Qt::white);
    layout.draw(&p, origin);
    // Ended explicitly because the return value is formed before local objects are destroyed, and
    // the painter must have let go of the image by then.
    p.end();
    return out;
}
