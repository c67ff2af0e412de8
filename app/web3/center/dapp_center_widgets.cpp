/*
 * Builds and paints the pieces the DApp center pages are put together from. Sizes and text looks
 * come from Web3Style, and the painting code reads its DappTheme colours at paint time, so a
 * repaint is enough to take a new theme. A grid cell or featured card keeps its own DappInfo, and
 * a click reaches the page as an `open` signal carrying it, sent by the grid or the card. DappGrid
 * and DappFlow place their children themselves and also answer heightForWidth(), so their
 * measuring and placing must stay in step or children get cut off.
 */
#include "app/web3/center/dapp_center_widgets.h"

#include "app/core/l10n/app_strings.h"
#include "app/ui/app_icon_button.h"
#include "app/ui/theme_look.h"
#include "app/ui/dapp_theme.h"
#include "app/web3/center/center_style.h"
#include "app/web3/center/dapp_visual_kit.h"
#include "app/web3/dapp/dapp_network_icon.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

// fromRgba keeps the alpha of the value; the QColor constructor taking a QRgb would drop it and
// paint translucent colours opaque.
QColor dappCenterWidgetsColor(QRgb rgba)
{
    return QColor::fromRgba(rgba);
}

} // namespace

// The colour is handed on as a function, not a value, so the look itself is not tied to the
// colours of one theme.
AppLabel *dappLabel(const QString &key, qreal size, int weight, QRgb (*color)(), QWidget *parent)
{
    TextLook look;
    look.size = size;
    look.weight = weight;
    look.color = color;
    return AppLabel::key(key, look, parent);
}

AppLabel *dappPlainLabel(const QString &text, qreal size, int weight, QRgb (*color)(), QWidget *parent)
{
    TextLook look;
    look.size = size;
    look.weight = weight;
    look.color = color;
    return AppLabel::plain(text, look, parent);
}

AppLabel *dappLabel(const QString &key, const TextLook &look, QWidget *parent)
{
    return AppLabel::key(key, look, parent);
}

AppLabel *dappPlainLabel(const QString &text, const TextLook &look, QWidget *parent)
{
    return AppLabel::plain(text, look, parent);
}

DappNetworkIcon *dappIcon(const std::optional<QString> &url, int size, bool listFallback, QWidget *parent)
{
    auto *icon = new DappNetworkIcon(url.value_or(QString()), size, size, parent);
    icon->setCornerRadius(Web3Style::CenterKit::kIconRadius);
    if (listFallback)
        icon->setFallback([](QPainter &p, const QRectF &box) { DappPaint::fallbackIcon(p, box, Web3Style::CenterKit::kIconRadius); });
    else
        icon->setFallback([](QPainter &p, const QRectF &box) { DappPaint::placeholderIcon(p, box, Web3Style::CenterKit::kIconRadius); });
    return icon;
}

// --- grid cell ---------------------------------------------------------------------

// Clear at rest and hovered (the icon grows instead), the hover colour while pressed.
DappGridCell::DappGridCell(DappInfo dapp, QWidget *parent)
    : AppTapArea(Web3Style::Grid::kCell, parent), m_dapp(std::move(dapp)), m_anim(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("dappGridItem"));
    // A tool tip takes markup-looking text for rich text: the DApp's name is
    // escaped inside an explicit rich-text tip so it shows as it stands.
    setToolTip(QStringLiteral("<qt>") + m_dapp.name.toHtmlEscaped() + QStringLiteral("</qt>"));
    // The painted cell says its name to screen readers.
    setAccessibleName(m_dapp.name);
    // Read from m_dapp, since the constructor's parameter has been moved from.
    m_icon = dappIcon(m_dapp.iconUrl, Web3Style::Grid::kIcon, false, this);
    m_anim->setDuration(Web3Style::Grid::kHoverMs);
    m_anim->setEasingCurve(QEasingCurve::OutCubic);
    // Each step stores the scale before placing the icon, because placeIcon() works from m_scale;
    // animateScale() later starts from the same value.
    connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_scale = v.toReal();
        placeIcon();
        update();
    });
}

// Starts from the scale reached so far, not from an end value. When the pointer leaves halfway
// through the growth, the icon shrinks from where it is instead of jumping to full size first.
void DappGridCell::animateScale(qreal to)
{
    m_anim->stop();
    m_anim->setStartValue(m_scale);
    m_anim->setEndValue(to);
    ThemeLook::animate(m_anim);
    m_anim->start();
}

void DappGridCell::enterEvent(QEnterEvent *event)
{
    animateScale(Web3Style::Grid::kHoverScale);
    AppTapArea::enterEvent(event);
}

void DappGridCell::leaveEvent(QEvent *event)
{
    animateScale(1.0);
    AppTapArea::leaveEvent(event);
}

// The icon is no layout item, and its place depends on the cell's width and height, so it is
// placed again on each resize.
void DappGridCell::resizeEvent(QResizeEvent *event)
{
    AppTapArea::resizeEvent(event);
    placeIcon();
}

// The icon's top: the icon and the name centred in the cell, never nearer its top than the minimum.
qreal DappGridCell::iconTop() const
{
    using namespace Web3Style::Grid;
    // Uses the unscaled icon size, so the name below stays still while the icon grows. In a cell
    // lower than icon, gap and name together the half becomes negative, and kMinTop takes over.
    return std::max<qreal>(kMinTop, (height() - kIcon - kNameGap - kNameHeight) / 2.0);
}

void DappGridCell::placeIcon()
{
    const qreal size = Web3Style::Grid::kIcon * m_scale;
    const QPointF centre(width() / 2.0, iconTop() + Web3Style::Grid::kIcon / 2.0);
    m_icon->setGeometry(QRectF(centre.x() - size / 2, centre.y() - size / 2, size, size).toRect());
}

// Paints the name only; the icon is a child widget. The text starts from the same iconTop() as
// placeIcon(), so the two stay aligned, and a name too long for the cell ends in an ellipsis.
void DappGridCell::paintContent(QPainter &p)
{
    using namespace Web3Style::Grid;
    const QFont font = kName.font();
    p.setFont(font);
    p.setPen(kName.ink());
    const QFontMetrics fm(font);
    const qreal nameWidth = width() - 2 * kNameInset;
    const QString name = fm.elidedText(m_dapp.name, Qt::ElideRight, int(nameWidth));
    p.drawText(QRectF(kNameInset, iconTop() + kIcon + kNameGap, nameWidth, kNameHeight), Qt::AlignHCenter | Qt::AlignTop,
               name);
}

// --- grid --------------------------------------------------------------------------

DappGrid::DappGrid(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("dappGrid"));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Without this flag a parent layout would not ask heightForWidth(), and the grid would not get
    // the height its rows need.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Goes by the window's width, so the count can change while the grid's own width stays the same;
// event() watches for that.
int DappGrid::columns() const
{
    const QWidget *w = window();
    return DappGridRules::columns(w ? w->width() : width());
}

// Matches each entry to an old cell that equals it, and makes a new cell where there is none. An
// entry whose data changed no longer compares equal and so gets a new cell. The new list's order
// becomes the cell order.
void DappGrid::setDapps(const QList<DappInfo> &dapps)
{
    // Cells of entries still listed stay (their icons keep their state).
    QList<DappGridCell *> kept;
    for (const DappInfo &d : dapps) {
        DappGridCell *cell = nullptr;
        for (DappGridCell *old : std::as_const(m_cells)) {
            // A cell already taken is passed over, so equal entries do not share one. With one old
            // cell for A and the new list A, A, the first takes the old cell and the second gets a
            // new one.
            if (old && old->dapp() == d && !kept.contains(old)) {
                cell = old;
                break;
            }
        }
        if (!cell) {
            cell = new DappGridCell(d, this);
            connect(cell, &QAbstractButton::clicked, this, [this, cell] { emit open(cell->dapp()); });
            // A child created after its parent is on screen stays hidden until it is shown.
            cell->show();
        }
        kept.append(cell);
    }
    // Deletion waits for the event loop, so a cell whose click led to this call is not destroyed
    // inside its own signal.
    for (DappGridCell *old : std::as_const(m_cells)) {
        if (!kept.contains(old))
            old->deleteLater();
    }
    m_cells = kept;
    // The parent is told of the possible new height, but the size may stay as it is and then no
    // resize event follows, so the cells are also placed here.
    updateGeometry();
    layoutCells();
}

// What is left after both side paddings and the gaps between columns, shared equally. With
// paddings of 16, gaps of 12 and 4 columns, a width of 440 gives (440 - 32 - 36) / 4 = 93. The
// column count is a divisor and must be at least 1.
qreal DappGrid::cellWidth(int width) const
{
    using namespace Web3Style::Grid;
    const int cols = columns();
    return (width - 2 * kSidePadding - kColumnGap * (cols - 1)) / cols;
}

int DappGrid::heightForWidth(int width) const
{
    using namespace Web3Style::Grid;
    // With no cells there are no rows, and the sum below would subtract a row gap that does not
    // exist.
    if (m_cells.isEmpty())
        return kBottomPadding;
    const int cols = columns();
    const qreal cellH = cellWidth(width) / kCellAspect;
    // Rounds up so that a part-filled row counts: 9 cells in 4 columns give (9 + 3) / 4 = 3 rows.
    const int rows = int((m_cells.size() + cols - 1) / cols);
    return int(rows * cellH + (rows - 1) * kRowGap + kBottomPadding);
}

void DappGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutCells();
}

bool DappGrid::event(QEvent *event)
{
    // The column count follows the window, not this widget.
    if (event->type() == QEvent::Show || event->type() == QEvent::LayoutRequest) {
        // m_lastColumns is the count the cells were last placed with. Only a difference asks the
        // parent for a new height, so ordinary layout requests cause no further ones;
        // layoutCells() brings the stored count up to date.
        if (columns() != m_lastColumns)
            updateGeometry();
    }
    return QWidget::event(event);
}

// Fills row by row: with 4 columns, cell 5 goes to column 5 % 4 = 1 and row 5 / 4 = 1, both
// counted from 0. Positions are worked out in fractions and rounded per cell, so rounding errors
// do not add up along a row. The gaps and aspect must match those in heightForWidth().
void DappGrid::layoutCells()
{
    using namespace Web3Style::Grid;
    const int cols = columns();
    m_lastColumns = cols;
    const qreal cellW = cellWidth(width());
    const qreal cellH = cellW / kCellAspect;
    for (int i = 0; i < m_cells.size(); ++i) {
        const qreal x = kSidePadding + (i % cols) * (cellW + kColumnGap);
        const qreal y = (i / cols) * (cellH + kRowGap);
        m_cells[i]->setGeometry(QRectF(x, y, cellW, cellH).toRect());
    }
}

// --- state block -------------------------------------------------------------------

namespace {

// A fixed square with a border and a centred glyph, used by the state block below. It has no
// signals or slots of its own, so it needs no Q_OBJECT.
class GlyphTile : public QWidget
{
public:
    GlyphTile(QString glyph, QWidget *parent) : QWidget(parent), m_glyph(std::move(glyph))
    {
        setFixedSize(Web3Style::StateBlock::kTile, Web3Style::StateBlock::kTile);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        using namespace Web3Style::StateBlock;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(dappCenterWidgetsColor(DappTheme::divider()), 1));
        p.setBrush(dappCenterWidgetsColor(DappTheme::panel()));
        // The half-pixel inset puts the middle of the 1-pixel pen on pixel centres; on the bare
        // rectangle half the line would fall outside the widget and be clipped.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kTileRadius, kTileRadius);
        const qreal inset = (kTile - kTileGlyph) / 2.0;
        DappPaint::glyph(p, QRectF(inset, inset, kTileGlyph, kTileGlyph), m_glyph, DappTheme::textMuted());
    }

private:
    QString m_glyph;
};

} // namespace

// Stacks tile, title and hint with the layout's own spacing at 0, so the gaps are exactly the ones
// added by hand. Without `retry` no button is made and retryButton() returns null, which callers
// must allow for.
DappStateBlock::DappStateBlock(const QString &glyph, const QString &titleKey, const QString &hintKey, bool retry,
                               QWidget *parent)
    : QWidget(parent)
{
    using namespace Web3Style::StateBlock;
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(kPadding);
    col->setSpacing(0);
    col->addWidget(new GlyphTile(glyph, this), 0, Qt::AlignHCenter);
    col->addSpacing(kTitleGap);
    auto *title = dappLabel(titleKey, kTitle, this);
    title->setAlignment(Qt::AlignHCenter);
    col->addWidget(title);
    col->addSpacing(kHintGap);
    auto *hint = dappLabel(hintKey, kHint, this);
    hint->setAlignment(Qt::AlignHCenter);
    hint->setWordWrap(true);
    col->addWidget(hint);
    if (retry) {
        col->addSpacing(kRetryGap);
        auto *button = dappPrimaryButton(QStringLiteral("common.retry"), kRetryHeight, this);
        button->setObjectName(QStringLiteral("dappRetry"));
        button->setIconName(QStringLiteral("refresh"), kRetryIcon);
        // The width is taken from the size hint once the icon is set, and is then fixed.
        button->setFixedWidth(button->sizeHint().width() + kRetryExtraWidth);
        connect(button, &QAbstractButton::clicked, this, &DappStateBlock::retryClicked);
        col->addWidget(button, 0, Qt::AlignHCenter);
        m_retry = button;
    }
}

// --- search entry bar ----------------------------------------------------------------

DappSearchEntryBar::DappSearchEntryBar(QWidget *parent) : AppTapArea(Web3Style::Entry::kTap, parent)
{
    setObjectName(QStringLiteral("dappSearchEntry"));
    setFixedHeight(Web3Style::Entry::kSearchHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize DappSearchEntryBar::sizeHint() const
{
    return {Web3Style::Entry::kSearchMinWidth, Web3Style::Entry::kSearchHeight};
}

// Looks up the hint text on each paint, so a repaint shows the current language. The text is
// shortened to the room between the search glyph and the chevron.
void DappSearchEntryBar::paintContent(QPainter &p)
{
    using namespace Web3Style::Entry;
    DappPaint::glyph(p, QRectF(kSearchGlyphLeft, (height() - kSearchGlyph) / 2.0, kSearchGlyph, kSearchGlyph),
                     QStringLiteral("search"), DappTheme::textMuted());
    p.setFont(kSearchHint.font());
    p.setPen(kSearchHint.ink());
    const QFontMetrics fm(p.font());
    const qreal textWidth = width() - kSearchTextRoom;
    p.drawText(QRectF(kSearchTextLeft, 0, textWidth, height()), Qt::AlignVCenter | Qt::AlignLeft,
               fm.elidedText(AppStrings::s(QStringLiteral("dapp.searchHint")), Qt::ElideRight, int(textWidth)));
    // kChevronRight runs from the bar's right edge to the chevron's left side, so it must be at
    // least kChevron for the glyph to stay inside.
    DappPaint::glyph(p, QRectF(width() - kChevronRight, (height() - kChevron) / 2.0, kChevron, kChevron),
                     QStringLiteral("chevron_right"), DappTheme::textMuted());
}

// --- authorizations button -----------------------------------------------------------

DappAuthSideButton::DappAuthSideButton(QWidget *parent) : AppTapArea(Web3Style::Entry::kTap, parent)
{
    setObjectName(QStringLiteral("dappAuthButton"));
    setFixedSize(Web3Style::Entry::kAuth);
}

QSize DappAuthSideButton::sizeHint() const
{
    return Web3Style::Entry::kAuth;
}

void DappAuthSideButton::setCount(int count)
{
    m_count = count;
    update();
}

// Worked out from the count on each call; an empty text means that no badge is painted.
QString DappAuthSideButton::badge() const
{
    return DappGridRules::badgeText(m_count);
}

// The badge comes last because it lies over the icon's right edge, and because an empty badge text
// ends the painting early. Anything that must show without a badge has to be painted before that
// return.
void DappAuthSideButton::paintContent(QPainter &p)
{
    using namespace Web3Style::Entry;
    const QRectF icon((width() - kAuthIcon) / 2.0, kAuthIconTop, kAuthIcon, kAuthIcon);
    DappPaint::glyph(p, icon, QStringLiteral("verified_user"), DappTheme::textPrimary());
    p.setFont(kAuthLabel.font());
    p.setPen(kAuthLabel.ink());
    p.drawText(QRectF(0, kAuthLabelTop, width(), kAuthLabelHeight), Qt::AlignHCenter | Qt::AlignVCenter,
               AppStrings::s(QStringLiteral("dapp.auth")));
    const QString text = badge();
    if (text.isEmpty())
        return;
    const QFont font = kBadge.font();
    const QFontMetrics fm(font);
    // A short text keeps the minimum width, while a longer one such as "99+" widens the badge. Its
    // left side is fixed to the icon, so it grows to the right.
    const qreal w = std::max<qreal>(kBadgeMinWidth, fm.horizontalAdvance(text) + kBadgePadding);
    const QRectF b(icon.right() - kBadgeOverlap, kBadgeTop, w, kBadgeHeight);
    p.setPen(Qt::NoPen);
    p.setBrush(dappCenterWidgetsColor(DappTheme::kAccent));
    p.drawRoundedRect(b, kBadgeHeight / 2, kBadgeHeight / 2);
    p.setFont(font);
    p.setPen(kBadge.ink());
    p.drawText(b, Qt::AlignCenter, text);
}

// --- featured card -------------------------------------------------------------------

DappFeaturedCard::DappFeaturedCard(DappInfo dapp, QWidget *parent) : AppTapArea(parent), m_dapp(std::move(dapp))
{
    setObjectName(QStringLiteral("dappFeaturedCard"));
    using namespace Web3Style::Featured;
    setFixedSize(kCard);
    // The card as a whole and the button inside it both send `open` with the same DappInfo. A
    // click on the button is handled by the button and does not also click the card.
    connect(this, &QAbstractButton::clicked, this, [this] { emit open(m_dapp); });
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(kPadding);
    col->setSpacing(kSpacing);
    col->addWidget(dappIcon(m_dapp.iconUrl, kIcon, false, this));
    auto *name = dappPlainLabel(m_dapp.name, kName, this);
    col->addWidget(name);
    auto *pick = dappLabel(QStringLiteral("dapp.devRecommend"), kPick, this);
    pick->setWordWrap(true);
    col->addWidget(pick);
    // The stretch takes the spare height, which keeps the button at the bottom of the fixed-size
    // card whether the text above wraps or not.
    col->addStretch();
    auto *open = dappPrimaryButton(QStringLiteral("dapp.open"), kOpenHeight, this);
    // The local button variable hides the signal of the same name, hence this->open.
    connect(open, &QAbstractButton::clicked, this, [this] { emit this->open(m_dapp); });
    col->addWidget(open);
    ThemeLook::follow(this, [this] { update(); });
}

// Only the panel and its border; the constructor's child widgets draw themselves on top.
void DappFeaturedCard::paintContent(QPainter &p)
{
    p.setPen(QPen(dappCenterWidgetsColor(DappTheme::divider()), 1));
    p.setBrush(dappCenterWidgetsColor(DappTheme::panel()));
    const qreal radius = Web3Style::Featured::kRadius;
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

// --- app bar -------------------------------------------------------------------------

AppIconButton *dappIconButton(const QString &glyph, int size, QWidget *parent)
{
    // `size` is the glyph's size; the button around it keeps the common kIconButton size.
    auto *button = new AppIconButton(glyph, size, Web3Style::CenterKit::kIconButton, parent);
    button->setColor(&DappTheme::textPrimary);
    button->setHoverFill(&DappTheme::hoverBg, -1);
    return button;
}

// The title gets all the stretch, which pushes widgets from addTrailing() to the far end of the
// row. The layout makes the title and the trailing widgets children of the bar, so they are
// deleted with it.
DappAppBar::DappAppBar(QWidget *title, QWidget *parent) : QWidget(parent)
{
    setFixedHeight(Web3Style::CenterKit::kBarHeight);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(Web3Style::CenterKit::kBarPadding);
    m_row->setSpacing(Web3Style::CenterKit::kBarSpacing);
    auto *back = dappIconButton(QStringLiteral("arrow_back"), Web3Style::CenterKit::kBackGlyph, this);
    back->setObjectName(QStringLiteral("dappBack"));
    back->setToolTip(AppStrings::s(QStringLiteral("common.back")));
    connect(back, &QAbstractButton::clicked, this, &DappAppBar::back);
    m_back = back;
    m_row->addWidget(back);
    m_row->addWidget(title, 1);
    ThemeLook::follow(this, [this] { update(); });
}

void DappAppBar::addTrailing(QWidget *widget)
{
    m_row->addWidget(widget);
}

void DappAppBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), dappCenterWidgetsColor(DappTheme::barBg()));
    // Painted after the background, over its last pixel row.
    p.fillRect(QRectF(0, height() - 1, width(), 1), dappCenterWidgetsColor(DappTheme::divider()));
}

// --- pill and flow -------------------------------------------------------------------

DappPill::DappPill(QString text, QRgb (*background)(), QRgb (*foreground)(), QWidget *parent)
    : QWidget(parent), m_text(std::move(text)), m_background(background), m_foreground(foreground)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedSize(sizeHint());
    ThemeLook::follow(this, [this] {
        setFixedSize(sizeHint());
        update();
    });
}

QSize DappPill::sizeHint() const
{
    const QFontMetrics fm(Web3Style::CenterKit::kPill.font());
    return QSize(fm.horizontalAdvance(m_text), fm.height()) + Web3Style::CenterKit::kPillPadding;
}

void DappPill::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(dappCenterWidgetsColor(m_background()));
    // A radius of half the height makes the two ends full half circles.
    p.drawRoundedRect(rect(), height() / 2.0, height() / 2.0);
    p.setFont(Web3Style::CenterKit::kPill.font());
    p.setPen(dappCenterWidgetsColor(m_foreground()));
    p.drawText(rect(), Qt::AlignCenter, m_text);
}

DappFlow::DappFlow(int spacing, QWidget *parent) : QWidget(parent), m_spacing(spacing)
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Makes the flow the widget's owner. m_items keeps a plain pointer, so an added widget has to stay
// alive as long as the flow does. A change of parent hides a widget, hence show().
void DappFlow::add(QWidget *widget)
{
    widget->setParent(this);
    m_items.append(widget);
    widget->show();
    updateGeometry();
}

// Walks the items once for both measuring and placing, so the height reported always fits the
// positions given; with `apply` false nothing moves. Take width 100, spacing 8 and items 40, 40
// and 30 wide, all 20 high: the second ends at 88 and fits, the third would end at 96 + 30 = 126
// and wraps to y = 28, and the result is 48.
int DappFlow::place(int width, bool apply) const
{
    int x = 0;
    int y = 0;
    int line = 0;
    for (QWidget *w : m_items) {
        const QSize s = w->sizeHint();
        // Only an item that is not the first in its line can wrap. One wider than the whole flow
        // therefore gets a line of its own, with no empty line before it.
        if (x > 0 && x + s.width() > width) {
            x = 0;
            y += line + m_spacing;
            line = 0;
        }
        if (apply)
            w->setGeometry(x, y, s.width(), s.height());
        x += s.width() + m_spacing;
        // The tallest item so far sets how far down the next line starts.
        line = std::max(line, s.height());
    }
    return m_items.isEmpty() ? 0 : y + line;
}

int DappFlow::heightForWidth(int width) const
{
    return place(width, false);
}

QSize DappFlow::sizeHint() const
{
    // The height is measured for the same width that is returned, so both numbers must change
    // together.
    return {300, place(300, false)};
}

void DappFlow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place(width(), true);
}
