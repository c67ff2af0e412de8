#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QString>

// The image editor's pixel operations on decoded pictures. Pure functions of
// their input (they change only the image passed in), usable off the UI thread.
class ChatImagePixelOps
{
public:
    // Pen thickness in picture pixels: round(clamp(W / 180, 4, 14)).
    static int penThickness(int width);
    // Mosaic cell in picture pixels: round(clamp(W / 40, 8, 28)).
    static int mosaicCell(int width);
    // Half side of a mosaic square: round(1.2 × cell), halves away from zero.
    static int mosaicRadius(int cell);

    // Opaque, aliased straight segments of penThickness(W) between rounded
    // consecutive points. The colour's alpha is ignored.
    static void drawPen(QImage &image, const QList<QPointF> &points, const QColor &color);
    // One square per point, each filled with the mean of a cell-spaced sample
    // grid of the image as changed so far, clipped to the picture.
    static void applyMosaic(QImage &image, const QList<QPointF> &points);
    // The caption drawn centred as one paragraph: white, weight 600, size
    // clamp(0.055 × W, 18, 64) px, wrapped at 0.8 × W, over a soft shadow.
    static QImage stampCaption(const QImage &image, const QString &text);

    ChatImagePixelOps() = delete;
};
