/*
 * Shows the media picked for a post: a three-column grid of square thumbnails, with an add tile as
 * its last cell when there is one, and a preview of one video. setImages takes the whole list of
 * paths, starts a background read for each path without a thumbnail entry, and fits the tiles to
 * the list. A tile holds only a position and a path, and asks the grid for the image each time it
 * paints, so a finished read needs only a repaint. Clicks are passed on as signals, and the grid
 * changes only when setImages is called again.
 */
#include "app/social/moments/compose_moment_widgets.h"

#include "app/core/l10n/app_strings.h"
#include "app/social/moments/moment_time.h"
#include "app/social/moments/moments_style.h"
#include "app/ui/app_icons.h"
#include "app/ui/theme_look.h"
#include "platform/sent_copies.h"

#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace {

constexpr int kComposeMomentWidgetsGap = MomentsStyle::Compose::kGridGap;

// Decodes close to the size needed, so that the shorter side becomes `side`: with 240, a 4000x3000
// picture is read as 320x240. The reader scales before it applies the stored rotation, which does
// no harm here because the target is a square.
QImage readScaled(QImageReader &reader, int side)
{
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // Some formats cannot tell their size before decoding; these are read at full size. An
    // unreadable file ends as a null image.
    if (size.isValid())
        reader.setScaledSize(size.scaled(side, side, Qt::KeepAspectRatioByExpanding));
    return reader.read();
}

// A picture the person picked, read as it stands.
QImage readScaled(const QString &path, int side)
{
    QImageReader reader(path);
    return readScaled(reader, side);
}

// A video's poster, a copy staged beside those of the files the person sends:
// read only while it is still the person's own.
QImage readStagedScaled(const QString &path, int side)
{
    // Declared before the reader, which uses the file without owning it, so the file must outlive
    // it.
    QFile file;
    if (!qv::openLocalFile(file, path))
        return {};
    QImageReader reader(&file);
    return readScaled(reader, side);
}

// Fills the rounded box with the middle of the image, cutting off what overhangs: a 320x240 image
// in a 120x120 box is drawn 160x120, losing 20 at the left and right. A null image, whether still
// loading or unreadable, gives a plain placeholder.
void drawCovered(QPainter &p, const QRectF &box, const QImage &image, qreal radius)
{
    QPainterPath clip;
    clip.addRoundedRect(box, radius, radius);
    if (image.isNull()) {
        p.fillPath(clip, ThemeLook::color(&AppTheme::placeholderBlue));
        return;
    }
    // The clip must not outlast this call, as the video preview goes on painting its marks with
    // the same painter.
    p.save();
    p.setClipPath(clip);
    const QSizeF scaled = QSizeF(image.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
    p.drawImage(QRectF(box.center().x() - scaled.width() / 2, box.center().y() - scaled.height() / 2, scaled.width(),
                       scaled.height()),
                image);
    p.restore();
}

} // namespace

namespace {

// The remove mark's place in a picture of side `cell`.
QRect tileRemoveRect(int cell)
{
    // The top right corner, in the tile's own coordinates. The tile and the grid's removeRect both
    // use this, so that they agree on the place.
    const int mark = MomentsStyle::Compose::kRemoveMark;
    return QRect(cell - MomentsStyle::Compose::kRemoveInset - mark, MomentsStyle::Compose::kRemoveInset, mark, mark);
}

} // namespace

// A chosen picture: painted from the grid's thumbnail, with its remove mark.
class ComposePhotoTile : public QWidget
{
public:
    ComposePhotoTile(ComposeImageGrid *grid, int index)
        : QWidget(grid)
        , m_grid(grid)
        , m_index(index)
        , m_remove(new AppTapArea(this))
    {
        setObjectName(QStringLiteral("compose-photo"));
        m_remove->setObjectName(QStringLiteral("compose-remove-photo"));
        m_remove->setAccessibleName(AppStrings::s(QStringLiteral("common.delete")));
        m_remove->setContent([this](QPainter &p) {
            // Shown over the picture under the mouse, or reached from the keyboard.
            if (!m_hovered && !m_remove->hasKeyboardFocus())
                return;
            const QRectF close = m_remove->rect();
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0, 0, 0, 150));
            p.drawEllipse(close);
            AppIcons::paintNamed(p, close.adjusted(4, 4, -4, -4), QStringLiteral("close"), Qt::white);
        });
        // The index is read at the click, not captured, because setPicture gives a kept tile a new
        // position.
        connect(m_remove, &QAbstractButton::clicked, grid, [this] { emit m_grid->removeClicked(m_index); });
    }

    void setPicture(int index, const QString &path)
    {
        m_index = index;
        m_path = path;
        setAccessibleName(QFileInfo(path).fileName());
        update();
    }

    void placeAt(const QRect &cell)
    {
        setGeometry(cell);
        m_remove->setGeometry(tileRemoveRect(cell.width()));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        drawCovered(p, rect(), m_grid->thumb(m_path), MomentsStyle::Compose::kTileRadius);
    }
    // Moving onto the remove mark, a child of the tile, does not count as leaving the tile, so the
    // mark stays shown under the mouse.
    void enterEvent(QEnterEvent *) override { setHovered(true); }
    void leaveEvent(QEvent *) override { setHovered(false); }

private:
    void setHovered(bool hovered)
    {
        m_hovered = hovered;
        m_remove->update();
    }

    ComposeImageGrid *m_grid;
    int m_index;
    QString m_path;
    AppTapArea *m_remove;
    bool m_hovered = false;
};

namespace {

// The add tile's box: its dashed edge half a pixel in, as the edge is drawn.
class ComposeAddTile : public AppTapArea
{
public:
    explicit ComposeAddTile(QWidget *parent) : AppTapArea(parent)
    {
        AppTapArea::Style style;
        style.fill = &AppTheme::momentActionBg;
        style.hoverFill = &AppTheme::listRowHover;
        style.radius = MomentsStyle::Compose::kTileRadius;
        setTapStyle(style);
        setObjectName(QStringLiteral("compose-add-photos"));
        setText(AppStrings::s(QStringLiteral("moments.addPhotos")));
    }

    QRectF boxRect() const override { return QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5); }

protected:
    void paintContent(QPainter &p) override
    {
        const QRectF tile = boxRect();
        QPainterPath path;
        path.addRoundedRect(tile, MomentsStyle::Compose::kTileRadius, MomentsStyle::Compose::kTileRadius);
        QPen dash(ThemeLook::color(&AppTheme::chatDivider), 1);
        dash.setDashPattern({4, 3});
        p.setPen(dash);
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
        const QFont font = MomentsStyle::Compose::kAddTileText.font();
        const int textHeight = QFontMetrics(font).height();
        const int icon = MomentsStyle::Compose::kAddTileIcon;
        // Icon, gap and text are centred as one block: heights of 24, 4 and 16 make 44, so the
        // icon starts 22 above the centre.
        const qreal top = tile.center().y() - (icon + MomentsStyle::Compose::kAddTileIconGap + textHeight) / 2.0;
        AppIcons::paintNamed(p, QRectF(tile.center().x() - icon / 2, top, icon, icon), QStringLiteral("add_photo_alternate"),
                             ThemeLook::color(&AppTheme::textSecondary));
        p.setFont(font);
        p.setPen(MomentsStyle::Compose::kAddTileText.ink());
        p.drawText(QRectF(tile.left(), top + icon + MomentsStyle::Compose::kAddTileIconGap, tile.width(), textHeight), Qt::AlignHCenter,
                   text());
    }
};

} // namespace

ComposeImageGrid::ComposeImageGrid(QWidget *parent) : QWidget(parent), m_add(new ComposeAddTile(this))
{
    setObjectName(QStringLiteral("compose-image-grid"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    connect(m_add, &QAbstractButton::clicked, this, &ComposeImageGrid::addClicked);
}

void ComposeImageGrid::setImages(const QStringList &paths)
{
    m_paths = paths;
    for (const QString &path : paths)
        if (!m_thumbs.contains(path))
            loadThumb(path);
    // The tiles are kept and shown again in order; a tile no longer needed
    // goes after its events (its remove mark may be the one clicked now).
    while (m_tiles.size() > m_paths.size()) {
        // It is always the last tile that goes, whichever picture was removed. When B leaves A, B,
        // C, the third tile is dropped and the second is given C below.
        ComposePhotoTile *tile = m_tiles.takeLast();
        tile->hide();
        tile->deleteLater();
    }
    while (m_tiles.size() < m_paths.size()) {
        auto *tile = new ComposePhotoTile(this, int(m_tiles.size()));
        m_tiles.append(tile);
        // A child added to a parent that is already visible stays hidden until it is shown.
        tile->show();
    }
    for (int i = 0; i < m_paths.size(); ++i)
        m_tiles[i]->setPicture(i, m_paths[i]);
    m_add->setVisible(showsAddTile());
    updateGeometry();
    setFixedHeight(heightForWidth(width()));
    // Needed even after the height is set: going from two cells to three keeps one row, so no
    // resize event comes to place the new tile.
    place();
}

void ComposeImageGrid::loadThumb(const QString &path)
{
    // The empty entry marks the read as begun, so a later setImages does not start it again, and
    // tiles paint the placeholder meanwhile.
    m_thumbs.insert(path, QImage());
    // As a child of the grid the watcher dies with it, so the handler cannot run on a destroyed
    // grid.
    auto *watcher = new QFutureWatcher<QImage>(this);
    connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher, path] {
        if (m_thumbs.contains(path))
            m_thumbs.insert(path, watcher->result());
        watcher->deleteLater();
        // All tiles are repainted, as the path may have moved to another tile during the read.
        for (ComposePhotoTile *tile : std::as_const(m_tiles))
            tile->update();
    });
    // Connected first, then started, so the end cannot be missed. The worker has its own copy of
    // the path and makes a QImage, which may be used outside the main thread.
    watcher->setFuture(QtConcurrent::run([path] { return readScaled(path, 240); }));
}

int ComposeImageGrid::cellSize() const
{
    // With a width of 360 and a gap of 6 a cell is (360 - 12) / 3 = 116. The lower bound keeps it
    // positive before the grid has a real width.
    return std::max(1, (width() - 2 * kComposeMomentWidgetsGap) / 3);
}

QList<QRect> ComposeImageGrid::cells() const
{
    QList<QRect> out;
    const int cell = cellSize();
    const int count = int(m_paths.size()) + (showsAddTile() ? 1 : 0);
    // Filled row by row: index 4 lands in column 1, row 1.
    for (int i = 0; i < count; ++i)
        out.append(QRect((i % 3) * (cell + kComposeMomentWidgetsGap), (i / 3) * (cell + kComposeMomentWidgetsGap), cell, cell));
    return out;
}

int ComposeImageGrid::heightForWidth(int width) const
{
    const int cell = std::max(1, (width - 2 * kComposeMomentWidgetsGap) / 3);
    const int count = int(m_paths.size()) + (showsAddTile() ? 1 : 0);
    // Rounds up: three cells need one row, four need two. At a width of 360 and a gap of 6, four
    // cells are 2 * 116 + 6 = 238 high.
    const int rows = (count + 2) / 3;
    return rows * cell + (rows - 1) * kComposeMomentWidgetsGap;
}

QSize ComposeImageGrid::sizeHint() const
{
    return {360, heightForWidth(360)};
}

void ComposeImageGrid::resizeEvent(QResizeEvent *)
{
    const int h = heightForWidth(width());
    // Setting the height resizes the grid again; the check ends this on the second pass, when the
    // height already fits.
    if (h != height())
        setFixedHeight(h);
    place();
}

void ComposeImageGrid::place()
{
    const QList<QRect> all = cells();
    for (int i = 0; i < m_tiles.size() && i < all.size(); ++i)
        m_tiles[i]->placeAt(all[i]);
    // cells() appends the add tile after the pictures, so the last cell is its own and the list is
    // not empty here.
    if (showsAddTile())
        m_add->setGeometry(all.last());
}

// In the grid's coordinates; an index without a picture, the add tile's included, gives an empty
// rectangle.
QRect ComposeImageGrid::removeRect(int index) const
{
    const QList<QRect> all = cells();
    if (index < 0 || index >= m_paths.size())
        return {};
    return tileRemoveRect(all[index].width()).translated(all[index].topLeft());
}

ComposeVideoPreview::ComposeVideoPreview(QWidget *parent) : AppTapArea(parent)
{
    setObjectName(QStringLiteral("compose-video-preview"));
    setFixedSize(MomentsStyle::Compose::kVideoPreview, MomentsStyle::Compose::kVideoPreview);
    setCursor(Qt::ArrowCursor);
    connect(this, &QAbstractButton::clicked, this, &ComposeVideoPreview::removeClicked);
}

void ComposeVideoPreview::setVideo(const QString &posterPath, qint64 durationMs)
{
    // Read at once on the calling thread, unlike the grid's thumbnails. No path or a failed read
    // leaves a null image, painted as the placeholder.
    m_poster = posterPath.isEmpty() ? QImage() : readStagedScaled(posterPath, 360);
    m_durationMs = durationMs;
    update();
}

void ComposeVideoPreview::paintContent(QPainter &p)
{
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    drawCovered(p, rect(), m_poster, MomentsStyle::Compose::kTileRadius);
    const qreal half = (MomentsStyle::Compose::kVideoPreview - MomentsStyle::Compose::kVideoMark) / 2.0;
    const QRectF mark(half, half, MomentsStyle::Compose::kVideoMark, MomentsStyle::Compose::kVideoMark);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 110));
    p.drawEllipse(mark);
    AppIcons::paintNamed(p, mark.adjusted(5, 5, -5, -5), QStringLiteral("play_arrow"), Qt::white);
    // A duration of zero or less shows no text.
    if (m_durationMs > 0) {
        p.setFont(MomentsStyle::Compose::kVideoDuration.font());
        p.setPen(MomentsStyle::Compose::kVideoDuration.ink());
        p.drawText(rect().adjusted(8, 0, 0, -8), Qt::AlignLeft | Qt::AlignBottom, formatMomentDuration(m_durationMs));
    }
    // Drawn at every paint, without the hover condition of the photo tiles, and last so that it
    // lies on top of the poster.
    const QRectF close = removeRect();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 150));
    p.drawEllipse(close);
    AppIcons::paintNamed(p, close.adjusted(3, 3, -3, -3), QStringLiteral("close"), Qt::white);
}
