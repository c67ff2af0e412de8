/*
 * Computes where the crop frame lies while it is drawn, moved, resized or stored, and converts
 * points between the view and the picture. A press is classified by detectHandle();
 * createFromPoints() or apply() then turns the drag into a frame, and both finish in
 * clampToImage(), which keeps the result inside the image. toNorm() and fromNorm() carry a frame
 * across changes of the drawn size. The functions keep no state, so results depend on the
 * arguments alone.
 */
#include "app/chat/editor/chat_image_crop_math.h"

#include <algorithm>
#include <cmath>

namespace {

// Like std::clamp, but a lower bound above the upper one wins (never asserts).
double clampD(double v, double lo, double hi)
{
    // The outer max decides a conflict: v = 5, lo = 10, hi = 8 gives max(10, 5) = 10.
    return std::max(lo, std::min(v, hi));
}

// Takes four edges, whereas QRectF's own four-number constructor takes a position and a size.
QRectF ltrb(double l, double t, double r, double b)
{
    return QRectF(QPointF(l, t), QPointF(r, b));
}

} // namespace

// QRectF::contains() also accepts points on the right and bottom edges, so it can't replace this.
// A rectangle of zero width or height contains nothing here.
bool ChatImageCropMath::contains(const QRectF &r, const QPointF &p)
{
    return r.left() <= p.x() && p.x() < r.right() && r.top() <= p.y() && p.y() < r.bottom();
}

// Inverse of toNorm(). With the image at x = 100 and 500 wide, a frame from 0.08 to 0.92 starts at
// 100 + 40 = 140 and ends at 140 + 420 = 560.
QRectF ChatImageCropMath::fromNorm(const QRectF &n, const QRectF &img)
{
    const double left = img.left() + n.left() * img.width();
    const double top = img.top() + n.top() * img.height();
    return ltrb(left, top, left + n.width() * img.width(), top + n.height() * img.height());
}

// An image without area would mean dividing by zero, so the default frame is returned instead.
QRectF ChatImageCropMath::toNorm(const QRectF &r, const QRectF &img)
{
    if (img.width() <= 0 || img.height() <= 0)
        return defaultFrame();
    const double left = (r.left() - img.left()) / img.width();
    const double top = (r.top() - img.top()) / img.height();
    return ltrb(left, top, left + r.width() / img.width(), top + r.height() / img.height());
}

// The factor equals the default frame's extent, 0.92 - 0.08. For a 400 × 300 rectangle at the
// origin the side is 252, spanning 74 to 326 across and 24 to 276 down.
QRectF ChatImageCropMath::centeredSquare(const QRectF &r)
{
    const double side = 0.84 * std::min(r.width(), r.height());
    const QPointF c = r.center();
    return ltrb(c.x() - side / 2, c.y() - side / 2, c.x() + side / 2, c.y() + side / 2);
}

// The size is settled first because the limits for the position depend on it. A frame that sticks
// out is shifted back, not trimmed: 450 to 550 in an image from 0 to 500 becomes 400 to 500. The
// minimum shrinks with the image, so with minSide 56 and an image 40 wide the frame is exactly 40
// wide.
QRectF ChatImageCropMath::clampToImage(const QRectF &r, const QRectF &img, double minSide)
{
    const double m = std::min({minSide, img.width(), img.height()});
    const double w = clampD(r.width(), m, img.width());
    const double h = clampD(r.height(), m, img.height());
    const double left = clampD(r.left(), img.left(), img.right() - w);
    const double top = clampD(r.top(), img.top(), img.bottom() - h);
    return ltrb(left, top, left + w, top + h);
}

// Corners are tested before edges, since a point near a corner is near two edges as well, and
// edges before the inside, since the tolerance reaches both ways. A frame 56 wide keeps only a
// 12-unit strip between its side zones for moving. Where opposite zones overlap in a smaller
// frame, left and top win.
ChatImageCropHandle ChatImageCropMath::detectHandle(const QRectF &frame, const QPointF &p)
{
    const double t = kHandleTolerance;
    const double dL = std::abs(p.x() - frame.left());
    const double dR = std::abs(p.x() - frame.right());
    const double dT = std::abs(p.y() - frame.top());
    const double dB = std::abs(p.y() - frame.bottom());
    // Limits each edge to its own length plus the tolerance; otherwise a point far above the frame
    // but in line with its left side would grab that side.
    const bool inY = frame.top() - t <= p.y() && p.y() <= frame.bottom() + t;
    const bool inX = frame.left() - t <= p.x() && p.x() <= frame.right() + t;
    const bool nearL = dL <= t && inY;
    const bool nearR = dR <= t && inY;
    const bool nearT = dT <= t && inX;
    const bool nearB = dB <= t && inX;
    using H = ChatImageCropHandle;
    if (nearL && nearT)
        return H::topLeft;
    if (nearR && nearT)
        return H::topRight;
    if (nearL && nearB)
        return H::bottomLeft;
    if (nearR && nearB)
        return H::bottomRight;
    if (nearL)
        return H::left;
    if (nearR)
        return H::right;
    if (nearT)
        return H::top;
    if (nearB)
        return H::bottom;
    if (contains(frame, p))
        return H::move;
    return H::create;
}

// Sorting the coordinates lets the drag run in any direction. Two equal points, as from a click,
// still give a frame of kMinCreate per side if the image is that large.
QRectF ChatImageCropMath::createFromPoints(const QPointF &a, const QPointF &b, const QRectF &img)
{
    const QPointF ca(clampD(a.x(), img.left(), img.right()), clampD(a.y(), img.top(), img.bottom()));
    const QPointF cb(clampD(b.x(), img.left(), img.right()), clampD(b.y(), img.top(), img.bottom()));
    const QRectF spanned = ltrb(std::min(ca.x(), cb.x()), std::min(ca.y(), cb.y()), std::max(ca.x(), cb.x()),
                                std::max(ca.y(), cb.y()));
    return clampToImage(spanned, img, kMinCreate);
}

// The delta is added to `start`, so it has to be the whole movement since `start` was taken, not
// the step since the last event.
QRectF ChatImageCropMath::apply(const QRectF &start, const QPointF &delta, ChatImageCropHandle handle, const QRectF &img)
{
    using H = ChatImageCropHandle;
    if (handle == H::none || handle == H::create)
        return clampToImage(start, img, kMinFrame);
    if (handle == H::move)
        return clampToImage(start.translated(delta), img, kMinFrame);

    double l = start.left(), t = start.top(), r = start.right(), b = start.bottom();
    const bool leftEdge = handle == H::left || handle == H::topLeft || handle == H::bottomLeft;
    const bool rightEdge = handle == H::right || handle == H::topRight || handle == H::bottomRight;
    const bool topEdge = handle == H::top || handle == H::topLeft || handle == H::topRight;
    const bool bottomEdge = handle == H::bottom || handle == H::bottomLeft || handle == H::bottomRight;
    if (leftEdge)
        l += delta.x();
    if (rightEdge)
        r += delta.x();
    if (topEdge)
        t += delta.y();
    if (bottomEdge)
        b += delta.y();

    // A frame that became too small, or was turned inside out, is corrected at the dragged edge so
    // that the opposite one stays put. With left 100, right 300 and a drag of +180, left reaches
    // 280, only 20 away, and is set back to 300 - 56 = 244.
    const double m = std::min({kMinFrame, img.width(), img.height()});
    if (r - l < m) {
        if (leftEdge)
            l = r - m;
        else
            r = l + m;
    }
    if (b - t < m) {
        if (topEdge)
            t = b - m;
        else
            b = t + m;
    }
    return clampToImage(ltrb(l, t, r, b), img, m);
}

// The smaller scale makes both sides fit: 4000 × 3000 in 800 × 800 uses 0.2, giving 800 × 600 with
// 100 free above and below. Empty input gives a zero-sized rectangle, in which viewToPicture()
// finds no point.
QRectF ChatImageCropMath::containRect(const QSizeF &picture, const QRectF &area)
{
    if (picture.width() <= 0 || picture.height() <= 0 || area.width() <= 0 || area.height() <= 0)
        return QRectF(area.center(), QSizeF(0, 0));
    const double s = std::min(area.width() / picture.width(), area.height() / picture.height());
    const QSizeF size(picture.width() * s, picture.height() * s);
    return QRectF(QPointF(area.center().x() - size.width() / 2, area.center().y() - size.height() / 2), size);
}

// `*out` is written only on success. With the picture drawn from x = 100 and 400 wide, x = 300 in
// a picture of 2000 pixels becomes 1000.
bool ChatImageCropMath::viewToPicture(const QPointF &p, const QRectF &pictureRect, const QSizeF &pictureSize,
                                      QPointF *out)
{
    if (!contains(pictureRect, p) || pictureRect.width() <= 0 || pictureRect.height() <= 0)
        return false;
    *out = QPointF((p.x() - pictureRect.left()) / pictureRect.width() * pictureSize.width(),
                   (p.y() - pictureRect.top()) / pictureRect.height() * pictureSize.height());
    return true;
}

// Does not check that the point is inside; one beyond the picture maps beyond its rectangle by the
// same proportion.
QPointF ChatImageCropMath::pictureToView(const QPointF &p, const QRectF &pictureRect, const QSizeF &pictureSize)
{
    if (pictureSize.width() <= 0 || pictureSize.height() <= 0)
        return pictureRect.topLeft();
    return QPointF(pictureRect.left() + p.x() / pictureSize.width() * pictureRect.width(),
                   pictureRect.top() + p.y() / pictureSize.height() * pictureRect.height());
}
