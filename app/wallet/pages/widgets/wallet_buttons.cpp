/*
 * Builds the wallet's buttons from kit buttons and style entries. A bottom button keeps its action
 * in a named child object, which setBottomAction finds again, so a page can swap the action while
 * holding a plain AppButton. The builders set the first action through that same function, so the
 * enabled state follows one rule from the start. Pill and icon buttons have no such child, and
 * their callers connect the click themselves.
 */
#include "app/wallet/pages/widgets/wallet_buttons.h"

#include "app/ui/mobile_tones.h"
#include "app/wallet/pages/wallet_style.h"
#include "app/wallet/pages/widgets/wallet_text.h"

#include <QPointer>

namespace qv::wallet {

namespace {

// Holds a bottom button's action; a text button is never disabled by it.
class BottomAction : public QObject
{
public:
    // The button is the parent, so the holder is deleted with it and can be found among its
    // children. The click is connected once and reads `action` when it happens, so replacing the
    // action needs no reconnecting.
    BottomAction(AppButton *button, bool alwaysEnabled) : QObject(button), m_alwaysEnabled(alwaysEnabled)
    {
        setObjectName(QStringLiteral("wallet-bottom-action"));
        connect(button, &QAbstractButton::clicked, this, [this] {
            // A text button stays enabled without an action, and calling an empty std::function
            // would throw.
            if (action)
                action();
        });
    }
    std::function<void()> action;
    const bool m_alwaysEnabled;
};

AppButton *bottomButton(AppButton::Style style, const QString &label, int height, bool alwaysEnabled,
                        std::function<void()> onPressed, QWidget *parent)
{
    auto *button = new AppButton(std::move(style), [label] { return label; }, parent);
    button->setMinimumExtent(QSize(0, height));
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Has to exist before the next call, which looks it up by name; the other way round the action
    // would be dropped and the enabled state left unset.
    new BottomAction(button, alwaysEnabled);
    setBottomAction(button, std::move(onPressed));
    return button;
}

} // namespace

AppButton *nextBottomButton(const QString &label, std::function<void()> onPressed, QWidget *parent)
{
    const WalletStyle::BottomButton &look = WalletStyle::kNextButton;
    const QString shown = label.isEmpty() ? wt(u"next") : label;
    auto *b = bottomButton(look.look, shown, look.height, false, std::move(onPressed), parent);
    setDisabledLook(b, &MobileTone::border, &MobileTone::textSecondary);
    b->setObjectName(QStringLiteral("wallet-next-button"));
    return b;
}

AppButton *deleteBottomButton(const QString &label, ColorRef color, std::function<void()> onPressed, QWidget *parent)
{
    const WalletStyle::BottomButton &look = WalletStyle::kDeleteButton;
    // A copy, since the style entry is shared and const; only this button gets the colour.
    AppButton::Style style = look.look;
    style.foreground = std::move(color);
    auto *b = bottomButton(std::move(style), label, look.height, false, std::move(onPressed), parent);
    b->setObjectName(QStringLiteral("wallet-delete-button"));
    return b;
}

AppButton *textBottomButton(const QString &label, std::function<void()> onPressed, QWidget *parent)
{
    const WalletStyle::BottomButton &look = WalletStyle::kTextButton;
    auto *b = bottomButton(look.look, label, look.height, true, std::move(onPressed), parent);
    b->setObjectName(QStringLiteral("wallet-text-button"));
    return b;
}

void setBottomAction(AppButton *button, std::function<void()> action)
{
    // BottomAction has no Q_OBJECT, so findChild can't search for its type. The name stands in for
    // the type check, so no other direct child of a button may use it.
    auto *holder = static_cast<BottomAction *>(
        button->findChild<QObject *>(QStringLiteral("wallet-bottom-action"), Qt::FindDirectChildrenOnly));
    // On a button not made by bottomButton the action is discarded and the enabled state stays as
    // it was.
    if (!holder)
        return;
    holder->action = std::move(action);
    // An empty action disables a next or delete button and a later non-empty one enables it again,
    // overriding any setEnabled() a page did in between.
    if (!holder->m_alwaysEnabled)
        button->setEnabled(bool(holder->action));
}

AppButton *walletPillButton(const QString &label, const WalletStyle::SizedButton &look, QWidget *parent)
{
    auto *button = new AppButton(look.look, [label] { return label; }, parent);
    button->setMinimumExtent(QSize(0, look.height));
    button->setFixedHeight(look.height);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return button;
}

AppIconButton *walletIconButton(const QString &icon, int size, ColorRef color, QWidget *parent)
{
    // The padding is the total for both sides, so the icon gets half of it on each.
    const int box = size + WalletStyle::kIconButtonPadding;
    auto *button = new AppIconButton(icon, size, QSize(box, box), parent);
    button->setColor(std::move(color));
    return button;
}

void setDisabledLook(AppButton *button, ColorRef fill, ColorRef label)
{
    button->setDisabledBackground(fill);
    button->setDisabledForeground(label);
}

} // namespace qv::wallet
