#pragma once

// The bottom buttons of the wallet pages:
// - NextBottomButton: the primary action, full width, 46 high, radius 8,
//   #2980FE with a white 15 / 600 label ("next" unless given); without an
//   action it is disabled and drawn on #D0D5DD. Padding 20, 8, 20, 16.
// - DeleteBottomButton: the secondary action, 48 high on white with a 1-px
//   #EEEEEE border, radius 12, label in the given colour; same padding.
// - TextBottomButton: a flat text button, full width, 44 high, #2376F1 15 /
//   500, padding 15 left, right and bottom.

#include <QAbstractButton>
#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>

namespace qv::wallet {

class WalletBottomButton : public QAbstractButton
{
    Q_OBJECT
public:
    enum class Kind { Next, Delete, Text };

    WalletBottomButton(Kind kind, QString label, QColor labelColor, QWidget *parent = nullptr);

    // The action; none disables the button (Next and Delete).
    void setAction(std::function<void()> action);
    // The label as shown ("next" of the wallet strings when none was given).
    QString labelText() const;
    Kind kind() const { return m_kind; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRect buttonRect() const;

    Kind m_kind;
    QString m_label;
    QColor m_labelColor;
    std::function<void()> m_action;
};

// Factories with the defaults of the design.
WalletBottomButton *nextBottomButton(const QString &label = {}, std::function<void()> onPressed = {},
                                     QWidget *parent = nullptr);
WalletBottomButton *deleteBottomButton(const QString &label, QColor color, std::function<void()> onPressed,
                                       QWidget *parent = nullptr);
WalletBottomButton *textBottomButton(const QString &label, std::function<void()> onPressed,
                                     QWidget *parent = nullptr);

} // namespace qv::wallet

namespace qv::wallet {

// A filled, rounded button of a dialog or card (fixed colours of the design).
class WalletPillButton : public QAbstractButton
{
    Q_OBJECT
public:
    WalletPillButton(QString label, QColor background, QColor foreground, qreal radius, int height,
                     QWidget *parent = nullptr);

    void setColors(QColor background, QColor foreground);
    void setDisabledBackground(QColor color) { m_disabledBackground = color; }
    QString labelText() const { return m_label; }
    void setLabel(const QString &label);
    void setBorder(QColor border) { m_border = border; }
    void setTextSize(qreal size, int weight)
    {
        m_textSize = size;
        m_weight = weight;
    }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_label;
    QColor m_background;
    QColor m_foreground;
    QColor m_disabledBackground;
    QColor m_border;
    qreal m_radius;
    int m_height;
    qreal m_textSize = 15;
    int m_weight = 600;
};

} // namespace qv::wallet
