/*
 * Decides whether a focus change shows as keyboard focus by combining the event's reason, the last
 * press seen by an application-wide event filter, and a flag raised while focus is being given
 * back. The filter exists only after watchInput() has run with an application object; until then
 * lastInputWasKey() is false and shows() with it. The rest moves focus inside a subtree and lets
 * Enter click buttons.
 */
#include "app/ui/keyboard_focus.h"

#include "app/core/theme/app_theme.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QEvent>
#include <QFocusEvent>
#include <QPointer>
#include <QWidget>

namespace {

class InputWatch : public QObject
{
public:
    using QObject::QObject;
    bool lastWasKey = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        // Qt sends ShortcutOverride first, and a key taken by a shortcut sends no KeyPress, so
        // both count.
        case QEvent::ShortcutOverride:
            lastWasKey = true;
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::TouchBegin:
        case QEvent::TabletPress:
            lastWasKey = false;
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }
};

class EnterClicks : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        auto *key = static_cast<QKeyEvent *>(event);
        auto *button = qobject_cast<QAbstractButton *>(watched);
        // Keypad Enter carries KeypadModifier, which is masked out; Ctrl+Enter and the like pass
        // through. Auto-repeat is left out so that holding the key clicks once.
        if (button && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && !key->isAutoRepeat()) {
            button->click();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

// Set while focus is given back to where a sheet opened by a click came from.
bool givingBackQuietly = false;

// The application owns the watch; the QPointer turns null when it goes, so later reads give false
// instead of reaching a deleted object.
QPointer<InputWatch> &watch()
{
    static QPointer<InputWatch> instance;
    return instance;
}

} // namespace

namespace KeyboardFocus {

void watchInput()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || watch())
        return;
    watch() = new InputWatch(app);
    app->installEventFilter(watch());
}

bool lastInputWasKey()
{
    return watch() && watch()->lastWasKey;
}

bool shows(const QFocusEvent *event)
{
    return !givingBackQuietly && event->reason() != Qt::MouseFocusReason && lastInputWasKey();
}

void giveBack(QWidget *widget, bool fromKeyboard)
{
    // The old value is put back rather than false, so a call nested in another keeps the outer
    // one's state.
    const bool was = givingBackQuietly;
    givingBackQuietly = !fromKeyboard;
    widget->setFocus(Qt::OtherFocusReason);
    givingBackQuietly = was;
}

QPen ringPen()
{
    return QPen(QColor::fromRgba(AppTheme::accent()), 2);
}

void clickOnEnter(QAbstractButton *button)
{
    static QPointer<EnterClicks> filter;
    if (!filter)
        filter = new EnterClicks(QCoreApplication::instance());
    // One filter serves all buttons; installing it again on the same button doesn't make Enter
    // click twice.
    button->installEventFilter(filter);
}

bool moveWithin(QWidget *root, bool next)
{
    QWidget *start = root->window()->focusWidget();
    // With focus outside `root`, the walk starts at `root` itself.
    if (!start || (start != root && !root->isAncestorOf(start)))
        start = root;
    // The focus chain is a ring, so the walk ends on coming back to `start`, which is not tried
    // itself.
    for (QWidget *w = next ? start->nextInFocusChain() : start->previousInFocusChain(); w && w != start;
         w = next ? w->nextInFocusChain() : w->previousInFocusChain()) {
        if (w == root || !root->isAncestorOf(w) || w->focusProxy())
            continue;
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled()) {
            w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return false;
}

} // namespace KeyboardFocus
