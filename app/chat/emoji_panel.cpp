#include "app/chat/emoji_panel.h"

#include "app/media/emoji_text.h"
#include "app/core/theme/app_palette.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

// The painted grid inside the panel's scroll area.
class EmojiGrid : public QWidget
{
public:
    explicit EmojiGrid(EmojiPanel *panel)
        : QWidget(panel)
        , m_panel(panel)
    {
        setObjectName(QStringLiteral("emojiGrid"));
        setMouseTracking(true);
        m_tooltip.setSingleShot(true);
        m_tooltip.setInterval(EmojiPanel::kTooltipDelayMs);
        connect(&m_tooltip, &QTimer::timeout, this, [this]() {
            if (m_hover >= 0)
                QToolTip::showText(mapToGlobal(cellRect(m_hover).bottomLeft()),
                                   EmojiText::entries().at(m_hover).code, this, cellRect(m_hover));
        });
    }

    int cellSide() const
    {
        const int inner = width() - 2 * EmojiPanel::kMargin - (EmojiPanel::kColumns - 1) * EmojiPanel::kSpacing;
        return qMax(1, inner / EmojiPanel::kColumns);
    }

    int heightFor(int w) const
    {
        const int inner = w - 2 * EmojiPanel::kMargin - (EmojiPanel::kColumns - 1) * EmojiPanel::kSpacing;
        const int side = qMax(1, inner / EmojiPanel::kColumns);
        const int rows = (int(EmojiText::entries().size()) + EmojiPanel::kColumns - 1) / EmojiPanel::kColumns;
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

    int cellAt(const QPoint &p) const
    {
        for (int i = 0; i < EmojiText::entries().size(); ++i)
            if (cellRect(i).contains(p))
                return i;
        return -1;
    }

    QColor hover;
    QColor splash;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QFont font = this->font();
        font.setPixelSize(EmojiPanel::kEmojiPixelSize);
        p.setFont(font);
        const auto &entries = EmojiText::entries();
        for (int i = 0; i < entries.size(); ++i) {
            const QRect r = cellRect(i);
            if (!r.intersects(event->rect()))
                continue;
            const QColor fill = i == m_pressed ? splash : i == m_hover ? hover : QColor();
            if (fill.isValid()) {
                QPainterPath path;
                path.addRoundedRect(r, EmojiPanel::kCellRadius, EmojiPanel::kCellRadius);
                p.fillPath(path, fill);
            }
            p.drawText(r, Qt::AlignCenter, entries.at(i).emoji);
        }
    }

    void mouseMoveEvent(QMouseEvent *event) override
    {
        const int cell = cellAt(event->position().toPoint());
        if (cell == m_hover)
            return;
        m_hover = cell;
        QToolTip::hideText();
        if (cell >= 0)
            m_tooltip.start();
        else
            m_tooltip.stop();
        update();
    }

    void leaveEvent(QEvent *) override
    {
        m_hover = -1;
        m_pressed = -1;
        m_tooltip.stop();
        update();
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        m_pressed = cellAt(event->position().toPoint());
        update();
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        const int cell = cellAt(event->position().toPoint());
        const bool tapped = cell >= 0 && cell == m_pressed;
        m_pressed = -1;
        update();
        if (tapped)
            m_panel->pick(cell);
    }

private:
    EmojiPanel *m_panel;
    QTimer m_tooltip;
    int m_hover = -1;
    int m_pressed = -1;
};

EmojiPanel::EmojiPanel(QWidget *parent)
    : QScrollArea(parent)
    , m_grid(new EmojiGrid(this))
{
    setObjectName(QStringLiteral("emojiPanel"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setWidgetResizable(false);
    setWidget(m_grid);
    applyPalette(AppPalette::light());
}

void EmojiPanel::applyPalette(const AppPalette &palette)
{
    m_grid->hover = QColor::fromRgba(palette.listRowHover);
    QColor accent = palette.isDark() ? QColor(0x0A, 0x84, 0xFF) : QColor(0x00, 0x7A, 0xFF);
    accent.setAlphaF(0.08f);
    m_grid->splash = accent;
    m_grid->update();
}

int EmojiPanel::cellCount() const
{
    return int(EmojiText::entries().size());
}

QRect EmojiPanel::cellRect(int index) const
{
    return m_grid->cellRect(index);
}

QWidget *EmojiPanel::grid() const
{
    return m_grid;
}

void EmojiPanel::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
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
