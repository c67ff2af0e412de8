#pragma once

#include <QPointF>
#include <QSizeF>
#include <QTransform>

#include <optional>

// View geometry of the image viewer: fitting, centring and zooming. The
// transform holds a translation and a uniform scale; nothing here paints.
class ImageViewerMath
{
public:
    static constexpr double kMinScale = 0.2;
    static constexpr double kMaxScale = 8.0;
    static constexpr double kFitShare = 0.85;
    static constexpr double kZoomInStep = 1.25;
    static constexpr double kZoomOutStep = 0.8;
    static constexpr double kDoubleClickScale = 2.5;

    // The natural size with actualSize; otherwise scaled to fill at most 85 %
    // of the viewport in either direction, never enlarged.
    static QSizeF displayedSize(const QSizeF &natural, const QSizeF &viewport, bool actualSize);
    // A pure translation that centres the displayed size; identity while the
    // viewport is empty.
    static QTransform centred(const QSizeF &natural, const QSizeF &viewport, bool actualSize);
    // The largest axis scale.
    static double scaleOf(const QTransform &t);
    // Zoom by f about `focal`, the scale kept within 0.2..8; none when the
    // scale would not change.
    static std::optional<QTransform> zoom(const QTransform &t, double f, const QPointF &focal);
    // Above 1.05: the centred view; otherwise exactly 2.5× about the viewport centre.
    static QTransform doubleClick(const QTransform &t, const QSizeF &natural, const QSizeF &viewport, bool actualSize);
    // The wheel's zoom factor: e^(−0.002 × delta y).
    static double wheelFactor(double deltaY);

    ImageViewerMath() = delete;
};

// The page's load bookkeeping: every page change starts a new generation, and
// a load that finishes for an older one is dropped, so a picture never shows
// under another picture's counter.
class ImageViewerPaging
{
public:
    ImageViewerPaging(int count, int initialIndex);

    int index() const { return m_index; }
    int count() const { return m_count; }
    bool hasPrevious() const { return m_index > 0; }
    bool hasNext() const { return m_index + 1 < m_count; }
    quint64 generation() const { return m_generation; }

    // Moves by `step` when the target exists; true when the index changed.
    bool go(int step);
    // A new load of the current index; its generation.
    quint64 beginLoad() { return ++m_generation; }
    bool isCurrent(quint64 generation) const { return generation == m_generation; }

private:
    int m_count;
    int m_index;
    quint64 m_generation = 0;
};
