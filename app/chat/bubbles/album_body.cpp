/*
 * Shows an image-album message as a fan of stacked cards that can be swiped through, or as an
 * expanded grid. Whether it is expanded and which item is in front live in AlbumStateStore under
 * the message's fingerprint, not in the widget, and rebuild() recreates the children from that
 * state. In the fan, mouse events feed dragBy() and endDrag(), which start snapBack() or
 * sendToBack(); these change the offsets and opacities that paintFan() reads. A running or failed
 * upload blocks dragging, expanding and opening. Painting goes through a cache of single cards and
 * one of the whole resting fan.
 */
#include "app/chat/bubbles/album_body.h"

#include "app/chat/bubbles/album_state_store.h"
#include "app/chat/bubbles/bubble_metrics.h"
#include "app/chat/bubbles/bubbles_style.h"
#include "app/media/media_url_helper.h"
#include "app/core/l10n/app_strings.h"
#include "app/ui/app_icons.h"
#include "app/ui/app_label.h"
#include "app/ui/app_tap_area.h"

#include <QBoxLayout>
#include <QEasingCurve>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVariantAnimation>

#include <cmath>

namespace {
} // namespace

using namespace AlbumMetrics;

namespace {

// A timing curve from (0,0) to (1,1) with the two given control points. A y above 1 makes the
// curve overshoot its end, which snapBack() uses.
QEasingCurve cubic(qreal x1, qreal y1, qreal x2, qreal y2)
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(x1, y1), QPointF(x2, y2), QPointF(1, 1));
    return curve;
}

const QColor kPlaceholder = QColor::fromRgba(BubbleColors::kPlaceholder);

// The expanded grid: paints every cell (clipped to radius 8 as a whole); each
// cell is a transparent child named "album-cell-<i>" that takes the click.
class AlbumGrid : public AppTapArea
{
public:
    AlbumGrid(int items, std::function<BubblePicture *(int)> picture, bool openable, std::function<void(int)> open,
              std::function<void()> collapse, QWidget *parent)
        : AppTapArea(parent)
        , m_items(items)
        , m_picture(std::move(picture))
        , m_collapse(std::move(collapse))
    {
        setObjectName(QStringLiteral("album-grid"));
        setFixedSize(gridSize(items));
        // A click between the cells collapses the album (the chip under it
        // does so from the keyboard).
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::ArrowCursor);
        connect(this, &QAbstractButton::clicked, this, [this] { m_collapse(); });
        const int columns = gridColumns(items);
        const int cell = gridCell(items);
        for (int i = 0; i < items; ++i) {
            auto *button = new AppTapArea(this);
            button->setObjectName(QStringLiteral("album-cell-") + QString::number(i));
            // While an upload runs or has failed the cells get no click handler, and they lose
            // focus and hand cursor so that they do not look tappable.
            if (openable) {
                connect(button, &QAbstractButton::clicked, this, [open, i] { open(i); });
            } else {
                button->setFocusPolicy(Qt::NoFocus);
                button->setCursor(Qt::ArrowCursor);
            }
            // Cells are 3 pixels apart, filled row by row: with 3 columns, item 4 sits in column 1
            // of row 1. paintContent() repeats this formula, and the two must agree or clicks miss
            // the painted pictures.
            button->setGeometry((i % columns) * (cell + 3), (i / columns) * (cell + 3), cell, cell);
            // Asking for the picture also creates it and starts its load. The picture belongs to
            // the album body and outlives this grid; the connection ends with the grid.
            if (BubblePicture *pic = m_picture(i))
                connect(pic, &BubblePicture::changed, this, qOverload<>(&QWidget::update));
        }
    }

protected:
    void paintContent(QPainter &p) override
    {
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 8, 8);
        p.setClipPath(clip);
        const int columns = gridColumns(m_items);
        const int cell = gridCell(m_items);
        for (int i = 0; i < m_items; ++i) {
            const QRectF box((i % columns) * (cell + 3), (i / columns) * (cell + 3), cell, cell);
            p.fillRect(box, kPlaceholder);
            if (BubblePicture *pic = m_picture(i); pic && pic->state() == BubblePicture::State::Loaded)
                BubblePaint::drawImage(p, box, pic->image(), true);
        }
    }

private:
    int m_items;
    std::function<BubblePicture *(int)> m_picture;
    std::function<void()> m_collapse;
};

// The "Collapse" chip under the grid.
class CollapseChip : public PaintedBody
{
public:
    explicit CollapseChip(QWidget *parent)
        : PaintedBody(parent)
    {
        setObjectName(QStringLiteral("album-collapse"));
        setTappable(true);
    }
    QSize sizeHint() const override
    {
        const QFontMetricsF m(ChatStyle::Bubbles::kAlbumChip.font());
        // Leaves 12 pixels at each side of the text and 4 above and below: a text 50.3 wide gives
        // 51 + 24 = 75.
        return {int(std::ceil(m.horizontalAdvance(text()))) + 24, int(std::ceil(m.height())) + 8};
    }

protected:
    void paintContent(QPainter &p) override
    {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(ChatStyle::Bubbles::albumChipFill()));
        p.drawRoundedRect(QRectF(rect()), 12, 12);
        p.setFont(ChatStyle::Bubbles::kAlbumChip.font());
        p.setPen(ChatStyle::Bubbles::kAlbumChip.ink());
        p.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    static QString text() { return AppStrings::s(QStringLiteral("chat.imageAlbumCollapse")); }
};

} // namespace

AlbumBody::AlbumBody(const BodyInputs &inputs, QWidget *parent)
    : QWidget(parent)
    , m_in(inputs)
    , m_album(ImageAlbum::tryParse(inputs.message.content))
    , m_localPaths(ImageAlbum::localPathsOf(inputs.message.localPath))
{
    setObjectName(QStringLiteral("album-body"));
    // An album without items is treated like content that did not parse, so a set m_album has
    // something to show and the modulo steps over the item count do not divide by zero.
    if (m_album && m_album->items.isEmpty())
        m_album.reset();
    rebuild();
    ThemeLook::follow(this, [this] {
        // The card cache's key holds the font scale but no colours, so cards painted in the old
        // theme would be found again if they were not dropped here.
        m_cardCache.clear();
        invalidate();
    });
}

AlbumBody::~AlbumBody() = default;

bool AlbumBody::isExpanded() const
{
    return AlbumStateStore::instance().isExpanded(m_in.message.fingerprint);
}

int AlbumBody::frontIndex() const
{
    return AlbumMetrics::frontIndex(AlbumStateStore::instance().front(m_in.message.fingerprint), itemCount());
}

QString AlbumBody::badgeText() const
{
    return AlbumMetrics::badgeText(frontIndex(), itemCount());
}

bool AlbumBody::blocked() const
{
    return m_in.uploading() || m_in.uploadFailed;
}

// Creates the picture of an item on first use and keeps it for the life of the body, so fan and
// grid share one load per item. An index out of range gives null.
BubblePicture *AlbumBody::picture(int item)
{
    if (!m_album || item < 0 || item >= itemCount())
        return nullptr;
    if (auto it = m_pictures.constFind(item); it != m_pictures.constEnd())
        return *it;
    auto *pic = new BubblePicture(this);
    connect(pic, &BubblePicture::changed, this, [this] {
        // The cache key records only whether a picture is loaded, not which image it holds, so
        // finished cards are dropped on each change.
        m_cardCache.clear();
        invalidate();
    });
    // There may be fewer local paths than items: with 2 paths for 4 items, items 2 and 3 get an
    // empty path beside their download address.
    const QString local = item < m_localPaths.size() ? m_localPaths.at(item) : QString();
    pic->load(local, {MediaUrlHelper::imageDownloadUrl(m_album->items.at(item).name, m_in.myUid, true)},
              BubblePaint::authHeaders(m_in.token));
    m_pictures.insert(item, pic);
    return pic;
}

QSize AlbumBody::sizeHint() const
{
    if (!m_album) {
        const TextLook &body = ChatStyle::Bubbles::kBody;
        const QFontMetricsF m(body.font());
        // The extra pixel keeps rounding from cutting the last glyph when paintEvent() draws this
        // text.
        return {int(std::ceil(m.horizontalAdvance(AppStrings::s(QStringLiteral("chat.preview.image"))))) + 1,
                int(std::ceil(body.size * body.lineHeight * ThemeLook::instance().fontScale()))};
    }
    if (m_grid)
        return layout() ? layout()->sizeHint() : m_grid->size();
    return stackSize(itemCount());
}

// Deletes the old children at once, so it must not run inside a signal of one of them; collapse()
// queues it for that reason.
void AlbumBody::rebuild()
{
    delete m_grid;
    // A null m_grid is what tells sizeHint(), paintEvent() and the mouse handlers that the fan is
    // showing.
    m_grid = nullptr;
    delete m_fanOverlay;
    m_fanOverlay = nullptr;
    // A widget takes a new layout only when it has none, so the old one has to go before
    // buildGrid() makes another.
    delete layout();
    setCursor(Qt::ArrowCursor);
    if (!m_album) {
        setFixedSize(sizeHint());
        invalidate();
        return;
    }
    if (isExpanded()) {
        buildGrid();
    } else {
        const int back = backCount(itemCount());
        setFixedSize(stackSize(itemCount()));
        if (m_in.uploadFailed) {
            m_fanOverlay = UploadOverlay::failure(this);
            connect(m_fanOverlay, &UploadOverlay::retry, this, &AlbumBody::retry);
        } else if (m_in.uploadProgress) {
            m_fanOverlay = UploadOverlay::uploading(*m_in.uploadProgress, this);
        }
        if (m_fanOverlay) {
            // Centres the overlay on the front card, not on the whole widget, whose upper part is
            // left to the tilted cards behind.
            m_fanOverlay->move((kCardWidth - m_fanOverlay->width()) / 2,
                               fanTop(back) + (kCardHeight - m_fanOverlay->height()) / 2);
            // A child added to a parent that is already visible stays hidden until it is shown.
            m_fanOverlay->show();
        } else {
            setCursor(Qt::PointingHandCursor);
        }
    }
    updateGeometry();
    invalidate();
}

void AlbumBody::buildGrid()
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const Qt::Alignment side = m_in.outgoing() ? Qt::AlignRight : Qt::AlignLeft;
    m_grid = new QWidget(this);
    auto *gridColumn = new QVBoxLayout(m_grid);
    gridColumn->setContentsMargins(0, 0, 0, 0);
    gridColumn->setSpacing(0);
    auto *grid = new AlbumGrid(
        itemCount(), [this](int i) { return picture(i); }, !blocked(),
        [this](int i) { emit openIndex(i); }, [this] { collapse(); }, m_grid);
    gridColumn->addWidget(grid, 0, side);
    if (blocked()) {
        gridColumn->addSpacing(ChatStyle::Bubbles::kAlbumUploadGap);
        auto *box = new QWidget(m_grid);
        // paintEvent() finds the box by this name to paint the shade behind it.
        box->setObjectName(QStringLiteral("album-upload-box"));
        auto *boxLayout = new QVBoxLayout(box);
        boxLayout->setContentsMargins(ChatStyle::Bubbles::kAlbumUploadPadding);
        // Reading uploadProgress here relies on uploading() being true only while it holds a
        // value, since blocked() without a failure means uploading.
        UploadOverlay *overlay = m_in.uploadFailed ? UploadOverlay::failure(box)
                                                   : UploadOverlay::uploading(*m_in.uploadProgress, box);
        if (m_in.uploadFailed)
            connect(overlay, &UploadOverlay::retry, this, &AlbumBody::retry);
        boxLayout->addWidget(overlay);
        box->setFixedSize(box->sizeHint());
        gridColumn->addWidget(box, 0, side);
    }
    gridColumn->addSpacing(ChatStyle::Bubbles::kAlbumChipGap);
    auto *chip = new CollapseChip(m_grid);
    connect(chip, &PaintedBody::tapped, this, &AlbumBody::collapse);
    gridColumn->addWidget(chip, 0, side);
    column->addWidget(m_grid);
    // Has to come before the size is taken below: a child created under a visible parent starts
    // hidden, and a layout counts hidden widgets as empty.
    m_grid->show();
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    setFixedSize(column->sizeHint());
}

void AlbumBody::expand()
{
    if (!m_album || m_animating || blocked() || isExpanded())
        return;
    // The store is changed first because rebuild() reads it to choose between fan and grid.
    AlbumStateStore::instance().setExpanded(m_in.message.fingerprint, true);
    rebuild();
}

void AlbumBody::collapse()
{
    // Also absorbs a second click that arrives before the queued rebuild has removed the grid.
    if (!isExpanded())
        return;
    AlbumStateStore::instance().setExpanded(m_in.message.fingerprint, false);
    // The chip or cell that asked is deleted with the grid: do it after the click.
    QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
}

void AlbumBody::dragBy(qreal dx)
{
    // A single card has nothing behind it and cannot be dragged; a running animation owns the
    // offset and angle until it ends.
    if (!m_album || isExpanded() || blocked() || m_animating || backCount(itemCount()) == 0)
        return;
    m_offset += dx;
    m_angle = AlbumMetrics::dragAngle(m_offset);
    invalidate();
}

void AlbumBody::endDrag(qreal velocityX)
{
    if (!m_album || isExpanded() || blocked() || m_animating || backCount(itemCount()) == 0)
        return;
    // Zero means the card returns to its place; any other outcome is the direction that
    // sendToBack() multiplies into its target offset and angle.
    const int outcome = dragOutcome(m_offset, velocityX);
    if (outcome == 0)
        snapBack();
    else
        sendToBack(outcome);
}

// Runs one animation phase, replacing any earlier one. tick gets the eased progress, which can
// pass 1 on an overshooting curve. done must set the final values itself, because the phase may
// end without a tick.
void AlbumBody::runPhase(int ms, const QEasingCurve &curve, std::function<void(qreal)> tick, std::function<void()> done)
{
    delete m_controller;
    m_controller = new QVariantAnimation(this);
    m_controller->setDuration(ms);
    m_controller->setStartValue(0.0);
    m_controller->setEndValue(1.0);
    m_controller->setEasingCurve(curve);
    QVariantAnimation *controller = m_controller;
    connect(controller, &QVariantAnimation::valueChanged, this, [this, tick](const QVariant &v) {
        tick(v.toReal());
        invalidate();
    });
    auto finish = [this, controller, done] {
        // finish can be reached from the signal and from the check at the end of runPhase(); only
        // the first call gets past this line.
        if (m_controller != controller)
            return;
        // Cleared before done(), which may start the next phase: runPhase() deletes m_controller,
        // and that must not hit the animation whose signal is still being delivered. deleteLater()
        // frees it afterwards.
        m_controller = nullptr;
        controller->deleteLater();
        done();
        invalidate();
    };
    connect(controller, &QVariantAnimation::finished, this, finish);
    ThemeLook::animate(controller);
    // If the animation did not start or has already ended, the phase is completed at once, so
    // m_animating cannot stay set.
    if (controller->state() != QAbstractAnimation::Running)
        finish();
}

void AlbumBody::snapBack()
{
    m_animating = true;
    const qreal offset0 = m_offset;
    const qreal a0 = m_angle;
    // The curve overshoots by about 9 percent, so a card released at 100 pixels swings to about -9
    // before it settles; the final step then sets exact zeros.
    runPhase(200, cubic(0.175, 0.885, 0.32, 1.275),
             [this, offset0, a0](qreal p) {
                 m_offset = offset0 * (1 - p);
                 m_angle = a0 * (1 - p);
             },
             [this] {
                 m_offset = 0;
                 m_angle = 0;
                 m_animating = false;
             });
}

// Up to three phases: the front card slides out, returns beneath the others while they move up one
// place, and, if the album has more items than the fan shows, the new rear card fades in.
// m_animating stays set throughout, which keeps drags and expansion out.
void AlbumBody::sendToBack(int direction)
{
    const int n = itemCount();
    const int back = backCount(n);
    m_animating = true;
    // True when some items are not in the fan: 5 items with 2 back cards, since 5 > 3.
    const bool hidden = n > back + 1;
    const qreal targetOffset = direction * kCardWidth * 0.9;
    const qreal targetAngle = direction * 12.0;
    const qreal offset0 = m_offset;
    const qreal a0 = m_angle;
    // Each phase runs on this body's controller; a body that goes away takes
    // the controller with it, so a cut-off sequence never commits.
    auto phase3 = [this] {
        runPhase(150, QEasingCurve(QEasingCurve::Linear), [this](qreal p) { m_rearOpacity = p; },
                 [this] {
                     m_rearOpacity = 1;
                     m_animating = false;
                 });
    };
    auto commit = [this, n, hidden, phase3] {
        const QString &fp = m_in.message.fingerprint;
        // Wraps after the last item: with 5 items, front 4 is followed by 0.
        AlbumStateStore::instance().setFront(fp, (frontIndex() + 1) % n);
        m_offset = 0;
        m_angle = 0;
        m_frontOpacity = 1;
        m_sendingToBack = false;
        // Resetting m_t together with the new front index causes no jump: at m_t = 1 the second
        // back card has angle 5 and dim 0.1, just what the first back card has at m_t = 0.
        m_t = 0;
        m_rearOpacity = hidden ? 0 : 1;
        if (hidden)
            phase3();
        else
            m_animating = false;
    };
    auto phase2 = [this, back, hidden, targetOffset, targetAngle, commit] {
        m_sendingToBack = true;
        runPhase(260, cubic(0, 0, 0.58, 1),
                 [this, back, hidden, targetOffset, targetAngle](qreal p) {
                     m_offset = targetOffset * (1 - p);
                     // Ends at the rearmost card's angle: with 2 back cards and a swipe to the
                     // right it turns from 12 to 10 degrees.
                     m_angle = targetAngle + (5.0 * back - targetAngle) * p;
                     // With hidden items the old front card has no place in the next fan, so it
                     // fades out; otherwise it stays opaque and becomes the rear card.
                     m_frontOpacity = hidden ? 1 - p : 1;
                     m_t = p;
                 },
                 commit);
    };
    runPhase(140, cubic(0.42, 0, 1, 1),
             [this, offset0, a0, targetOffset, targetAngle](qreal p) {
                 m_offset = offset0 + (targetOffset - offset0) * p;
                 m_angle = a0 + (targetAngle - a0) * p;
             },
             phase2);
}

// ---- painting ----

QPixmap AlbumBody::cardPixmap(const Card &card)
{
    constexpr int margin = kCardMargin;
    BubblePicture *pic = picture(card.item);
    const bool loaded = pic && pic->state() == BubblePicture::State::Loaded;
    const QString badge = card.badge ? badgeText() : QString();
    const QString key = QStringLiteral("%1|%2|%3|%4|%5|%6")
                            .arg(card.item)
                            .arg(qRound(card.dim * 1000))
                            .arg(int(card.strongShadow) | int(card.border) << 1 | int(loaded) << 2)
                            .arg(badge)
                            .arg(devicePixelRatioF())
                            .arg(ThemeLook::instance().fontScale());
    if (auto it = m_cardCache.constFind(key); it != m_cardCache.constEnd())
        return *it;
    // The dim value changes with each frame of a swipe and makes new keys, so the cache is emptied
    // once it holds more than 24 cards.
    if (m_cardCache.size() > 24)
        m_cardCache.clear();

    const qreal dpr = devicePixelRatioF();
    QPixmap pixmap(QSize(kCardWidth + 2 * margin, kCardHeight + 2 * margin) * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(margin, margin);
    const QRectF box(0, 0, kCardWidth, kCardHeight);
    // Shadow: a soft ring of translucent outlines under the card.
    const qreal blur = card.strongShadow ? 4 : 1.5;
    const qreal dy = card.strongShadow ? 1 : 0.5;
    const qreal alpha = card.strongShadow ? 0.16 : 0.08;
    p.setPen(Qt::NoPen);
    // Three overlapping layers, darkest next to the card. The strong shadow grows by 4, 2.67 and
    // 1.33 pixels at alpha 13 each; moved down by 1 it reaches 5 pixels below the card, which
    // kCardMargin has to cover.
    for (int i = 3; i >= 1; --i) {
        const qreal grow = blur * i / 3.0;
        p.setBrush(QColor(0, 0, 0, int(alpha * 255 / 3)));
        p.drawRoundedRect(box.adjusted(-grow, -grow + dy, grow, grow + dy), 6 + grow, 6 + grow);
    }
    QPainterPath clip;
    clip.addRoundedRect(box, 6, 6);
    p.save();
    p.setClipPath(clip);
    p.fillRect(box, kPlaceholder);
    if (loaded)
        BubblePaint::drawImage(p, box, pic->image(), true);
    if (card.dim > 0)
        p.fillRect(box, QColor(0, 0, 0, int(std::clamp(card.dim, 0.0, 1.0) * 255)));
    p.restore();
    if (card.border) {
        // The 1.5 pixel stroke is centred on its path, so the inset of 0.75 keeps all of it inside
        // the card.
        p.setPen(QPen(Qt::white, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), 6, 6);
    }
    if (card.badge) {
        const QFont font = ChatStyle::Bubbles::kAlbumBadge.font();
        const QFontMetricsF m(font);
        const qreal textW = m.horizontalAdvance(badge);
        const qreal h = std::max<qreal>(11, m.height()) + 4;
        // Padding, icon, gap, text, padding; the text therefore starts 7 + 11 + 3 = 21 pixels from
        // the left. A text 20 wide gives a pill of 48.
        const qreal w = 7 + 11 + 3 + textW + 7;
        const QRectF pill(kCardWidth - 6 - w, kCardHeight - 6 - h, w, h);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(ChatStyle::Bubbles::albumBadgeFill()));
        p.drawRoundedRect(pill, 10, 10);
        AppIcons::paintNamed(p, QRectF(pill.left() + 7, pill.center().y() - 5.5, 11, 11), QStringLiteral("photo"),
                             Qt::white);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(QRectF(pill.left() + 21, pill.top(), textW + 1, h), Qt::AlignLeft | Qt::AlignVCenter, badge);
    }
    p.end();
    m_cardCache.insert(key, pixmap);
    return pixmap;
}

void AlbumBody::paintCard(QPainter &p, const Card &card, int top)
{
    const QPixmap pixmap = cardPixmap(card);
    p.save();
    // Moves the origin to the card's bottom centre, so the rotation pivots there and the cards
    // spread at the top like a hand of cards.
    p.translate(kCardWidth / 2.0 + card.shift, top + kCardHeight);
    if (card.angle != 0) {
        p.rotate(card.angle);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
    }
    p.translate(-kCardWidth / 2.0, -kCardHeight);
    if (card.opacity < 1)
        p.setOpacity(p.opacity() * card.opacity);
    p.drawPixmap(QPointF(-kCardMargin, -kCardMargin), pixmap);
    p.restore();
}

void AlbumBody::paintFan(QPainter &p)
{
    const int n = itemCount();
    const int back = backCount(n);
    const int front = frontIndex();
    const int top = fanTop(back);
    QList<Card> backs;
    // From the rearmost card forward, so that each nearer card covers the one behind it.
    for (int i = back; i >= 1; --i) {
        Card card;
        card.item = (front + i) % n;
        card.angle = 5.0 * i - 5.0 * m_t;
        card.opacity = i == back ? m_rearOpacity : 1;
        card.dim = i == 1 ? 0.1 - 0.1 * m_t : 0.17 - 0.07 * m_t;
        card.strongShadow = i == 1 && m_t > 0.5;
        card.border = true;
        backs << card;
    }
    Card frontCard;
    frontCard.item = front;
    frontCard.angle = m_angle;
    frontCard.shift = m_offset;
    frontCard.opacity = m_frontOpacity;
    frontCard.dim = m_sendingToBack ? 0.17 : 0;
    frontCard.strongShadow = !m_sendingToBack;
    frontCard.border = back > 0;
    frontCard.badge = !m_sendingToBack;
    // A card on its way to the back is painted first, under all the others; otherwise the front
    // card is painted last.
    if (m_sendingToBack)
        paintCard(p, frontCard, top);
    for (const Card &card : backs)
        paintCard(p, card, top);
    if (!m_sendingToBack)
        paintCard(p, frontCard, top);
    if (blocked()) {
        const QRectF layer(0, top, kCardWidth, kCardHeight);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(ChatStyle::Bubbles::albumUploadShade()));
        p.drawRoundedRect(layer, 6, 6);
    }
}

void AlbumBody::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!m_album) {
        p.setFont(ChatStyle::Bubbles::kBody.font());
        p.setPen(ChatStyle::Bubbles::kBody.ink());
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, AppStrings::s(QStringLiteral("chat.preview.image")));
        return;
    }
    if (m_grid) {
        // The upload box under the grid, shaded.
        if (QWidget *box = m_grid->findChild<QWidget *>(QStringLiteral("album-upload-box"))) {
            const QRect r(box->mapTo(this, QPoint(0, 0)), box->size());
            p.setPen(Qt::NoPen);
            p.setBrush(QColor::fromRgba(ChatStyle::Bubbles::uploadShade()));
            p.drawRoundedRect(QRectF(r), 6, 6);
        }
        return;
    }
    // A still fan is drawn once; a moving one every frame.
    if (m_animating || m_offset != 0 || m_angle != 0) {
        paintFan(p);
        return;
    }
    const qreal dpr = devicePixelRatioF();
    // Built anew after invalidate(), a resize or a move to a screen with another pixel ratio.
    if (m_fanCache.isNull() || m_fanCache.devicePixelRatio() != dpr || m_fanCache.size() != size() * dpr) {
        m_fanCache = QPixmap(size() * dpr);
        m_fanCache.setDevicePixelRatio(dpr);
        m_fanCache.fill(Qt::transparent);
        QPainter fan(&m_fanCache);
        fan.setRenderHint(QPainter::Antialiasing);
        paintFan(fan);
    }
    p.drawPixmap(0, 0, m_fanCache);
}

// Drops only the picture of the whole fan. Finished cards stay cached, so callers that change a
// picture or the theme clear m_cardCache first.
void AlbumBody::invalidate()
{
    m_fanCache = QPixmap();
    update();
}

// ---- pointer ----

void AlbumBody::mousePressEvent(QMouseEvent *event)
{
    // Presses that are not for the fan go to the base class, and m_pressed stays false, so the
    // following move and release are passed on too.
    if (!m_album || m_grid || blocked() || event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    m_pressed = true;
    m_dragging = false;
    m_pressPos = m_lastPos = event->position();
    m_clock.start();
    m_lastMs = 0;
    m_velocity = 0;
}

void AlbumBody::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    event->accept();
    const QPointF pos = event->position();
    if (!m_dragging) {
        // Below 3 pixels of sideways movement the press still counts as a tap. m_lastPos is not
        // moved meanwhile, so the first drag step covers the whole distance from the press and the
        // card does not lag behind the pointer.
        if (backCount(itemCount()) == 0 || std::abs(pos.x() - m_pressPos.x()) < 3)
            return;
        m_dragging = true;
    }
    const qint64 now = m_clock.elapsed();
    const qreal dx = pos.x() - m_lastPos.x();
    // Pixels per second over the last step: 6 pixels in 8 ms give 750. Two events in the same
    // millisecond keep the earlier speed instead of dividing by zero.
    if (now > m_lastMs)
        m_velocity = dx * 1000.0 / double(now - m_lastMs);
    m_lastMs = now;
    m_lastPos = pos;
    dragBy(dx);
}

void AlbumBody::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_pressed) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    m_pressed = false;
    if (m_dragging) {
        m_dragging = false;
        // A pointer that rested before letting go has no speed left.
        const qreal velocity = m_clock.elapsed() - m_lastMs > 100 ? 0 : m_velocity;
        endDrag(velocity);
        return;
    }
    // A press that never became a drag opens the grid if released inside the widget; expand()
    // checks the remaining conditions. This also works for a single card.
    if (rect().contains(event->position().toPoint()))
        expand();
}
