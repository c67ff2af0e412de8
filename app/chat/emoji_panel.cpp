/*
 * Builds a scrolling grid of emoji and reports a chosen one by its code. A cell's index in the
 * grid is also its index in EmojiText::entries(), and that one number ties clicks, keys and hover
 * together. The cells decide nothing: they pass their index to the panel, which picks, moves the
 * focus or times the tooltip. Sizes run the other way: the viewport's width sets the grid's size,
 * and the grid's resize places the cells.
 */
#include "app/chat/emoji_panel.h"

#include "app/chat/chat_style.h"
#include "app/media/emoji_text.h"
#include "app/ui/app_tap_area.h"
#include "app/ui/theme_look.h"

#include <QKeyEvent>
#include <QPainter>
#include <QToolTip>

namespace {

// Hover: the list rows' hover; press: the chat's blue, faint.
AppTapArea::Style emojiCellStyle()
{
    AppTapArea::Style style;
    style.hoverFill = &AppTheme::listRowHover;
    style.pressedFill = &ChatStyle::bluePressed;
    style.radius = EmojiPanel::kCellRadius;
    return style;
}

} // namespace

// One emoji: its cell's box from the kit, the emoji painted over it.
class EmojiCell : public AppTapArea
{
public:
    EmojiCell(int index, EmojiPanel *panel, QWidget *parent)
        : AppTapArea(emojiCellStyle(), parent)
        , m_index(index)
        , m_panel(panel)
    {
        const EmojiEntry &entry = EmojiText::entries().at(index);
        setObjectName(QStringLiteral("emoji-cell"));
        setText(entry.emoji);
        setAccessibleName(entry.code);
        // Reached from the keyboard only: a click keeps the field's caret.
        setFocusPolicy(Qt::TabFocus);
        connect(this, &QAbstractButton::clicked, this, [this] { m_panel->pick(m_index); });
    }

protected:
    void paintContent(QPainter &p) override
    {
        QFont font = this->font();
        font.setPixelSize(EmojiPanel::kEmojiPixelSize);
        p.setFont(font);
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(rect(), Qt::AlignCenter, text());
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        // Only bare keys are offered to the panel. The others, and those it does not take, go on
        // to the button's own handling.
        if (event->modifiers() == Qt::NoModifier && m_panel->cellKey(m_index, event->key())) {
            event->accept();
            return;
        }
        AppTapArea::keyPressEvent(event);
    }
    void enterEvent(QEnterEvent *event) override
    {
        AppTapArea::enterEvent(event);
        m_panel->hovered(m_index, true);
    }
    void leaveEvent(QEvent *event) override
    {
        AppTapArea::leaveEvent(event);
        m_panel->hovered(m_index, false);
    }

private:
    int m_index;
    EmojiPanel *m_panel;
};

// The grid inside the panel's scroll area: the cells at their places.
class EmojiGrid : public QWidget
{
public:
    explicit EmojiGrid(EmojiPanel *panel) : QWidget(panel)
    {
        setObjectName(QStringLiteral("emojiGrid"));
        const int count = int(EmojiText::entries().size());
        m_cells.reserve(count);
        for (int i = 0; i < count; ++i)
            m_cells.append(new EmojiCell(i, panel, this));
    }

    // Whole pixels only: at width 392, 392 - 16 - 14 leaves 362, so a cell is 45 wide and 2 px
    // stay free at the right. The floor of 1 keeps the side positive in a very narrow panel.
    int cellSide() const
    {
        const int inner = width() - 2 * EmojiPanel::kMargin - (EmojiPanel::kColumns - 1) * EmojiPanel::kSpacing;
        return qMax(1, inner / EmojiPanel::kColumns);
    }

    // Has to reckon the side as cellSide() will once the grid is w wide, or the last row would not
    // fit the height. Rows round up: 20 cells make (20 + 7) / 8 = 3 rows, so w = 392 gives 16 + 3
    // * 45 + 2 * 2 = 155.
    int heightFor(int w) const
    {
        const int inner = w - 2 * EmojiPanel::kMargin - (EmojiPanel::kColumns - 1) * EmojiPanel::kSpacing;
        const int side = qMax(1, inner / EmojiPanel::kColumns);
        const int rows = (int(m_cells.size()) + EmojiPanel::kColumns - 1) / EmojiPanel::kColumns;
        return 2 * EmojiPanel::kMargin + rows * side + (rows - 1) * EmojiPanel::kSpacing;
    }

    QRect cellRect(int index) const
    {
        const int side = cellSide();
        const int row = index / EmojiPanel::kColumns;
        const int col = index % EmojiPanel::kColumns;
        return {EmojiPanel::kMargin + col * (side + EmojiPanel::kSpacing),
                EmojiPanel::kMargin + row * (side + EmojiPanel::kSpacing), side, side};
    }

    QList<EmojiCell *> m_cells;

protected:
    void resizeEvent(QResizeEvent *) override
    {
        for (int i = 0; i < m_cells.size(); ++i)
            m_cells[i]->setGeometry(cellRect(i));
    }
};

// The grid is created before the timer and the callbacks, so the cells' constructors may store the
// panel pointer but must not call through it.
EmojiPanel::EmojiPanel(QWidget *parent)
    : QScrollArea(parent)
    , m_grid(new EmojiGrid(this))
{
    setObjectName(QStringLiteral("emojiPanel"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // A click in the panel leaves the focus where it was (a scroll area
    // would take it).
    setFocusPolicy(Qt::NoFocus);
    // The grid's size comes from resizeEvent() below; a resizable widget would be sized by the
    // scroll area instead.
    setWidgetResizable(false);
    setWidget(m_grid);
    m_tooltip.setSingleShot(true);
    m_tooltip.setInterval(kTooltipDelayMs);
    connect(&m_tooltip, &QTimer::timeout, this, [this] {
        if (m_tooltipCell < 0)
            return;
        QWidget *c = cell(m_tooltipCell);
        QToolTip::showText(c->mapToGlobal(c->rect().bottomLeft()), EmojiText::entries().at(m_tooltipCell).code, c,
                           c->rect());
    });
}

int EmojiPanel::cellCount() const
{
    return int(m_grid->m_cells.size());
}

QRect EmojiPanel::cellRect(int index) const
{
    return m_grid->cellRect(index);
}

QWidget *EmojiPanel::grid() const
{
    return m_grid;
}

AppTapArea *EmojiPanel::cell(int index) const
{
    return index >= 0 && index < m_grid->m_cells.size() ? m_grid->m_cells[index] : nullptr;
}

void EmojiPanel::focusCell(int index)
{
    AppTapArea *c = cell(std::clamp(index, 0, cellCount() - 1));
    if (!c)
        return;
    c->setFocus(Qt::TabFocusReason);
    ensureWidgetVisible(c, 0, kMargin);
}

int EmojiPanel::focusedCell() const
{
    for (int i = 0; i < m_grid->m_cells.size(); ++i)
        if (m_grid->m_cells[i]->hasFocus())
            return i;
    return -1;
}

// An arrow counts as taken even when it cannot move, so it does not go on to scroll the area. Left
// and Right run on across row ends. With 20 cells, Down from 10 goes to 18, but from 13 it would
// need 21, past the last index 19, and stays.
bool EmojiPanel::cellKey(int index, int key)
{
    const int last = cellCount() - 1;
    switch (key) {
    case Qt::Key_Left:
        focusCell(std::max(0, index - 1));
        return true;
    case Qt::Key_Right:
        focusCell(std::min(last, index + 1));
        return true;
    case Qt::Key_Up:
        if (index - kColumns >= 0)
            focusCell(index - kColumns);
        return true;
    case Qt::Key_Down:
        if (index + kColumns <= last)
            focusCell(index + kColumns);
        return true;
    case Qt::Key_Escape:
        if (!m_onEscape)
            return false;
        m_onEscape();
        return true;
    default:
        return false;
    }
}

// One timer serves all cells and restarts at each cell entered. A leave cancels only while its own
// cell is pending, so a leave of cell 3 that comes after the entry of cell 4 does not stop the
// tooltip of 4.
void EmojiPanel::hovered(int index, bool inside)
{
    if (inside) {
        m_tooltipCell = index;
        QToolTip::hideText();
        m_tooltip.start();
    } else if (m_tooltipCell == index) {
        m_tooltipCell = -1;
        m_tooltip.stop();
    }
}

void EmojiPanel::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    // The viewport's width already leaves out a visible scroll bar. When the bar comes or goes the
    // viewport is resized, and this runs again with the new width.
    const int w = viewport()->width();
    m_grid->resize(w, m_grid->heightFor(w));
}

void EmojiPanel::pick(int index)
{
    const QString code = EmojiText::entries().at(index).code;
    emit emojiPicked(code);
    if (m_onPicked)
        m_onPicked(code);
}
