#pragma once

// A tap area over child widgets of the wallet's pages (a check row, a card to
// choose, a copy or clear button): it runs its action when clicked and paints
// its own box behind the children, every colour a role read when painting, so
// the box follows the theme.
//
// Main thread.

#include "app/ui/app_tap_area.h"

#include <functional>

namespace qv::wallet {

// The box a WalletTapBox paints.
struct WalletTapLook
{
    ColorRef fill;        // none: no box
    ColorRef border;      // 1.5 px on the box's edge; none: no outline
    qreal radius = 0;
    qreal inset = 0;      // the box from the widget's edges
    ColorRef rule;        // a hairline across the area; none: no rule
    bool ruleAtTop = false; // else at the bottom
    qreal ruleInset = 0;  // a rule at the top starts this far in
    bool crisp = false;   // painted without antialiasing
};

class WalletTapBox : public AppTapArea
{
    Q_OBJECT
public:
    WalletTapBox(std::function<void()> onTap, QWidget *parent, WalletTapLook look = {});

    const WalletTapLook &look() const { return m_look; }
    void setLook(WalletTapLook look);

protected:
    void paintContent(QPainter &painter) override;

private:
    WalletTapLook m_look;
};

} // namespace qv::wallet
