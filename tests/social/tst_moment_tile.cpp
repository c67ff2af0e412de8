/*
 * Checks the moments views through free and static functions, so no view object is built here.
 * Most checks come in pairs: a slot ending in _data fills a table, and Qt Test then runs the slot
 * of the same name once for each row. The language is set to English before the first check,
 * because time labels and notification texts are compared with literal English strings. The layout
 * check at the end compares two computed layouts of one post with each other.
 */
#include "app/core/l10n/app_strings.h"
#include "app/social/moments/moment_feed_view.h"
#include "app/social/moments/moment_tile_layout.h"
#include "app/social/moments/moment_time.h"
#include "app/social/moments/moments_page.h"
#include "app/social/moments/notifications_dialog.h"
#include "testutil/test_main.h"

#include <QTest>

namespace tst_moment_tile {

// The tile's geometry (single picture clamps, grids, video length), the
// relative time labels, the badge text and the scroll threshold.
class TstMomentTile : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void singlePicture_data();
    void singlePicture();
    void grids_data();
    void grids();
    void durations_data();
    void durations();
    void videoExtension();
    void timeLabels_data();
    void timeLabels();
    void badgeText_data();
    void badgeText();
    void scrollThreshold();
    void actionTexts();
    void ownPostHasMoreAndOwnCommentsDelete();
};

void TstMomentTile::initTestCase()
{
    AppStrings::setLanguage(QStringLiteral("en"));
}

void TstMomentTile::singlePicture_data()
{
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<bool>("video");
    QTest::addColumn<QSize>("expected");
    // The width stays 260 and the ratio sets the height: 3000 / 1000 is 3, clamped to 1.8, and 260
    // / 1.8 = 144.4 gives 144.
    QTest::newRow("wide clamps to 1.8") << 3000 << 1000 << false << QSize(260, 144);
    QTest::newRow("tall clamps to 0.6") << 1000 << 3000 << false << QSize(260, 433);
    QTest::newRow("no size is 4:3") << 0 << 0 << false << QSize(260, 195);
    QTest::newRow("square") << 500 << 500 << false << QSize(260, 260);
    // One missing side is enough for the fallback: the height of 720 is ignored and 260 * 9 / 16 =
    // 146.25 gives 146.
    QTest::newRow("video without size is 16:9") << 0 << 720 << true << QSize(260, 146);
    // 720 / 1280 = 0.5625 lies under the lower clamp of 0.6, so the height is 260 / 0.6 = 433 and
    // not 462.
    QTest::newRow("portrait video clamps") << 720 << 1280 << true << QSize(260, 433);
}

void TstMomentTile::singlePicture()
{
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(bool, video);
    QFETCH(QSize, expected);
    MomentMedia m;
    m.width = w;
    m.height = h;
    QCOMPARE(video ? MomentTileGeometry::videoSize(m) : MomentTileGeometry::singlePictureSize(m), expected);
}

void TstMomentTile::grids_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("maxWidth");
    QTest::addColumn<QSize>("size");
    // Cells are 110 wide with gaps of 4: 2 * 110 + 4 = 224.
    QTest::newRow("two") << 2 << INT_MAX << QSize(224, 110);
    QTest::newRow("three") << 3 << INT_MAX << QSize(338, 110);
    // Four pictures keep three columns and wrap into a second row: 3 * 110 + 2 * 4 = 338 wide, 2 *
    // 110 + 4 = 224 high.
    QTest::newRow("four") << 4 << INT_MAX << QSize(338, 224);
    QTest::newRow("nine") << 9 << INT_MAX << QSize(338, 338);
    QTest::newRow("nine, exactly room") << 9 << 338 << QSize(338, 338);
    // The column of a 390 px window: cells of 99 so the grid stays inside.
    QTest::newRow("nine in 306") << 9 << 306 << QSize(305, 305);
    // Two cells need only 224, so they keep their 110 at a width where three columns have to
    // shrink: (306 - 8) / 3 gives 99.
    QTest::newRow("two in 306") << 2 << 306 << QSize(224, 110);
}

void TstMomentTile::grids()
{
    QFETCH(int, count);
    QFETCH(int, maxWidth);
    QFETCH(QSize, size);
    QCOMPARE(MomentTileGeometry::gridSize(count, maxWidth), size);
    const QList<QRect> cells = MomentTileGeometry::gridCells(count, maxWidth);
    // Also guards last() below, since QCOMPARE leaves the slot on a mismatch.
    QCOMPARE(cells.size(), count);
    // QRect::bottomRight() lies one pixel inside the edge, hence the added point. Both sides have
    // the same x, so this compares the bottom of the last cell with the grid's height; the last
    // row may be only partly filled, as with four pictures, and then does not reach the grid's
    // right edge.
    QCOMPARE(cells.last().bottomRight() + QPoint(1, 1), QPoint(cells.last().right() + 1, size.height()));
}

void TstMomentTile::durations_data()
{
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("label");
    QTest::newRow("75400") << qint64(75400) << "1:15";
    // Parts of a second are cut off, not rounded: 59.999 s must not become 1:00.
    QTest::newRow("59999") << qint64(59999) << "0:59";
    QTest::newRow("600000") << qint64(600000) << "10:00";
}

void TstMomentTile::durations()
{
    QFETCH(qint64, ms);
    QFETCH(QString, label);
    QCOMPARE(formatMomentDuration(ms), label);
}

void TstMomentTile::videoExtension()
{
    MomentMedia m;
    m.mimeType = QStringLiteral("video/quicktime");
    QCOMPARE(MomentTileGeometry::videoExtension(m), QStringLiteral("mov"));
    m.mimeType = QStringLiteral("video/mp4");
    QCOMPARE(MomentTileGeometry::videoExtension(m), QStringLiteral("mp4"));
}

void TstMomentTile::timeLabels_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("label");
    // A fixed "now" keeps the labels independent of the clock and of the day the test runs.
    const QDateTime ten(QDate(2024, 6, 10), QTime(10, 0));
    QTest::newRow("30 s") << ten << "2024-06-10 09:59:30" << "Just now";
    // A time ahead of "now", as from clocks that disagree, must not give a negative age.
    QTest::newRow("future") << ten << "2024-06-10 11:00:00" << "Just now";
    QTest::newRow("59 min") << ten << "2024-06-10 09:01:00" << "59 min ago";
    QTest::newRow("9 h same day") << ten << "2024-06-10 01:00:00" << "9 h ago";
    // Only an hour and a half has passed, but the calendar day decides before the hours do, so
    // this is not "1 h ago".
    QTest::newRow("yesterday evening")
        << QDateTime(QDate(2024, 6, 10), QTime(1, 0)) << "2024-06-09 23:30:00" << "Yesterday 23:30";
    QTest::newRow("this year") << ten << "2024-03-02 07:05:00" << "03-02 07:05";
    QTest::newRow("earlier year") << ten << "2022-03-02 07:05:00" << "2022-03-02";
    QTest::newRow("unparsable") << ten << "soon" << "";
}

void TstMomentTile::timeLabels()
{
    QFETCH(QDateTime, now);
    QFETCH(QString, text);
    QFETCH(QString, label);
    QCOMPARE(formatMomentTime(text, now), label);
}

void TstMomentTile::badgeText_data()
{
    QTest::addColumn<qint64>("count");
    QTest::addColumn<QString>("text");
    QTest::newRow("none") << qint64(0) << "";
    QTest::newRow("seven") << qint64(7) << "7";
    // 99 is the last count shown as it is; from the next one on the text stays "99+".
    QTest::newRow("99") << qint64(99) << "99";
    QTest::newRow("100") << qint64(100) << "99+";
}

void TstMomentTile::badgeText()
{
    QFETCH(qint64, count);
    QFETCH(QString, text);
    QCOMPARE(MomentsPage::badgeText(count), text);
}

void TstMomentTile::scrollThreshold()
{
    // 399 pixels above the end loads the next page, 401 does not.
    QVERIFY(MomentFeedView::nearEnd(10000 - 399, 10000));
    QVERIFY(!MomentFeedView::nearEnd(10000 - 401, 10000));
}

void TstMomentTile::actionTexts()
{
    QCOMPARE(NotificationsDialog::actionText(1), QStringLiteral("liked your post"));
    QCOMPARE(NotificationsDialog::actionText(3), QStringLiteral("replied to your comment"));
    // This number gets the general wording, so the row still has a text.
    QCOMPARE(NotificationsDialog::actionText(5), QStringLiteral("New interaction"));
}

void TstMomentTile::ownPostHasMoreAndOwnCommentsDelete()
{
    MomentPost post;
    post.authorUid = QStringLiteral("u2");
    // One comment by the post's author and one by the viewer, to tell the two rights apart.
    post.comments = {MomentComment{QStringLiteral("c1"), QStringLiteral("u2"), QStringLiteral("Ann"), {}, {}, QStringLiteral("a")},
                     MomentComment{QStringLiteral("c2"), QStringLiteral("me"), QStringLiteral("Me"), {}, {}, QStringLiteral("b")}};
    const MomentTileLayout theirs = MomentTileLayout::compute(post, QStringLiteral("me"), 420, false);
    QVERIFY(theirs.more.isEmpty());
    QVERIFY(theirs.comments[0].remove.isEmpty()); // not even the author's right
    QVERIFY(!theirs.comments[1].remove.isEmpty());
    QVERIFY(theirs.input.isEmpty());
    post.authorUid = QStringLiteral("me");
    // Now the viewer is the author and the last argument, which opens the input, is true.
    const MomentTileLayout mine = MomentTileLayout::compute(post, QStringLiteral("me"), 420, true);
    QVERIFY(!mine.more.isEmpty());
    QVERIFY(!mine.input.isEmpty());
    // The open input adds a gap of 8 and its own 32; the "more" area must add no height, or the
    // difference would not be 40.
    QCOMPARE(mine.height, theirs.height + 8 + 32);
}

QV_TEST_MAIN(TstMomentTile)

} // namespace tst_moment_tile

#include "tst_moment_tile.moc"
