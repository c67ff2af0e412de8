#pragma once

// The frame of a wallet page: the app bar, a scrolling body and the bottom
// buttons, on the page's background colour; and small text helpers with the
// wallet's fixed colours.

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace qv::wallet {

class CommonAppBar;

class WalletPageFrame : public QWidget
{
    Q_OBJECT
public:
    WalletPageFrame(const QString &title, QColor background, QWidget *parent = nullptr);

    CommonAppBar *appBar() const { return m_bar; }
    // The scrolling body's column.
    QVBoxLayout *body() const { return m_body; }
    QWidget *bodyWidget() const { return m_bodyWidget; }
    // Appends a widget under the scrolling body (bottom buttons).
    void addBottom(QWidget *widget);

private:
    CommonAppBar *m_bar;
    QVBoxLayout *m_body;
    QWidget *m_bodyWidget;
    QVBoxLayout *m_page;
};

// A label in a fixed colour of the wallet pages.
QLabel *walletLabel(const QString &text, qreal size, int weight, QColor color, QWidget *parent = nullptr,
                    bool wrap = true);

// A widget that paints a rounded card (fill, optional border) behind its layout.
class WalletCard : public QWidget
{
    Q_OBJECT
public:
    WalletCard(QColor fill, qreal radius, QColor border = QColor(), QWidget *parent = nullptr);
    void setBorder(QColor border);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_fill;
    qreal m_radius;
    QColor m_border;
};

// Puts `text` on the clipboard and clears it after 60 s when it still holds
// it (recovery phrases and private keys).
void copySecretToClipboard(const QString &text);

} // namespace qv::wallet
