#include "app/social/moments/compose_moment_widgets.h"

#include "app/core/l10n/app_strings.h"
#include "app/social/moments/moment_time.h"
#include "app/ui/app_icons.h"
#include "app/ui/theme_look.h"

#include <QFileInfo>
#include <QFutureWatcher>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace {

constexpr int kComposeMomentWidgetsGap = 8;

QImage readScaled(const QString &path, int side)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (size.isValid())
        reader.setScaledSize(size.scaled(side, side, Qt::KeepAspectRatioByExpanding));
    return reader.read();
}

void drawCovered(QPainter &p, const QRectF &box, const QImage &image, qreal radius)
{
    QPainterPath clip;
    clip.addRoundedRect(box, radius, radius);
    if (image.isNull()) {
        p.fillPath(clip, ThemeLook::color(&AppTheme::placeholderBlue));
        return;
    }
    p.save();
    p.setClipPath(clip);
    const QSizeF scaled = QSizeF(image.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
    p.drawImage(QRectF(box.center().x() - scaled.width() / 2, box.center().y() - scaled.height() / 2, scaled.width(),
                       scaled.height()),
                image);
    p.restore();
}

} // namespace

ComposeImageGrid::ComposeImageGrid(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("compose-image-grid"));
    setMouseTracking(true);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    ThemeLook::follow(this, [this] { update(); });
}

void ComposeImageGrid::setImages(const QStringList &paths)
{
    m_paths = paths;
    for (const QString &path : paths)
        if (!m_thumbs.contains(path))
            loadThumb(path);
    m_hover = -1;
    updateGeometry();
    setFixedHeight(heightForWidth(width()));
    update();
}

void ComposeImageGrid::loadThumb(const QString &path)
{
    m_thumbs.insert(path, QImage());
    auto *watcher = new QFutureWatcher<QImage>(this);
    QPointer<ComposeImageGrid> guard(this);
    connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher, path] {
        if (m_thumbs.contains(path))
            m_thumbs.insert(path, watcher->result());
        watcher->deleteLater();
        update();
    });
    watcher->setFuture(QtConcurrent::run([path] { return readScaled(path, 240); }));
}

int ComposeImageGrid::cellSize() const
{
    return std::max(1, (width() - 2 * kComposeMomentWidgetsGap) / 3);
}

QList<QRect> ComposeImageGrid::cells() const
{
    QList<QRect> out;
    const int cell = cellSize();
    const int count = int(m_paths.size()) + (showsAddTile() ? 1 : 0);
    for (int i = 0; i < count; ++i)
        out.append(QRect((i % 3) * (cell + kComposeMomentWidgetsGap), (i / 3) * (cell + kComposeMomentWidgetsGap), cell, cell));
    return out;
}

int ComposeImageGrid::heightForWidth(int width) const
{
    const int cell = std::max(1, (width - 2 * kComposeMomentWidgetsGap) / 3);
    const int count = int(m_paths.size()) + (showsAddTile() ? 1 : 0);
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
    if (h != height())
        setFixedHeight(h);
}

QVariantList ComposeImageGrid::hitAreas() const
{
    QVariantList out;
    const QList<QRect> all = cells();
    const auto add = [&out](const char *name, const QString &text, const QString &item, const QRect &rect) {
        out.append(QVariantMap{{QStringLiteral("name"), QString::fromLatin1(name)},
                               {QStringLiteral("text"), text},
                               {QStringLiteral("item"), item},
                               {QStringLiteral("rect"), rect}});
    };
    for (int i = 0; i < m_paths.size(); ++i) {
        const QString file = QFileInfo(m_paths[i]).fileName();
        add("compose-photo", file, file, all[i]);
        add("compose-remove-photo", QString(), file, removeRect(i));
    }
    if (showsAddTile())
        add("compose-add-photos", AppStrings::s(QStringLiteral("moments.addPhotos")), QString(), all.last());
    return out;
}

QRect ComposeImageGrid::removeRect(int index) const
{
    const QList<QRect> all = cells();
    if (index < 0 || index >= m_paths.size())
        return {};
    const QRect cell = all[index];
    return QRect(cell.right() - 4 - 20 + 1, cell.top() + 4, 20, 20);
}

void ComposeImageGrid::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QList<QRect> all = cells();
    for (int i = 0; i < m_paths.size(); ++i) {
        drawCovered(p, all[i], m_thumbs.value(m_paths[i]), 8);
        if (i == m_hover) {
            const QRectF close = removeRect(i);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0, 0, 0, 150));
            p.drawEllipse(close);
            AppIcons::paintNamed(p, close.adjusted(4, 4, -4, -4), QStringLiteral("close"), Qt::white);
        }
    }
    if (showsAddTile()) {
        const QRectF tile = QRectF(all.last()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath path;
        path.addRoundedRect(tile, 8, 8);
        const bool hovered = m_hover == m_paths.size();
        p.fillPath(path, ThemeLook::color(hovered ? &AppTheme::listRowHover : &AppTheme::momentActionBg));
        QPen dash(ThemeLook::color(&AppTheme::chatDivider), 1);
        dash.setDashPattern({4, 3});
        p.setPen(dash);
        p.drawPath(path);
        const QFont font = ThemeLook::font(12);
        const int textHeight = QFontMetrics(font).height();
        const qreal top = tile.center().y() - (26 + 4 + textHeight) / 2.0;
        AppIcons::paintNamed(p, QRectF(tile.center().x() - 13, top, 26, 26), QStringLiteral("add_photo_alternate"),
                             ThemeLook::color(&AppTheme::textSecondary));
        p.setFont(font);
        p.setPen(ThemeLook::color(&AppTheme::textSecondary));
        p.drawText(QRectF(tile.left(), top + 30, tile.width(), textHeight), Qt::AlignHCenter,
                   AppStrings::s(QStringLiteral("moments.addPhotos")));
    }
}

void ComposeImageGrid::mouseMoveEvent(QMouseEvent *event)
{
    int hover = -1;
    const QList<QRect> all = cells();
    for (int i = 0; i < all.size(); ++i)
        if (all[i].contains(event->position().toPoint()))
            hover = i;
    if (hover != m_hover) {
        m_hover = hover;
        setCursor(hover == m_paths.size() ? Qt::PointingHandCursor : Qt::ArrowCursor);
        update();
    }
}

void ComposeImageGrid::leaveEvent(QEvent *)
{
    m_hover = -1;
    update();
}

void ComposeImageGrid::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint at = event->position().toPoint();
    for (int i = 0; i < m_paths.size(); ++i)
        if (removeRect(i).contains(at)) {
            emit removeClicked(i);
            return;
        }
    const QList<QRect> all = cells();
    if (showsAddTile() && all.last().contains(at))
        emit addClicked();
}

ComposeVideoPreview::ComposeVideoPreview(QWidget *parent) : AppTapArea(parent)
{
    setObjectName(QStringLiteral("compose-video-preview"));
    setFixedSize(180, 180);
    setCursor(Qt::ArrowCursor);
    connect(this, &QAbstractButton::clicked, this, &ComposeVideoPreview::removeClicked);
}

void ComposeVideoPreview::setVideo(const QString &posterPath, qint64 durationMs)
{
    m_poster = posterPath.isEmpty() ? QImage() : readScaled(posterPath, 360);
    m_durationMs = durationMs;
    update();
}

void ComposeVideoPreview::paintContent(QPainter &p)
{
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    drawCovered(p, rect(), m_poster, 8);
    const QRectF mark(90 - 18, 90 - 18, 36, 36);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 110));
    p.drawEllipse(mark);
    AppIcons::paintNamed(p, mark.adjusted(5, 5, -5, -5), QStringLiteral("play_arrow"), Qt::white);
    if (m_durationMs > 0) {
        p.setFont(ThemeLook::font(12, 600));
        p.setPen(Qt::white);
        p.drawText(rect().adjusted(8, 0, 0, -8), Qt::AlignLeft | Qt::AlignBottom, formatMomentDuration(m_durationMs));
    }
    const QRectF close = removeRect();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 150));
    p.drawEllipse(close);
    AppIcons::paintNamed(p, close.adjusted(3, 3, -3, -3), QStringLiteral("close"), Qt::white);
}
