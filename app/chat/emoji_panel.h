#pragma once

#include <QColor>
#include <QScrollArea>
#include <QString>
#include <QTimer>

#include <functional>

struct AppPalette;
class EmojiGrid;

// The composer's emoji picker: the cells of EmojiText::entries() in a grid of
// 8 square columns (2 px apart, 8 px inner margin) that scrolls vertically.
// A click on a cell hands its code (never the emoji) to the callback; the
// composer inserts it at the caret. Hovering a cell shows its code as a
// tooltip after 400 ms. objectName "emojiPanel".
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
    // Hover: the palette's listRowHover; press: the accent blue at 8 % alpha.
    void applyPalette(const AppPalette &palette);

    int cellCount() const;
    // A cell's rectangle in the coordinates of grid().
    QRect cellRect(int index) const;
    QWidget *grid() const;

    QSize sizeHint() const override { return {kPopupWidth, kContentHeight}; }

signals:
    void emojiPicked(const QString &code);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class EmojiGrid;
    void pick(int index);

    EmojiGrid *m_grid;
    std::function<void(const QString &)> m_onPicked;
};
