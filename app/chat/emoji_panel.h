#pragma once

#include <QScrollArea>
#include <QString>
#include <QTimer>

#include <functional>

class AppTapArea;
class EmojiGrid;

// The composer's emoji picker: the cells of EmojiText::entries() in a grid of
// 8 square columns (2 px apart, 8 px inner margin) that scrolls vertically.
// Each cell is a tap area ("emoji-cell", its text the emoji) that hands its
// code (never the emoji) to the callback; the composer inserts it at the
// caret. Hovering a cell shows its code as a tooltip after 400 ms.
//
// A click leaves the keyboard focus where it was (the composer's field keeps
// its caret). From the keyboard (focusCell()), the arrows move between the
// cells, Space and Enter insert the focused one and Escape hands back to the
// owner (setOnEscape). objectName "emojiPanel".
class EmojiPanel : public QScrollArea
{
    Q_OBJECT
public:
    static constexpr int kColumns = 8;
    static constexpr int kSpacing = 2;
    static constexpr int kMargin = 8;
    static constexpr int kEmojiPixelSize = 22;
    static constexpr int kCellRadius = 4;
    static constexpr int kTooltipDelayMs = 400;
    // The size the popup gives it (width; height of the content area).
    static constexpr int kPopupWidth = 392;
    static constexpr int kContentHeight = 268;

    explicit EmojiPanel(QWidget *parent = nullptr);

    void setOnPicked(std::function<void(const QString &code)> onPicked) { m_onPicked = std::move(onPicked); }
    void setOnEscape(std::function<void()> onEscape) { m_onEscape = std::move(onEscape); }

    int cellCount() const;
    // A cell's rectangle in the coordinates of grid().
    QRect cellRect(int index) const;
    QWidget *grid() const;
    AppTapArea *cell(int index) const;
    // Gives the keyboard focus to a cell (clamped to the grid) and scrolls it into view.
    void focusCell(int index);
    // The cell with the keyboard focus, or -1.
    int focusedCell() const;

    QSize sizeHint() const override { return {kPopupWidth, kContentHeight}; }

signals:
    void emojiPicked(const QString &code);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class EmojiGrid;
    friend class EmojiCell;
    void pick(int index);
    // The keys of a focused cell: arrows, Escape; true when taken.
    bool cellKey(int index, int key);
    void hovered(int index, bool inside);

    EmojiGrid *m_grid;
    QTimer m_tooltip;
    int m_tooltipCell = -1;
    std::function<void(const QString &)> m_onPicked;
    std::function<void()> m_onEscape;
};
