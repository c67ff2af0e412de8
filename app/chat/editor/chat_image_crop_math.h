#pragma once

#include <QPointF>
#include <QRectF>

// What a press on the crop overlay grabs.
enum class ChatImageCropHandle {
    none,
    move,
    create,
    left,
    right,
    top,
    bottom,
    topLeft,
    topRight,
    bottomLeft,
    bottomRight,
};

// Geometry of the image editor's crop frame. Rectangles are in view
// coordinates; `img` is where the picture is drawn. A normalised frame holds
// fractions of `img` (left, top, right, bottom), so it survives resizes.
class ChatImageCropMath
{
public:
    static constexpr double kHandleTolerance = 22.0;
    static constexpr double kMinFrame = 56.0;
    static constexpr double kMinCreate = 8.0;

    static QRectF defaultFrame() { return QRectF(QPointF(0.08, 0.08), QPointF(0.92, 0.92)); }

    // Half-open containment: left <= x < right, top <= y < bottom.
    static bool contains(const QRectF &r, const QPointF &p);

    static QRectF fromNorm(const QRectF &n, const QRectF &img);
    static QRectF toNorm(const QRectF &r, const QRectF &img);
    static QRectF centeredSquare(const QRectF &r);
    static QRectF clampToImage(const QRectF &r, const QRectF &img, double minSide);
    static ChatImageCropHandle detectHandle(const QRectF &frame, const QPointF &p);
    static QRectF createFromPoints(const QPointF &a, const QPointF &b, const QRectF &img);
    static QRectF apply(const QRectF &start, const QPointF &delta, ChatImageCropHandle handle, const QRectF &img);

    // The largest rectangle of the picture's aspect ratio inside `area`, centred.
    static QRectF containRect(const QSizeF &picture, const QRectF &area);
    // A view point inside the picture rectangle in picture pixels; none outside.
    static bool viewToPicture(const QPointF &p, const QRectF &pictureRect, const QSizeF &pictureSize, QPointF *out);
    static QPointF pictureToView(const QPointF &p, const QRectF &pictureRect, const QSizeF &pictureSize);

    ChatImageCropMath() = delete;
};
