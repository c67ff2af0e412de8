/*
 * Draws the building blocks of the profile dialogs: text, title bar, scrolling page, cards with
 * rows, round actions and the danger button. Colours and fonts are looked up through ThemeLook at
 * paint time, and the widgets that paint themselves register with ThemeLook::follow() to repaint.
 * Hover is a value from 0 to 1 that a QVariantAnimation writes into its owner, whose paint code
 * turns it into an alpha or a colour mix. A press on the title bar's close control goes to its
 * callback, or else to the nearest ProfileChromeDialogFrame above it.
 */
#include "app/ui/profile_chrome_widgets.h"

#include "app/core/l10n/app_strings.h"
#include "app/ui/app_button.h"
#include "app/ui/app_icons.h"
#include "app/ui/kit_looks.h"
#include "app/ui/keyboard_focus.h"
#include "app/ui/profile_chrome_dialog_frame.h"

#include <QEnterEvent>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

// The brand green, deep enough that white labels read 4.5:1 on it.
constexpr QRgb kPrimaryGreen = 0xFF058643;
// The colour a primary circle reaches at full hover; circleColor() mixes towards it.
constexpr QRgb kPrimaryGreenHover = 0xFF04733A;
// Red texts: 4.5:1 on white and on the dark surfaces.
constexpr QRgb kProfileChromeWidgetsDangerLight = 0xFFD83B3B;
constexpr QRgb kProfileChromeWidgetsDangerDark = 0xFFFA5151;

// Creates the 120 ms animation that writes each step into *value and repaints the owner. The
// animation is the owner's child, and value has to live as long as the owner; the callers pass one
// of the owner's own members.
QVariantAnimation *makeFade(QWidget *owner, qreal *value)
{
    auto *fade = new QVariantAnimation(owner);
    fade->setDuration(120);
    QObject::connect(fade, &QVariantAnimation::valueChanged, owner, [owner, value](const QVariant &v) {
        *value = v.toReal();
        owner->update();
    });
    return fade;
}

// Restarts the animation from the value shown now, so that a reversal does not jump: a pointer
// leaving at 0.4 fades from 0.4 to 0, not from 1.
void fade(QVariantAnimation *animation, qreal from, qreal to)
{
    animation->stop();
    animation->setStartValue(from);
    animation->setEndValue(to);
    ThemeLook::animate(animation);
}

// Mixes each channel in a straight line, alpha included: t = 0 gives a, t = 1 gives b. Halfway
// between greens of 134 and 115 lies 124.5, before rounding.
QColor profileChromeWidgetsMix(const QColor &a, const QColor &b, qreal t)
{
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                            a.blueF() + (b.blueF() - a.blueF()) * t, a.alphaF() + (b.alphaF() - a.alphaF()) * t);
}

// The round close control of the title bar.
class CloseControl : public QAbstractButton
{
public:
    explicit CloseControl(QWidget *parent = nullptr) : QAbstractButton(parent)
    {
        setFixedSize(32, 32);
        setCursor(Qt::PointingHandCursor);
        KeyboardFocus::watchInput();
        KeyboardFocus::clickOnEnter(this);
        setToolTip(AppStrings::s(QStringLiteral("common.close")));
        // The tooltip is a stored string, so it has to be fetched again here; the colours are
        // looked up at each paint anyway.
        ThemeLook::follow(this, [this] {
            setToolTip(AppStrings::s(QStringLiteral("common.close")));
            update();
        });
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (underMouse()) {
            p.setPen(Qt::NoPen);
            p.setBrush(ThemeLook::color(&AppTheme::listRowHover));
            p.drawEllipse(QRectF(rect()).adjusted(2, 2, -2, -2));
        }
        // The 18 px icon is centred in the 32 px control: 7 + 18 + 7.
        AppIcons::paintNamed(p, QRectF(7, 7, 18, 18), QStringLiteral("close"),
                             ThemeLook::color(&AppTheme::textSecondary));
        if (m_keyboardFocus && hasFocus()) {
            // The kit buttons' ring: 2 px of the accent round the mark.
            p.setBrush(Qt::NoBrush);
            p.setPen(KeyboardFocus::ringPen());
            // Inset by 1 so that the 2 px pen, centred on the outline, stays inside the widget.
            p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        }
    }
    // The hover disc depends on underMouse() at paint time, so entering and leaving only need a
    // repaint.
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }
    void focusInEvent(QFocusEvent *event) override
    {
        // Only the focus event tells how the focus arrived, so the answer is kept for
        // paintEvent().
        m_keyboardFocus = KeyboardFocus::shows(event);
        update();
        QAbstractButton::focusInEvent(event);
    }
    void focusOutEvent(QFocusEvent *event) override
    {
        m_keyboardFocus = false;
        update();
        QAbstractButton::focusOutEvent(event);
    }

private:
    bool m_keyboardFocus = false;
};

// A divider of a card: 1 high, a 0.5 line, indented 16.
class CardDivider : public QWidget
{
public:
    CardDivider()
    {
        setFixedHeight(1);
        ThemeLook::follow(this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(ThemeLook::color(&AppTheme::cardBorder), 0.5));
        // At y = 0.5 the thin line runs through the middle of the 1 px high widget. Only the left
        // end is indented; the right end reaches the card's edge.
        p.drawLine(QPointF(16, 0.5), QPointF(width(), 0.5));
    }
};

// The card's box: the surface with its children clipped to the corners.
class CardBox : public ChromeCardSurface
{
protected:
    // A mask does not follow the widget's size, so it is rebuilt on each resize; an old one would
    // cut off a card that has grown. The radius of 12 has to match the one ChromeCardSurface
    // paints, or the children would be clipped along a different curve than the border.
    void resizeEvent(QResizeEvent *) override
    {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 12, 12);
        setMask(QRegion(path.toFillPolygon().toPolygon()));
    }
};

} // namespace

// Returns a reference to the theme's member and not a colour, so that the card takes the value of
// the theme in force when it paints.
ColorRef ProfileChromeDialogLook::background()
{
    return &AppTheme::surface;
}

// --- ChromeCardSurface -------------------------------------------------------------

ChromeCardSurface::ChromeCardSurface(QWidget *parent) : QWidget(parent)
{
    ThemeLook::follow(this, [this] { update(); });
}

void ChromeCardSurface::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The half pixel inset puts the 1 px border on whole pixels, inside the widget.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    p.fillPath(path, ThemeLook::color(&AppTheme::cardBg));
    p.setPen(QPen(ThemeLook::color(&AppTheme::cardBorder), 1));
    // The painter has no brush set, so this strokes the border and leaves the fill alone.
    p.drawPath(path);
}

// --- ChromeText ----------------------------------------------------------------------

ChromeText::ChromeText(QString text, TextLook look, Qt::Alignment alignment, QWidget *parent)
    : QWidget(parent), m_text(std::move(text)), m_look(std::move(look)), m_alignment(alignment)
{
    // The height is fixed to the font's line height, while the width may shrink; paintEvent() then
    // elides the text.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    ThemeLook::follow(this, [this] {
        // The font is looked up again for each size hint, so the layout has to be told that the
        // hint may have changed.
        updateGeometry();
        update();
    });
}

void ChromeText::setText(const QString &text)
{
    // An unchanged text returns early and spares the surrounding layout a new pass.
    if (text == m_text)
        return;
    m_text = text;
    updateGeometry();
    update();
}

// A colour does not affect the size, so a repaint is enough here, unlike in setText().
void ChromeText::setColor(ColorRef color)
{
    m_look.color = std::move(color);
    update();
}

// The text as painted: cut with an ellipsis at the current width, so the result changes as the
// widget is resized.
QString ChromeText::shownText() const
{
    const QFontMetricsF metrics(ThemeLook::font(m_look));
    return metrics.elidedText(m_text, Qt::ElideRight, width());
}

QSize ChromeText::sizeHint() const
{
    const QFontMetricsF metrics(ThemeLook::font(m_look));
    // Rounded up, because rounding down would elide a text at its own preferred width: 41.2 has to
    // give 42, not 41.
    return {int(std::ceil(metrics.horizontalAdvance(m_text))), int(std::ceil(metrics.height()))};
}

QSize ChromeText::minimumSizeHint() const
{
    // A minimum width of 0 lets a layout squeeze the text down to its ellipsis, so that a long
    // title does not force the dialog wider.
    return {0, sizeHint().height()};
}

void ChromeText::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setFont(ThemeLook::font(m_look));
    p.setPen(ThemeLook::color(m_look.color));
    p.drawText(rect(), int(m_alignment), shownText());
}

// --- ProfileChromeTitleBar -------------------------------------------------------------

ProfileChromeTitleBar::ProfileChromeTitleBar(QString title, std::function<void()> onClose, int height,
                                             QWidget *parent)
    : QWidget(parent), m_onClose(std::move(onClose))
{
    setObjectName(QStringLiteral("profile-chrome-title-bar"));
    setFixedHeight(height);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(20, 0, 8, 0);
    row->setSpacing(0);
    m_title = new ChromeText(title, TypeScale::kTitle);
    m_title->setObjectName(QStringLiteral("profile-chrome-title"));
    m_title->setVisible(!title.isEmpty());
    row->addWidget(m_title, 1);
    // A hidden title takes no room in the layout, so a stretch has to keep the close control at
    // the right edge.
    if (title.isEmpty())
        row->addStretch(1);
    m_close = new CloseControl;
    m_close->setObjectName(QStringLiteral("dialog-frame-close"));
    connect(m_close, &QAbstractButton::clicked, this, &ProfileChromeTitleBar::closePressed);
    row->addWidget(m_close);
    // Without a callback the answer may still change, as the bar can join a dialog later;
    // showEvent() asks again.
    updateClose();
}

void ProfileChromeTitleBar::setOnClose(std::function<void()> onClose)
{
    m_onClose = std::move(onClose);
    updateClose();
}

// Tells whether a press would have an effect: there is a callback, or a frame somewhere above. The
// search has to match the one in closePressed(), or the control could be visible and do nothing.
bool ProfileChromeTitleBar::canClose() const
{
    if (m_onClose)
        return true;
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (qobject_cast<ProfileChromeDialogFrame *>(w))
            return true;
    return false;
}

void ProfileChromeTitleBar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // By now the bar sits in its final parents, so a frame that was not there during construction
    // is found.
    updateClose();
}

void ProfileChromeTitleBar::updateClose()
{
    // Keeps its place at the right edge even when hidden.
    QSizePolicy keep = m_close->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_close->setSizePolicy(keep);
    m_close->setVisible(canClose());
}

// A callback takes the whole press, and no frame is closed on top of it. Otherwise the walk up the
// parents stops at the first frame, so with nested frames only the innermost one closes.
void ProfileChromeTitleBar::closePressed()
{
    if (m_onClose) {
        m_onClose();
        return;
    }
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (auto *frame = qobject_cast<ProfileChromeDialogFrame *>(w)) {
            frame->closeDialog();
            return;
        }
}

// --- ProfileChromeScaffold -----------------------------------------------------------

ProfileChromeScaffold::ProfileChromeScaffold(QWidget *body, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("profile-chrome-scaffold"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Added to the column and not to the scroll area, so that it stays in place while the body
    // scrolls.
    column->addWidget(new ProfileChromeCloseBar);
    m_scroll = new QScrollArea;
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The body follows the viewport's width, which goes with the horizontal scroll bar being
    // switched off.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Viewport and body both have to stay unfilled for the surface painted by paintEvent() to show
    // through.
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setWidget(body);
    // setWidget() turns the body's own fill on: the panel colour shows through.
    body->setAutoFillBackground(false);
    column->addWidget(m_scroll, 1);
    ThemeLook::follow(this, [this] { update(); });
}

void ProfileChromeScaffold::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), ThemeLook::color(&AppTheme::surface));
}

// --- ProfileChromeCard -----------------------------------------------------------------

ProfileChromeCard::ProfileChromeCard(QList<QWidget *> children, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("profile-chrome-card"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 0, 24, 0);
    m_box = new CardBox;
    outer->addWidget(m_box);
    auto *column = new QVBoxLayout(m_box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (qsizetype i = 0; i < children.size(); ++i) {
        // Dividers only go between children: three children get two, and a single one gets none.
        if (i > 0)
            column->addWidget(new CardDivider);
        column->addWidget(children[i]);
    }
}

// --- ProfileChromeRow ------------------------------------------------------------------

ProfileChromeRow::ProfileChromeRow(QString label, QString value, std::function<void()> onTap, QWidget *trailing,
                                   QWidget *valueWidget, QWidget *parent)
    : QWidget(parent), m_onTap(std::move(onTap))
{
    setObjectName(QStringLiteral("profile-chrome-row"));
    // The hover fade, the click and the keys all depend on the same callback, so a row without one
    // stays inert.
    if (m_onTap) {
        // A row that acts is a Tab stop as a button is; one that only shows is not.
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        KeyboardFocus::watchInput();
    }
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 12, 12);
    row->setSpacing(0);
    m_label = new ChromeText(label, TypeScale::kBody.sized(14));
    // The label takes no more than its natural width, and the value, with an Ignored width and the
    // stretch, gets the rest. When space runs short, a long value is therefore elided before the
    // label.
    m_label->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    row->addWidget(m_label);
    row->addSpacing(12);
    // A valueWidget replaces the value text; `value` is then not used.
    if (valueWidget) {
        row->addStretch(1);
        row->addWidget(valueWidget, 0, Qt::AlignRight | Qt::AlignVCenter);
    } else {
        m_value = new ChromeText(value, TypeScale::kCaption.sized(13),
                                 Qt::AlignRight | Qt::AlignVCenter);
        m_value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        row->addWidget(m_value, 1);
    }
    if (trailing) {
        row->addSpacing(2);
        row->addWidget(trailing, 0, Qt::AlignVCenter);
    }
    m_fade = makeFade(this, &m_hover);
    ThemeLook::follow(this, [this] { update(); });
}

void ProfileChromeRow::setValue(const QString &value)
{
    // A row built around a valueWidget creates no m_value, so there is nothing to set.
    if (m_value)
        m_value->setText(value);
}

// Mouse and keyboard both end here. tapped() is emitted before the callback runs, and a row
// without a callback emits nothing.
void ProfileChromeRow::click()
{
    if (!m_onTap)
        return;
    emit tapped();
    m_onTap();
}

void ProfileChromeRow::fadeTo(qreal value)
{
    fade(m_fade, m_hover, value);
}

void ProfileChromeRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (m_hover > 0) {
        QColor hover = ThemeLook::color(&AppTheme::listRowHover);
        // Scales the theme's own alpha by the fade: an alpha of 0.08 at half hover paints with
        // 0.04.
        hover.setAlphaF(hover.alphaF() * m_hover);
        p.fillRect(rect(), hover);
    }
    if (hasKeyboardFocus()) {
        // The kit buttons' ring: 2 px of the accent inside the row.
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(Qt::NoBrush);
        p.setPen(KeyboardFocus::ringPen());
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 4, 4);
    }
}

void ProfileChromeRow::focusInEvent(QFocusEvent *event)
{
    m_keyboardFocus = KeyboardFocus::shows(event);
    update();
    QWidget::focusInEvent(event);
}

void ProfileChromeRow::focusOutEvent(QFocusEvent *event)
{
    m_keyboardFocus = false;
    update();
    QWidget::focusOutEvent(event);
}

void ProfileChromeRow::keyPressEvent(QKeyEvent *event)
{
    // Space, Enter and Return act as a click does, as on the kit's buttons.
    const int key = event->key();
    // The keypad's Enter carries KeypadModifier, so that one is masked out, while Ctrl+Enter and
    // the like do not count. Auto-repeat is left out so that a held key acts once. Everything else
    // goes to QWidget, which passes keys such as Escape on to the parent.
    if (m_onTap && (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)
        && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && !event->isAutoRepeat()) {
        event->accept();
        click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ProfileChromeRow::enterEvent(QEnterEvent *)
{
    m_hovered = true;
    // Only a row that acts lights up; leaveEvent() can fade in any case, as an inert row just goes
    // from 0 to 0.
    if (m_onTap)
        fadeTo(1);
}

void ProfileChromeRow::leaveEvent(QEvent *)
{
    m_hovered = false;
    fadeTo(0);
}

void ProfileChromeRow::mouseReleaseEvent(QMouseEvent *event)
{
    // A press that is dragged off the row and released outside does not count as a click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        click();
}

// --- ProfileChromeCircleAction -----------------------------------------------------------

ProfileChromeCircleAction::ProfileChromeCircleAction(uint icon, QString label, std::function<void()> onTap,
                                                     bool primary, QWidget *parent)
    : QAbstractButton(parent), m_icon(icon), m_label(std::move(label)), m_primary(primary)
{
    setObjectName(QStringLiteral("profile-chrome-circle-action"));
    setCursor(Qt::PointingHandCursor);
    // The label is painted by hand below; as the button's text it also gives accessibility tools a
    // name.
    setText(m_label);
    setFixedSize(sizeHint());
    // Without a callback nothing is connected, but the button stays enabled and still shows its
    // hover.
    if (onTap)
        connect(this, &QAbstractButton::clicked, this, [onTap] { onTap(); });
    m_fade = makeFade(this, &m_hover);
    ThemeLook::follow(this, [this] { update(); });
}

QColor ProfileChromeCircleAction::circleColor() const
{
    // The primary greens are the same in both themes, so the white icon fits them in each; the
    // plain circle follows the theme.
    if (m_primary)
        return profileChromeWidgetsMix(QColor::fromRgba(kPrimaryGreen), QColor::fromRgba(kPrimaryGreenHover), m_hover);
    return profileChromeWidgetsMix(ThemeLook::color(&AppTheme::surface), ThemeLook::color(&AppTheme::listRowHover), m_hover);
}

void ProfileChromeCircleAction::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Centres the 46 px circle at the top edge: a width of 64 leaves 9 px on each side.
    const QRectF circle((width() - 46) / 2.0, 0, 46, 46);
    p.setBrush(circleColor());
    if (m_primary)
        p.setPen(Qt::NoPen);
    else
        p.setPen(QPen(ThemeLook::color(&AppTheme::cardBorder), 1));
    // The outlined circle shrinks by half its pen so that the border is not cut off; the primary
    // one has no pen and uses the full 46 px.
    p.drawEllipse(m_primary ? circle : circle.adjusted(0.5, 0.5, -0.5, -0.5));
    const QColor iconColor = m_primary ? QColor(Qt::white) : ThemeLook::color(&AppTheme::textPrimary);
    AppIcons::paint(p, QRectF(circle.center() - QPointF(10, 10), QSizeF(20, 20)), m_icon, iconColor);
    const QFont font = ThemeLook::font(11);
    p.setFont(font);
    p.setPen(ThemeLook::color(&AppTheme::textPrimary));
    // The label starts 8 px below the circle. The 54 in the height is the same 46 + 8, so the two
    // have to change together.
    const QRectF labelBox(0, 46 + 8, width(), height() - 54);
    p.drawText(labelBox, Qt::AlignHCenter | Qt::AlignTop,
               QFontMetricsF(font).elidedText(m_label, Qt::ElideRight, labelBox.width()));
}

void ProfileChromeCircleAction::enterEvent(QEnterEvent *)
{
    fade(m_fade, m_hover, 1);
}

void ProfileChromeCircleAction::leaveEvent(QEvent *)
{
    fade(m_fade, m_hover, 0);
}

// --- ProfileChromeDangerButton ------------------------------------------------------------

ProfileChromeDangerButton::ProfileChromeDangerButton(QString label, std::function<void()> onPressed,
                                                     QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("profile-chrome-danger"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(24, 20, 24, 28);
    // The label is captured once, so this button keeps its wording when the language changes.
    m_button = new AppButton(AppButton::Kind::Text, [label] { return label; });
    m_button->setForeground(lightDark(kProfileChromeWidgetsDangerLight, kProfileChromeWidgetsDangerDark));
    m_button->setTextWeight(400);
    m_button->setTextSize(14);
    m_button->setHorizontalPadding(16);
    // A button without a callback is shown disabled.
    m_button->setEnabled(bool(onPressed));
    if (onPressed)
        connect(m_button, &AppButton::clicked, this, [onPressed] { onPressed(); });
    // Equal stretches on both sides keep the button centred at its own width.
    row->addStretch(1);
    row->addWidget(m_button);
    row->addStretch(1);
}
