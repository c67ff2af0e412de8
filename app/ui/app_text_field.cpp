/*
 * Puts styled text inputs on top of Qt's own editors: the editor's background is made transparent,
 * and one shared painter draws the box, outline, icon and error text beneath it. A look passes
 * through restyle(), which turns it into font, palette and margins, and the constructors hand the
 * same function to ThemeLook::follow. Painting and layout both derive the box from boxRect() and
 * errorLineHeight(), so a change to one measure has to stay in step with the margins and size
 * calculations.
 */
#include "app/ui/app_text_field.h"

#include "app/ui/app_icon_button.h"
#include "app/ui/app_icons.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

int AppTextFieldLook::errorLineHeight() const
{
    // The 4 px are spacing on top of the font's height. The same value enters margins, size and
    // box, so 0 removes the line from all of them together.
    return errorLine ? QFontMetrics(ThemeLook::font(errorSize)).height() + 4 : 0;
}

namespace {

constexpr int kRevealBox = 32;

QPalette fieldPalette(QPalette pal, const AppTextFieldLook &look)
{
    // The editor paints after paintField(), so an opaque base would cover the box.
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Text, ThemeLook::color(look.text));
    pal.setColor(QPalette::PlaceholderText, ThemeLook::color(look.hint));
    // Setting a role without a group writes every group, so this disabled colour has to come after
    // the general text colour or it would be overwritten.
    pal.setColor(QPalette::Disabled, QPalette::Text, ThemeLook::color(look.hint));
    if (look.selection)
        pal.setColor(QPalette::Highlight, ThemeLook::color(look.selection));
    return pal;
}

QFont fieldFont(const AppTextFieldLook &look)
{
    QFont font = ThemeLook::font(look.fontSize, look.weight, look.letterSpacing);
    if (look.capitals)
        font.setCapitalization(QFont::AllUppercase);
    return font;
}

// The box, its outline (focus, error), the leading icon and the error line.
void paintField(QPainter &p, const QRect &box, const AppTextFieldLook &look, bool focused, const QString &error,
                int widgetBottom)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // An error outranks focus, and either falls back to the plain border when its own colour is
    // none.
    ColorRef outline = look.border;
    if (!error.isEmpty() && look.errorBorder)
        outline = look.errorBorder;
    else if (focused && look.focusBorder)
        outline = look.focusBorder;
    p.setPen(outline ? QPen(ThemeLook::color(outline), 1) : Qt::NoPen);
    p.setBrush(look.fill ? QBrush(ThemeLook::color(look.fill)) : Qt::NoBrush);
    // A 1-px pen is centred on its path, so half a pixel inwards keeps the stroke crisp and inside
    // the box: 200 x 36 becomes a 199 x 35 frame.
    const QRectF frame = outline ? QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5) : QRectF(box);
    // Capped at half the height, so a large radius gives round ends: a frame 35 high allows at
    // most 17.5.
    const qreal radius = std::min(look.radius, frame.height() / 2);
    p.drawRoundedRect(frame, radius, radius);
    const QRectF glyph(box.left() + look.padding, box.top() + (box.height() - look.iconSize) / 2.0, look.iconSize,
                       look.iconSize);
    if (!look.icon.isEmpty())
        AppIcons::paintNamed(p, glyph, look.icon, ThemeLook::color(look.iconColor));
    else if (look.iconCode)
        AppIcons::paint(p, glyph, look.iconCode, ThemeLook::color(look.iconColor));
    if (look.errorLine && !error.isEmpty()) {
        const QFont font = ThemeLook::font(look.errorSize);
        p.setFont(font);
        p.setPen(ThemeLook::color(look.error));
        // QRect::bottom() is the last row inside the box, so the text starts one below it. With a
        // box on rows 0 to 35 and widgetBottom 54, the line starts at row 36 and is 19 rows high.
        const QRect line(box.left() + 2, box.bottom() + 1, box.width() - 4, widgetBottom - box.bottom());
        p.drawText(line, Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(font).elidedText(error, Qt::ElideRight, line.width()));
    }
    p.restore();
}

int iconInset(const AppTextFieldLook &look)
{
    // The text shifts only when an icon is drawn: 18 + 8 = 26 px with the default sizes.
    return look.icon.isEmpty() && !look.iconCode ? 0 : look.iconSize + look.iconGap;
}

} // namespace

// ---------------------------------------------------------------------------
// AppTextField

AppTextField::AppTextField(AppTextFieldLook look, QWidget *parent) : QLineEdit(parent), m_look(std::move(look))
{
    setFrame(false);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    // With a fixed vertical policy the layout takes the height from sizeHint(), which is why
    // restyle() ends in updateGeometry().
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QLineEdit::returnPressed, this, &AppTextField::submitted);
    restyle();
    ThemeLook::follow(this, [this] { restyle(); });
}

AppTextField *AppTextField::password(AppTextFieldLook look, bool revealable, QWidget *parent)
{
    auto *field = new AppTextField(std::move(look), parent);
    field->setPassword(revealable);
    return field;
}

// Calling it again never makes a second eye button, and passing false later does not remove an
// existing one.
void AppTextField::setPassword(bool revealable)
{
    setEchoMode(QLineEdit::Password);
    if (revealable && !m_reveal) {
        m_reveal = new AppIconButton(QStringLiteral("visibility"), 20, QSize(kRevealBox, kRevealBox), this);
        m_reveal->setObjectName(QStringLiteral("password-eye"));
        m_reveal->setColor(m_look.iconColor);
        m_reveal->setCursor(Qt::PointingHandCursor);
        connect(m_reveal, &QAbstractButton::clicked, this, [this] { setTextShown(!isTextShown()); });
        // A child added to a parent that is already visible stays hidden until it is shown
        // explicitly.
        m_reveal->show();
        // The constructor's restyle() ran before the button existed; this one reserves its room
        // and sets its tooltip and position.
        restyle();
    }
}

void AppTextField::setLook(AppTextFieldLook look)
{
    m_look = std::move(look);
    restyle();
}

void AppTextField::restyle()
{
    setFont(fieldFont(m_look));
    setPalette(fieldPalette(palette(), m_look));
    const QMargins &m = m_look.margins;
    // The eye's room replaces the right padding: with default sizes and no icon, the text keeps 10
    // px on the right without the eye and 32 + 4 = 36 px with it. The bottom margin keeps the text
    // centred in the box and not in the box plus error line.
    setTextMargins(m.left() + m_look.padding + iconInset(m_look), m.top(),
                   m.right() + m_look.trailing + (m_reveal ? kRevealBox + 4 : m_look.padding),
                   m.bottom() + m_look.errorLineHeight());
    if (m_hint)
        setPlaceholderText(m_hint());
    if (m_reveal)
        m_reveal->setToolTipKey(isTextShown() ? QStringLiteral("field.hidePassword")
                                              : QStringLiteral("field.showPassword"));
    updateGeometry();
    // A new look can move the box without resizing the widget, so the eye is placed again here;
    // the null event skips the base class.
    resizeEvent(nullptr);
    update();
}

void AppTextField::setHint(std::function<QString()> hint)
{
    m_hint = std::move(hint);
    if (m_hint)
        setPlaceholderText(m_hint());
}

void AppTextField::setError(const QString &error)
{
    if (error == m_error)
        return;
    if (!m_look.errorLine && !error.isEmpty()) {
        // A field made without its error line gets one the first time it
        // needs it; from then on it keeps its height.
        m_look.errorLine = true;
        restyle();
    }
    m_error = error;
    // Gives assistive tools the error, which is otherwise only painted.
    setAccessibleDescription(error);
    update();
}

void AppTextField::setTextShown(bool shown)
{
    // The echo mode changes first because restyle() picks the tooltip from isTextShown().
    setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
    if (m_reveal) {
        m_reveal->setIcon(shown ? QStringLiteral("visibility_off") : QStringLiteral("visibility"));
        restyle();
    }
}

// The widget without its outer margins and error line: 55 px high with no margins and a 19 px
// error line leaves a box of 36.
QRect AppTextField::boxRect() const
{
    QRect box = rect().marginsRemoved(m_look.margins);
    box.setBottom(box.bottom() - m_look.errorLineHeight());
    return box;
}

QSize AppTextField::sizeHint() const
{
    QSize size = QLineEdit::sizeHint();
    // The look's height covers the box alone, so margins and error line are added to it. A height
    // of 0 or less keeps Qt's own hint.
    if (m_look.height > 0)
        size.setHeight(m_look.height + m_look.margins.top() + m_look.margins.bottom() + m_look.errorLineHeight());
    return size;
}

QSize AppTextField::minimumSizeHint() const
{
    QSize size = QLineEdit::minimumSizeHint();
    size.setHeight(sizeHint().height());
    return size;
}

void AppTextField::resizeEvent(QResizeEvent *event)
{
    if (event)
        QLineEdit::resizeEvent(event);
    if (m_reveal) {
        // QRect::right() is the last column inside, hence the + 1. In a box 200 x 36 at the origin
        // the eye lands at x = 200 - 32 - 4 = 164 and y = (36 - 32) / 2 = 2.
        const QRect box = boxRect();
        m_reveal->move(box.right() + 1 - kRevealBox - 4, box.top() + (box.height() - kRevealBox) / 2);
    }
}

void AppTextField::paintEvent(QPaintEvent *event)
{
    {
        // The inner block ends this painter before QLineEdit opens its own on the same widget; two
        // active painters on one widget are not allowed.
        QPainter p(this);
        paintField(p, boxRect(), m_look, hasFocus(), m_error, rect().bottom() - m_look.margins.bottom());
    }
    QLineEdit::paintEvent(event);
}

// ---------------------------------------------------------------------------
// AppTextArea

AppTextArea::AppTextArea(AppTextFieldLook look, QWidget *parent) : QPlainTextEdit(parent), m_look(std::move(look))
{
    setFrameShape(QFrame::NoFrame);
    setTabChangesFocus(true);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    // The viewport lies over the area, so filling it would hide the box painted below.
    viewport()->setAutoFillBackground(false);
    // Reacting to the change signal covers typing, pasting and setText() alike.
    connect(this, &QPlainTextEdit::textChanged, this, &AppTextArea::applyLimit);
    restyle();
    ThemeLook::follow(this, [this] { restyle(); });
}

void AppTextArea::setLook(AppTextFieldLook look)
{
    m_look = std::move(look);
    restyle();
}

void AppTextArea::restyle()
{
    setFont(fieldFont(m_look));
    setPalette(fieldPalette(palette(), m_look));
    viewport()->setPalette(palette());
    const QMargins &m = m_look.margins;
    setViewportMargins(m.left() + m_look.padding + iconInset(m_look), m.top() + m_look.paddingV,
                       m.right() + m_look.trailing + m_look.padding,
                       m.bottom() + m_look.paddingV + m_look.errorLineHeight());
    // Qt's default document margin would add to the padding already given by the viewport margins.
    document()->setDocumentMargin(0);
    if (m_hint)
        setPlaceholderText(m_hint());
    // The fixed height depends on font and margins, so it is worked out again once setLines() has
    // been used; 0 means it has not.
    if (m_lines > 0)
        setLines(m_lines);
    update();
}

void AppTextArea::setHint(std::function<QString()> hint)
{
    m_hint = std::move(hint);
    if (m_hint)
        setPlaceholderText(m_hint());
}

void AppTextArea::setMaxLength(int length)
{
    m_maxLength = std::max(0, length);
    applyLimit();
}

// Cuts the text after the fact. setPlainText() emits textChanged and so enters here again, but the
// cut text fits and that call returns at once. Replacing the text also clears the undo history.
void AppTextArea::applyLimit()
{
    if (m_maxLength <= 0)
        return;
    const QString text = toPlainText();
    if (text.size() <= m_maxLength)
        return;
    QTextCursor cursor = textCursor();
    // Saved before the replacement, which resets the cursor: with a limit of 5, "abcdefg" and the
    // cursor at 7 become "abcde" and 5.
    const int position = std::min(cursor.position(), m_maxLength);
    setPlainText(text.left(m_maxLength));
    cursor = textCursor();
    cursor.setPosition(position);
    setTextCursor(cursor);
}

void AppTextArea::setLines(int lines)
{
    m_lines = std::max(1, lines);
    const QMargins &m = m_look.margins;
    // Three lines at a spacing of 16, with the default padding and no margins or error line, give
    // 48 + 16 + 2 = 66 px.
    setFixedHeight(QFontMetrics(font()).lineSpacing() * m_lines + 2 * m_look.paddingV + m.top() + m.bottom()
                   + m_look.errorLineHeight() + 2);
}

void AppTextArea::setError(const QString &error)
{
    if (error == m_error)
        return;
    if (!m_look.errorLine && !error.isEmpty()) {
        m_look.errorLine = true;
        restyle();
    }
    m_error = error;
    setAccessibleDescription(error);
    update();
}

QRect AppTextArea::boxRect() const
{
    QRect box = rect().marginsRemoved(m_look.margins);
    box.setBottom(box.bottom() - m_look.errorLineHeight());
    return box;
}

bool AppTextArea::event(QEvent *event)
{
    // The area's own paint (around the viewport) draws the box.
    if (event->type() == QEvent::Paint) {
        QPainter p(this);
        paintField(p, boxRect(), m_look, hasFocus(), m_error, rect().bottom() - m_look.margins.bottom());
    }
    return QPlainTextEdit::event(event);
}

void AppTextArea::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Shift alone is tested, so Enter with Ctrl submits too. Returning before the base class keeps
    // the line break out of the text.
    if (m_submitOnEnter && enter && !(event->modifiers() & Qt::ShiftModifier)) {
        event->accept();
        emit submitted();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void AppTextArea::focusInEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusInEvent(event);
    // The outline is painted on the area, outside the viewport, so the area itself needs a repaint
    // when focus changes.
    update();
}

void AppTextArea::focusOutEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusOutEvent(event);
    update();
}
