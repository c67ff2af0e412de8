#pragma once

// The frame of a wallet page: the app bar, a scrolling body and the bottom
// buttons, on the page's background colour; and the clipboard of secrets.

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>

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

// Puts `text` on the clipboard and clears it after 60 s when it still holds
// it (recovery phrases and private keys).
void copySecretToClipboard(const QString &text);

} // namespace qv::wallet
