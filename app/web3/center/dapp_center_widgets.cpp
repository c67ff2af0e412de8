#include "app/web3/center/dapp_center_widgets.h"

#include "app/core/l10n/app_strings.h"
#include "app/ui/app_icon_button.h"
#include "app/ui/theme_look.h"
#include "app/ui/dapp_theme.h"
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

QColor dappCenterWidgetsColor(QRgb rgba)
{
    return QColor::fromRgba(rgba);
}

} // namespace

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

DappNetworkIcon *dappIcon(const std::optional<QString> &url, int size, bool listFallback, QWidget *parent)
{
    auto *icon = new DappNetworkIcon(url.value_or(QString()), size, size, parent);
    icon->setCornerRadius(14);
    if (listFallback)
        icon->setFallback([](QPainter &p, const QRectF &box) { DappPaint::fallbackIcon(p, box, 14); });
    else
        icon->setFallback([](QPainter &p, const QRectF &box) { DappPaint::placeholderIcon(p, box, 14); });
    return icon;
}

// --- grid cell ---------------------------------------------------------------------

namespace {

// Clear at rest and hovered (the icon grows instead), the hover colour while pressed.
AppTapArea::Style gridCellStyle()
{
    AppTapArea::Style style;
    style.pressedFill = &DappTheme::hoverBg;
    style.radius = 10;
    return style;
}

} // namespace

DappGridCell::DappGridCell(DappInfo dapp, QWidget *parent)
    : AppTapArea(gridCellStyle(), parent), m_dapp(std::move(dapp)), m_anim(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("dappGridItem"));
    // A tool tip takes markup-looking text for rich text: the DApp's name is
    // escaped inside an explicit rich-text tip so it shows as it stands.
    setToolTip(QStringLiteral("<qt>") + m_dapp.name.toHtmlEscaped() + QStringLiteral("</qt>"));
    // The painted cell says its name to screen readers.
    setAccessibleName(m_dapp.name);
    m_icon = dappIcon(m_dapp.iconUrl, 52, false, this);
    m_anim->setDuration(140);
    m_anim->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_scale = v.toReal();
        placeIcon();
        update();
    });
}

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
    animateScale(1.06);
    AppTapArea::enterEvent(event);
}

void DappGridCell::leaveEvent(QEvent *event)
{
    animateScale(1.0);
    AppTapArea::leaveEvent(event);
}

void DappGridCell::resizeEvent(QResizeEvent *event)
{
    AppTapArea::resizeEvent(event);
    placeIcon();
}

void DappGridCell::placeIcon()
{
    const qreal top = std::max<qreal>(4, (height() - 52 - 6 - 18) / 2.0);
    const qreal size = 52 * m_scale;
    const QPointF centre(width() / 2.0, top + 26);
    m_icon->setGeometry(QRectF(centre.x() - size / 2, centre.y() - size / 2, size, size).toRect());
}

void DappGridCell::paintContent(QPainter &p)
{
    const qreal top = std::max<qreal>(4, (height() - 52 - 6 - 18) / 2.0);
    const QFont font = ThemeLook::font(12, 500);
    p.setFont(font);
    p.setPen(dappCenterWidgetsColor(DappTheme::textPrimary()));
    const QFontMetrics fm(font);
    const QString name = fm.elidedText(m_dapp.name, Qt::ElideRight, width() - 8);
    p.drawText(QRectF(4, top + 52 + 6, width() - 8, 18), Qt::AlignHCenter | Qt::AlignTop, name);
}

// --- grid --------------------------------------------------------------------------

DappGrid::DappGrid(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("dappGrid"));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int DappGrid::columns() const
{
    const QWidget *w = window();
    return DappGridRules::columns(w ? w->width() : width());
}

void DappGrid::setDapps(const QList<DappInfo> &dapps)
{
    // Cells of entries still listed stay (their icons keep their state).
    QList<DappGridCell *> kept;
    for (const DappInfo &d : dapps) {
        DappGridCell *cell = nullptr;
        for (DappGridCell *old : std::as_const(m_cells)) {
            if (old && old->dapp() == d && !kept.contains(old)) {
                cell = old;
                break;
            }
        }
        if (!cell) {
            cell = new DappGridCell(d, this);
            connect(cell, &QAbstractButton::clicked, this, [this, cell] { emit open(cell->dapp()); });
            cell->show();
        }
        kept.append(cell);
    }
    for (DappGridCell *old : std::as_const(m_cells)) {
        if (!kept.contains(old))
            old->deleteLater();
    }
    m_cells = kept;
    updateGeometry();
    layoutCells();
}

int DappGrid::heightForWidth(int width) const
{
    if (m_cells.isEmpty())
        return 12;
    const int cols = columns();
    const qreal cellW = (width - 24 - 6.0 * (cols - 1)) / cols;
    const qreal cellH = cellW / 0.84;
    const int rows = int((m_cells.size() + cols - 1) / cols);
    return int(rows * cellH + (rows - 1) * 4 + 12);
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
        if (columns() != m_lastColumns)
            updateGeometry();
    }
    return QWidget::event(event);
}

void DappGrid::layoutCells()
{
    const int cols = columns();
    m_lastColumns = cols;
    const qreal cellW = (width() - 24 - 6.0 * (cols - 1)) / cols;
    const qreal cellH = cellW / 0.84;
    for (int i = 0; i < m_cells.size(); ++i) {
        const qreal x = 12 + (i % cols) * (cellW + 6);
        const qreal y = (i / cols) * (cellH + 4);
        m_cells[i]->setGeometry(QRectF(x, y, cellW, cellH).toRect());
    }
}

// --- state block -------------------------------------------------------------------

namespace {

class GlyphTile : public QWidget
{
public:
    GlyphTile(QString glyph, QWidget *parent) : QWidget(parent), m_glyph(std::move(glyph)) { setFixedSize(72, 72); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(dappCenterWidgetsColor(DappTheme::divider()), 1));
        p.setBrush(dappCenterWidgetsColor(DappTheme::panel()));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 20, 20);
        DappPaint::glyph(p, QRectF(20, 20, 32, 32), m_glyph, DappTheme::textMuted());
    }

private:
    QString m_glyph;
};

} // namespace

DappStateBlock::DappStateBlock(const QString &glyph, const QString &titleKey, const QString &hintKey, bool retry,
                               QWidget *parent)
    : QWidget(parent)
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(24, 52, 24, 52);
    col->setSpacing(0);
    col->addWidget(new GlyphTile(glyph, this), 0, Qt::AlignHCenter);
    col->addSpacing(14);
    auto *title = dappLabel(titleKey, 15, 800, &DappTheme::textPrimary, this);
    title->setAlignment(Qt::AlignHCenter);
    col->addWidget(title);
    col->addSpacing(6);
    auto *hint = dappLabel(hintKey, 12, 400, &DappTheme::textMuted, this);
    hint->setAlignment(Qt::AlignHCenter);
    hint->setWordWrap(true);
    col->addWidget(hint);
    if (retry) {
        col->addSpacing(16);
        auto *button = dappPrimaryButton(QStringLiteral("common.retry"), 38, this);
        button->setObjectName(QStringLiteral("dappRetry"));
        button->setIconName(QStringLiteral("refresh"), 18);
        button->setFixedWidth(button->sizeHint().width() + 8);
        connect(button, &QAbstractButton::clicked, this, &DappStateBlock::retryClicked);
        col->addWidget(button, 0, Qt::AlignHCenter);
        m_retry = button;
    }
}

// --- search entry bar ----------------------------------------------------------------

namespace {

// The entry bar and the authorizations tile: the soft surface with a divider
// border, the hover fill under the pointer.
AppTapArea::Style dappEntryTapStyle()
{
    AppTapArea::Style style;
    style.fill = &DappTheme::surfaceAlt;
    style.hoverFill = &DappTheme::hoverBg;
    style.border = &DappTheme::divider;
    style.radius = 12;
    return style;
}

} // namespace

DappSearchEntryBar::DappSearchEntryBar(QWidget *parent) : AppTapArea(dappEntryTapStyle(), parent)
{
    setObjectName(QStringLiteral("dappSearchEntry"));
    setFixedHeight(44);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void DappSearchEntryBar::paintContent(QPainter &p)
{
    DappPaint::glyph(p, QRectF(12, (height() - 20) / 2.0, 20, 20), QStringLiteral("search"), DappTheme::textMuted());
    p.setFont(ThemeLook::font(14));
    p.setPen(dappCenterWidgetsColor(DappTheme::textMuted()));
    const QFontMetrics fm(p.font());
    p.drawText(QRectF(40, 0, width() - 76, height()), Qt::AlignVCenter | Qt::AlignLeft,
               fm.elidedText(AppStrings::s(QStringLiteral("dapp.searchHint")), Qt::ElideRight, width() - 76));
    DappPaint::glyph(p, QRectF(width() - 30, (height() - 18) / 2.0, 18, 18), QStringLiteral("chevron_right"),
                     DappTheme::textMuted());
}

// --- authorizations button -----------------------------------------------------------

DappAuthSideButton::DappAuthSideButton(QWidget *parent) : AppTapArea(dappEntryTapStyle(), parent)
{
    setObjectName(QStringLiteral("dappAuthButton"));
    setFixedSize(64, 44);
}

void DappAuthSideButton::setCount(int count)
{
    m_count = count;
    update();
}

QString DappAuthSideButton::badge() const
{
    return DappGridRules::badgeText(m_count);
}

void DappAuthSideButton::paintContent(QPainter &p)
{
    const QRectF icon((width() - 20) / 2.0, 5, 20, 20);
    DappPaint::glyph(p, icon, QStringLiteral("verified_user"), DappTheme::textPrimary());
    p.setFont(ThemeLook::font(11));
    p.setPen(dappCenterWidgetsColor(DappTheme::textSecondary()));
    p.drawText(QRectF(0, 26, width(), 14), Qt::AlignHCenter | Qt::AlignVCenter, AppStrings::s(QStringLiteral("dapp.auth")));
    const QString text = badge();
    if (text.isEmpty())
        return;
    const QFont font = ThemeLook::font(9, 700);
    const QFontMetrics fm(font);
    const qreal w = std::max<qreal>(16, fm.horizontalAdvance(text) + 8);
    const QRectF b(icon.right() - 6, 1, w, 16);
    p.setPen(Qt::NoPen);
    p.setBrush(dappCenterWidgetsColor(DappTheme::kAccent));
    p.drawRoundedRect(b, 8, 8);
    p.setFont(font);
    p.setPen(DappTheme::color(DappTheme::onFill()));
    p.drawText(b, Qt::AlignCenter, text);
}

// --- featured card -------------------------------------------------------------------

DappFeaturedCard::DappFeaturedCard(DappInfo dapp, QWidget *parent) : AppTapArea(parent), m_dapp(std::move(dapp))
{
    setObjectName(QStringLiteral("dappFeaturedCard"));
    setFixedSize(154, 170);
    connect(this, &QAbstractButton::clicked, this, [this] { emit open(m_dapp); });
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(14, 14, 14, 12);
    col->setSpacing(6);
    col->addWidget(dappIcon(m_dapp.iconUrl, 44, false, this));
    auto *name = dappPlainLabel(m_dapp.name, 14, 600, &DappTheme::textPrimary, this);
    col->addWidget(name);
    auto *pick = dappLabel(QStringLiteral("dapp.devRecommend"), 11.5, 400, &DappTheme::textMuted, this);
    pick->setWordWrap(true);
    col->addWidget(pick);
    col->addStretch();
    auto *open = dappPrimaryButton(QStringLiteral("dapp.open"), 30, this);
    connect(open, &QAbstractButton::clicked, this, [this] { emit this->open(m_dapp); });
    col->addWidget(open);
    ThemeLook::follow(this, [this] { update(); });
}

void DappFeaturedCard::paintContent(QPainter &p)
{
    p.setPen(QPen(dappCenterWidgetsColor(DappTheme::divider()), 1));
    p.setBrush(dappCenterWidgetsColor(DappTheme::panel()));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
}

// --- app bar -------------------------------------------------------------------------

AppIconButton *dappIconButton(const QString &glyph, int size, QWidget *parent)
{
    auto *button = new AppIconButton(glyph, size, QSize(36, 36), parent);
    button->setColor(&DappTheme::textPrimary);
    button->setHoverFill(&DappTheme::hoverBg, -1);
    return button;
}

DappAppBar::DappAppBar(QWidget *title, QWidget *parent) : QWidget(parent)
{
    setFixedHeight(56);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(8, 10, 12, 10);
    m_row->setSpacing(8);
    auto *back = dappIconButton(QStringLiteral("arrow_back"), 22, this);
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
    const QFontMetrics fm(ThemeLook::font(11.5, 500));
    return {fm.horizontalAdvance(m_text) + 16, fm.height() + 8};
}

void DappPill::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(dappCenterWidgetsColor(m_background()));
    p.drawRoundedRect(rect(), height() / 2.0, height() / 2.0);
    p.setFont(ThemeLook::font(11.5, 500));
    p.setPen(dappCenterWidgetsColor(m_foreground()));
    p.drawText(rect(), Qt::AlignCenter, m_text);
}

DappFlow::DappFlow(int spacing, QWidget *parent) : QWidget(parent), m_spacing(spacing)
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void DappFlow::add(QWidget *widget)
{
    widget->setParent(this);
    m_items.append(widget);
    widget->show();
    updateGeometry();
}

int DappFlow::place(int width, bool apply) const
{
    int x = 0;
    int y = 0;
    int line = 0;
    for (QWidget *w : m_items) {
        const QSize s = w->sizeHint();
        if (x > 0 && x + s.width() > width) {
            x = 0;
            y += line + m_spacing;
            line = 0;
        }
        if (apply)
            w->setGeometry(x, y, s.width(), s.height());
        x += s.width() + m_spacing;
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
    return {300, place(300, false)};
}

void DappFlow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place(width(), true);
}
