#pragma once

// The desktop frame of a pushed wallet page in the Assets tab: black at 45 %
// over the whole area (a press on it runs the dismiss action) and, centred, a
// card 430 wide and (height - 48) high clamped to 520..820, radius 16, on the
// theme's dialog-card background, holding the page. Presses inside the card
// stay there.

#include <QPointer>
#include <QWidget>

#include <functional>

class AppNavigator;

namespace qv::wallet {

class WalletPhoneStage : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kCardWidth = 430;
    static constexpr int kMinHeight = 520;
    static constexpr int kMaxHeight = 820;

    WalletPhoneStage(QWidget *page, std::function<void()> onDismiss, QWidget *parent = nullptr);

    QWidget *page() const { return m_page; }
    // The card inside this widget for its current size.
    QRect cardRect() const;
    static QRect cardRectFor(QSize area);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QPointer<QWidget> m_page;
    std::function<void()> m_onDismiss;
};

// Shows every page pushed above `navigator`'s home in a phone stage (the
// Assets tab); a press beside the card pops the page.
void usePhoneStage(AppNavigator &navigator);

} // namespace qv::wallet
