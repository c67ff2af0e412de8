/*
 * Checks the arithmetic of an image viewer on bare sizes and transforms, without creating a
 * widget. The fitted size and the centring offset come first; zooming then multiplies that
 * transform, so a scale of 1 means the fitted view rather than the picture's natural pixels.
 * Zooming yields an optional transform that is empty when a limit leaves nothing to change. The
 * paging tests cover a clamped index and the load tokens that tell a late result from the current
 * one.
 */
#include "app/chat/viewers/image_viewer_math.h"
#include "testutil/test_main.h"

#include <QTest>

namespace tst_image_viewer_math {

using M = ImageViewerMath;

namespace {

QPointF mapped(const QTransform &t, const QPointF &p)
{
    return t.map(p);
}

// The compared points have gone through an inverse and back, which leaves rounding residue, so
// each axis gets an absolute tolerance instead of an exact comparison.
bool near(const QPointF &a, const QPointF &b)
{
    return std::abs(a.x() - b.x()) < 1e-9 && std::abs(a.y() - b.y()) < 1e-9;
}

} // namespace

class TestImageViewerMath : public QObject
{
    Q_OBJECT
private slots:
    // The offset is half the space left over on each axis: a 200 by 100 picture in 1000 by 800
    // starts at (800 / 2, 700 / 2) = (400, 350).
    void fit_data()
    {
        QTest::addColumn<QSizeF>("natural");
        QTest::addColumn<QSizeF>("viewport");
        QTest::addColumn<bool>("actual");
        QTest::addColumn<QSizeF>("shown");
        QTest::addColumn<QPointF>("offset");
        // Small pictures keep their natural size, centred.
        QTest::newRow("small") << QSizeF(200, 100) << QSizeF(1000, 800) << false << QSizeF(200, 100)
                               << QPointF(400, 350);
        // Large ones touch 85 % of the tighter direction.
        QTest::newRow("wide") << QSizeF(4000, 1000) << QSizeF(1000, 800) << false << QSizeF(850, 212.5)
                              << QPointF(75, 293.75);
        // Height is the tighter direction: 85 % of 800 is 680, a factor of 0.17, so the width
        // becomes 170 and the offsets (1000 - 170) / 2 = 415 and (800 - 680) / 2 = 60.
        QTest::newRow("tall") << QSizeF(1000, 4000) << QSizeF(1000, 800) << false << QSizeF(170, 680)
                              << QPointF(415, 60);
        // Actual size: natural, even beyond the viewport.
        QTest::newRow("actual") << QSizeF(4000, 1000) << QSizeF(1000, 800) << true << QSizeF(4000, 1000)
                                << QPointF(-1500, -100);
    }
    void fit()
    {
        QFETCH(QSizeF, natural);
        QFETCH(QSizeF, viewport);
        QFETCH(bool, actual);
        QFETCH(QSizeF, shown);
        QFETCH(QPointF, offset);
        QCOMPARE(M::displayedSize(natural, viewport, actual), shown);
        const QTransform t = M::centred(natural, viewport, actual);
        // The shrinking is already in displayedSize, so the transform only translates. Even the
        // 4000 pixel wide picture reports scale 1 here.
        QCOMPARE(M::scaleOf(t), 1.0);
        QCOMPARE(mapped(t, QPointF(0, 0)), offset);
    }

    void emptyViewportIsIdentity()
    {
        QVERIFY(M::centred(QSizeF(100, 100), QSizeF(0, 0), false).isIdentity());
    }

    void zoomLimits_data()
    {
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("factor");
        QTest::addColumn<double>("expected"); // 0: no change
        QTest::newRow("in") << 1.0 << M::kZoomInStep << 1.25;
        QTest::newRow("out") << 1.0 << M::kZoomOutStep << 0.8;
        // At a limit the result is empty rather than an unchanged transform, so a caller has to
        // test it before use.
        QTest::newRow("in at 8") << 8.0 << M::kZoomInStep << 0.0;
        QTest::newRow("out at 0.2") << 0.2 << M::kZoomOutStep << 0.0;
        // The step overshoots and is cut back: 7 * 1.25 = 8.75 becomes 8, and in the next row 0.22
        // * 0.8 = 0.176 becomes 0.2.
        QTest::newRow("in clamps to 8") << 7.0 << M::kZoomInStep << 8.0;
        QTest::newRow("out clamps to 0.2") << 0.22 << M::kZoomOutStep << 0.2;
    }
    void zoomLimits()
    {
        QFETCH(double, start);
        QFETCH(double, factor);
        QFETCH(double, expected);
        const QTransform t = QTransform::fromScale(start, start);
        const auto z = M::zoom(t, factor, QPointF(50, 50));
        if (expected == 0.0) {
            QVERIFY(!z);
        } else {
            QVERIFY(z);
            QVERIFY(qFuzzyCompare(M::scaleOf(*z), expected));
        }
    }

    void focalPointStaysPut()
    {
        const QTransform t = QTransform::fromTranslate(30, 40);
        const QPointF focal(321, 123);
        // The content point under the pointer is (321 - 30, 123 - 40) = (291, 83). Zooming about
        // the pointer must map it to the same place again.
        const QPointF content = t.inverted().map(focal);
        const auto z = M::zoom(t, M::wheelFactor(-100), focal);
        QVERIFY(z);
        QVERIFY(near(z->map(content), focal));
        // Scrolling up by 100 units zooms in by about 22 %.
        QVERIFY(std::abs(M::scaleOf(*z) - 1.2214) < 1e-3);
    }

    void doubleClick()
    {
        const QSizeF natural(400, 300), viewport(1000, 800);
        const QTransform fitted = M::centred(natural, viewport, false);
        const QTransform zoomed = M::doubleClick(fitted, natural, viewport, false);
        QCOMPARE(M::scaleOf(zoomed), 2.5);
        // About the viewport centre.
        const QPointF centre(500, 400);
        QVERIFY(near(zoomed.map(fitted.inverted().map(centre)), centre));
        // The second one resets to the fitted, centred view.
        QCOMPARE(M::doubleClick(zoomed, natural, viewport, false), fitted);
        // From a small zoom-out it also goes to exactly 2.5.
        const QTransform small = *M::zoom(fitted, 0.5, centre);
        // Halving scale 1 stays above the 0.2 limit, which is why the optional above can be
        // dereferenced unchecked.
        QVERIFY(qFuzzyCompare(M::scaleOf(M::doubleClick(small, natural, viewport, false)), 2.5));
    }

    void paging()
    {
        ImageViewerPaging one(1, 0);
        QVERIFY(!one.hasPrevious());
        QVERIFY(!one.hasNext());
        QVERIFY(!one.go(-1));
        QVERIFY(!one.go(1));

        ImageViewerPaging three(3, 7); // out of range: clamped
        QCOMPARE(three.index(), 2);
        QVERIFY(three.go(-1));
        QCOMPARE(three.index(), 1);
        QVERIFY(three.hasPrevious() && three.hasNext());
    }

    void lateLoadIsDropped()
    {
        // A load that finishes after the user paged on belongs to an older
        // generation and must not be shown under the new counter.
        ImageViewerPaging paging(3, 0);
        const quint64 first = paging.beginLoad();
        QVERIFY(paging.go(1));
        const quint64 second = paging.beginLoad();
        // The token from before the page change no longer matches once the second load has begun,
        // although neither load was ever reported as finished.
        QVERIFY(!paging.isCurrent(first));
        QVERIFY(paging.isCurrent(second));
    }
};

QV_TEST_GUILESS_MAIN(TestImageViewerMath)

} // namespace tst_image_viewer_math

#include "tst_image_viewer_math.moc"
