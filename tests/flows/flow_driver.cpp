#include "flows/flow_driver.h"

#include "app/chat/bubbles/text_body.h"
#include "app/ui/app_button.h"
#include "app/ui/app_nav_rail.h"
#include "app/ui/app_navigator.h"
#include "app/ui/app_overlay.h"
#include "app/ui/app_popup.h"
#include "app/ui/app_snack_bar.h"
#include "app/ui/app_text_field.h"
#include "app/ui/profile_chrome_widgets.h"
#include "app/webview/web_view.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QJsonDocument>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>
#include <QWheelEvent>
#include <QWindow>
#include <QImage>

#include <algorithm>
#include <limits>
#include <optional>

namespace qv::flows {

namespace {

// One place a person could act on: a widget, one row of a list view, or a
// painted area of a widget.
struct Spot
{
    QWidget *widget = nullptr;      // the widget (for a row: the view's viewport)
    QPoint point;                   // in widget coordinates
    QString text;                   // what it shows
    bool row = false;
    bool area = false;              // a painted area: `rect` in widget coordinates
    QRect rect;
    bool aimed = false;             // `point` was asked for (a card's close mark), not chosen
};

// The painted areas a widget lists (see Target), or nothing.
struct Area
{
    QString name;
    QString text;
    QString item;
    QRect rect;
};

QList<Area> areasOf(QWidget *w)
{
    QList<Area> out;
    if (w->metaObject()->indexOfMethod("hitAreas()") < 0)
        return out;
    QVariantList list;
    if (!QMetaObject::invokeMethod(w, "hitAreas", Qt::DirectConnection, Q_RETURN_ARG(QVariantList, list)))
        return out;
    for (const QVariant &v : std::as_const(list)) {
        const QVariantMap m = v.toMap();
        out.append(Area{m.value(QStringLiteral("name")).toString(), m.value(QStringLiteral("text")).toString(),
                        m.value(QStringLiteral("item")).toString(), m.value(QStringLiteral("rect")).toRect()});
    }
    return out;
}

// The part of a widget where its painted areas can be seen: a scroll area's
// viewport, else the widget.
QRect paintedPort(QWidget *w)
{
    if (auto *area = qobject_cast<QAbstractScrollArea *>(w))
        return area->viewport()->geometry();
    return w->rect();
}

// Whether an area shows: its middle inside the visible part of the surface
// that paints it (a scroll area's viewport, else the widget).
bool areaShows(QWidget *w, const QRect &rect)
{
    auto *scroll = qobject_cast<QAbstractScrollArea *>(w);
    QWidget *surface = scroll ? scroll->viewport() : w;
    return paintedPort(w).contains(rect.center())
           && surface->visibleRegion().contains(surface->mapFrom(w, rect.center()));
}

QString plain(const QString &text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    QTextDocument doc;
    doc.setHtml(text);
    return doc.toPlainText();
}

// The text a widget shows, as far as a person can read it.
QString textOf(const QWidget *w)
{
    if (auto *b = qobject_cast<const AppButton *>(w))
        return b->labelText();
    if (auto *e = qobject_cast<const NavRailEntry *>(w))
        return e->item().label ? e->item().label() : QString();
    if (auto *c = qobject_cast<const ChromeText *>(w))
        return c->text();
    if (auto *snack = qobject_cast<const AppSnackBar *>(w))
        return snack->text();
    if (auto *t = qobject_cast<const TextBody *>(w))
        return t->shownText();
    if (auto *l = qobject_cast<const QLabel *>(w))
        return plain(l->text());
    if (auto *b = qobject_cast<const QAbstractButton *>(w); b && !b->text().isEmpty())
        return b->text();
    if (auto *e = qobject_cast<const QLineEdit *>(w))
        return e->text().isEmpty() ? e->placeholderText() : e->text();
    if (auto *e = qobject_cast<const QTextEdit *>(w))
        return e->toPlainText().isEmpty() ? e->placeholderText() : e->toPlainText();
    if (auto *e = qobject_cast<const QPlainTextEdit *>(w))
        return e->toPlainText().isEmpty() ? e->placeholderText() : e->toPlainText();
    // Painted widgets of the features say what they show through the
    // accessibility name, or a "text" property.
    if (!w->accessibleName().isEmpty())
        return w->accessibleName();
    const QVariant text = w->property("text");
    return text.typeId() == QMetaType::QString ? text.toString() : QString();
}

QString describe(const QWidget *w)
{
    if (!w)
        return QStringLiteral("nothing");
    QString out = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty())
        out += QStringLiteral(" \"%1\"").arg(w->objectName());
    const QString text = textOf(w).left(40);
    if (!text.isEmpty())
        out += QStringLiteral(" showing \"%1\"").arg(text);
    // The nearest named ancestor says where it sits.
    for (const QWidget *p = w->parentWidget(); p; p = p->parentWidget()) {
        if (!p->objectName().isEmpty() && !p->objectName().startsWith(QLatin1String("qt_"))) {
            out += QStringLiteral(" in %1 \"%2\"").arg(QString::fromLatin1(p->metaObject()->className()), p->objectName());
            break;
        }
    }
    return out;
}

// Visible top-level windows, the most likely front ones first: the active
// popup, the active modal dialog, then dialogs and other windows.
QList<QWidget *> windowsFrontFirst()
{
    QList<QWidget *> out;
    const auto add = [&out](QWidget *w) {
        if (w && w->isVisible() && !out.contains(w))
            out.append(w);
    };
    add(QApplication::activePopupWidget());
    add(QApplication::activeModalWidget());
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->windowType() == Qt::Dialog || w->windowType() == Qt::Sheet || w->windowType() == Qt::Tool)
            add(w);
    for (QWidget *w : QApplication::topLevelWidgets())
        add(w);
    return out;
}

// The part of a widget its ancestors do not clip away, in its own
// coordinates (QWidget::visibleRegion() also takes away its opaque children).
QRect clipRectOf(const QWidget *w)
{
    QRect r = w->rect();
    QPoint offset;
    for (const QWidget *p = w; !p->isWindow() && p->parentWidget(); p = p->parentWidget()) {
        offset += p->pos();
        r &= p->parentWidget()->rect().translated(-offset);
    }
    return r;
}

bool onScreen(const QWidget *w)
{
    return w->isVisible() && !w->visibleRegion().isEmpty() && w->window()->isVisible();
}

// On screen itself or through what it holds: a page wholly covered by its own
// opaque frame has no visible region of its own, yet a person sees it.
bool shown(const QWidget *w)
{
    if (!w->isVisible() || !w->window()->isVisible())
        return false;
    if (onScreen(w))
        return true;
    const QList<QWidget *> inside = w->findChildren<QWidget *>();
    return std::any_of(inside.begin(), inside.end(), [](const QWidget *c) { return onScreen(c); });
}

QWidget *namedWidget(const QString &name)
{
    for (QWidget *top : windowsFrontFirst()) {
        if (top->objectName() == name)
            return top;
        for (QWidget *w : top->findChildren<QWidget *>(name))
            if (shown(w))
                return w;
    }
    return nullptr;
}

bool textMatches(const QString &shown, const Target &t)
{
    if (shown.isEmpty())
        return false;
    return t.partial ? shown.contains(t.text) : shown.trimmed() == t.text;
}

// The rows of a list view that show on screen, with their texts.
void collectRows(QAbstractItemView *view, const std::function<void(const QModelIndex &, const QRect &)> &each)
{
    QAbstractItemModel *model = view->model();
    if (!model)
        return;
    const QRect port = view->viewport()->rect();
    std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
        for (int r = 0; r < model->rowCount(parent); ++r) {
            const QModelIndex index = model->index(r, 0, parent);
            const QRect rect = view->visualRect(index).intersected(port);
            if (!rect.isEmpty())
                each(index, rect);
            if (model->hasChildren(index))
                walk(index);
        }
    };
    walk(view->rootIndex());
}

QString rowText(const QModelIndex &index)
{
    const QString display = index.data(Qt::DisplayRole).toString();
    return display.isEmpty() ? index.data(Qt::AccessibleTextRole).toString() : display;
}

bool areaMatches(const Area &a, const Target &t)
{
    if (t.name.isEmpty() && t.text.isEmpty())
        return false;
    if (!t.name.isEmpty() && a.name != t.name)
        return false;
    if (!t.text.isEmpty() && !textMatches(a.text, t))
        return false;
    return t.item.isEmpty() || a.item.contains(t.item);
}

// Every on-screen spot that matches the target, front windows first; with
// `scrolledAway`, also painted areas scrolled out of their view.
QList<Spot> findSpots(const Target &t, bool scrolledAway = false)
{
    QList<Spot> out;
    for (QWidget *top : windowsFrontFirst()) {
        QList<QWidget *> scopes{top};
        if (!t.within.isEmpty()) {
            scopes.clear();
            if (top->objectName() == t.within)
                scopes << top;
            for (QWidget *w : top->findChildren<QWidget *>(t.within))
                if (shown(w))
                    scopes << w;
        }
        QList<QWidget *> widgets;
        for (QWidget *scope : scopes) {
            widgets << scope;
            widgets += scope->findChildren<QWidget *>();
        }
        for (QWidget *w : widgets) {
            // A page, a list or a text field is seen through its contents (a
            // list or field without a frame is covered by its viewport); any
            // other text must show itself.
            const bool seenThrough = t.text.isEmpty() || qobject_cast<QAbstractScrollArea *>(w);
            if (!(seenThrough ? shown(w) : onScreen(w)))
                continue;
            for (const Area &a : areasOf(w))
                if (areaMatches(a, t) && (scrolledAway || areaShows(w, a.rect)))
                    out.append(Spot{w, a.rect.center(), a.text, false, true, a.rect});
            if (!t.item.isEmpty())
                continue; // an item names painted areas only
            if (!t.name.isEmpty() && w->objectName() != t.name)
                continue;
            if (!t.text.isEmpty()) {
                // The rows a menu card paints.
                if (auto *menu = qobject_cast<AppPopupMenu *>(w)) {
                    for (int i = 0; i < menu->items().size(); ++i)
                        if (textMatches(menu->items().at(i).label, t))
                            out.append(Spot{menu, menu->itemRect(i).center(), menu->items().at(i).label, true});
                }
                if (auto *view = qobject_cast<QAbstractItemView *>(w)) {
                    collectRows(view, [&](const QModelIndex &index, const QRect &rect) {
                        const QString text = rowText(index);
                        if (textMatches(text, t))
                            out.append(Spot{view->viewport(), rect.center(), text, true});
                    });
                }
                if (!textMatches(textOf(w), t))
                    continue;
            }
            // A widget inside a scroll area counts once it is scrolled into view.
            out.append(Spot{w, {}, textOf(w), false});
        }
    }
    return out;
}

// A point of the widget a person can see: the middle of the visible part.
std::optional<QPoint> visiblePoint(QWidget *w)
{
    QRegion region = w->visibleRegion();
    // A field whose viewport covers it whole shows through that viewport.
    if (region.isEmpty())
        for (QWidget *c : w->findChildren<QWidget *>())
            if (onScreen(c))
                region += c->visibleRegion().translated(c->mapTo(w, QPoint(0, 0)));
    // Else clipped away, or filled by children that take the press for it.
    if (region.isEmpty())
        region = clipRectOf(w);
    if (region.isEmpty())
        return std::nullopt;
    const QPoint mid = w->rect().center();
    if (region.contains(mid))
        return mid;
    QRect best;
    for (const QRect &r : region)
        if (r.width() * r.height() > best.width() * best.height())
            best = r;
    return best.center();
}

// Scrolls the enclosing scroll areas so that the widget shows (as a person
// scrolls to it): the point aimed at when there is one, else the whole widget
// where it fits. A widget taller or wider than its view that already shows in
// part is left where it is (a person does not scroll a long list to its
// middle before pressing what they see).
void scrollIntoView(QWidget *w, std::optional<QPoint> aimedAt = std::nullopt)
{
    for (QWidget *p = w->parentWidget(); p; p = p->parentWidget()) {
        auto *area = qobject_cast<QScrollArea *>(p);
        if (!area || !area->widget() || !area->widget()->isAncestorOf(w))
            continue;
        if (aimedAt) {
            const QPoint inContent = w->mapTo(area->widget(), *aimedAt);
            area->ensureVisible(inContent.x(), inContent.y(), 4, 4);
            continue;
        }
        const QSize port = area->viewport()->size();
        const bool fits = w->width() <= port.width() && w->height() <= port.height();
        if (fits || w->visibleRegion().isEmpty())
            area->ensureWidgetVisible(w, 4, 4);
    }
}

// Scrolls a painted area toward the middle of its view with the mouse wheel,
// one notch per call (as a person scrolls to it); false when it already shows.
bool wheelTowards(const Spot &spot)
{
    auto *area = qobject_cast<QAbstractScrollArea *>(spot.widget);
    if (areaShows(spot.widget, spot.rect))
        return false;
    if (!area) {
        scrollIntoView(spot.widget);
        return true;
    }
    QWidget *port = area->viewport();
    const QPoint at = port->rect().center();
    const int notch = spot.rect.center().y() < paintedPort(spot.widget).center().y() ? 120 : -120;
    QWheelEvent wheel(at, port->mapToGlobal(at), QPoint(), QPoint(0, notch), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(port, &wheel);
    return true;
}

// Why a click at the spot would not reach it, or nothing when it would.
std::optional<QString> blocker(Spot &spot)
{
    QWidget *w = spot.widget;
    if (spot.area) {
        if (!w->isEnabled())
            return QStringLiteral("%1 is disabled").arg(describe(w));
        if (!areaShows(w, spot.rect))
            return QStringLiteral("\"%1\" of %2 is out of view (scrolled away or covered)").arg(spot.text, describe(w));
    } else if (!spot.row) {
        if (!w->isEnabled())
            return QStringLiteral("%1 is disabled").arg(describe(w));
        if (spot.aimed) {
            if (!w->rect().contains(spot.point) || !clipRectOf(w).contains(spot.point))
                return QStringLiteral("the point (%1, %2) of %3 is clipped out of view")
                    .arg(spot.point.x())
                    .arg(spot.point.y())
                    .arg(describe(w));
        } else {
            std::optional<QPoint> p = visiblePoint(w);
            if (!p)
                return QStringLiteral("%1 is clipped out of its window").arg(describe(w));
            spot.point = *p;
        }
    } else if (!w->isEnabled()) {
        return QStringLiteral("the list of %1 is disabled").arg(describe(w));
    }
    QWidget *top = w->window();
    const QPoint inTop = w->mapTo(top, spot.point);
    if (!top->rect().contains(inTop))
        return QStringLiteral("%1 lies outside its window").arg(describe(w));
    if (QWidget *popup = QApplication::activePopupWidget(); popup && popup != top)
        return QStringLiteral("%1 is covered by the open popup %2").arg(describe(w), describe(popup));
    if (QWidget *modal = QApplication::activeModalWidget(); modal && modal != top && !modal->isAncestorOf(top))
        return QStringLiteral("%1 is covered by the modal dialog %2").arg(describe(w), describe(modal));
    // A dialog window of this window standing over the point.
    const QPoint global = top->mapToGlobal(inTop);
    for (QWidget *other : QApplication::topLevelWidgets()) {
        if (other == top || !other->isVisible() || other->windowType() == Qt::ToolTip)
            continue;
        if ((other->windowType() == Qt::Dialog || other->windowType() == Qt::Tool || other->windowType() == Qt::Sheet)
            && other->parentWidget() && other->parentWidget()->window() == top && other->frameGeometry().contains(global))
            return QStringLiteral("%1 is covered by the window %2").arg(describe(w), describe(other));
    }
    QWidget *hit = top->childAt(inTop);
    if (!hit)
        hit = top;
    if (spot.area) {
        // Only the painted surface itself takes the press (not a field or
        // button placed over it).
        auto *scroll = qobject_cast<QAbstractScrollArea *>(w);
        if (hit != w && !(scroll && hit == scroll->viewport()))
            return QStringLiteral("\"%1\" of %2 is covered by %3").arg(spot.text, describe(w), describe(hit));
        return std::nullopt;
    }
    // A label that lets clicks through to its row counts as the row.
    const bool passesThrough = hit->isAncestorOf(w) && w->testAttribute(Qt::WA_TransparentForMouseEvents);
    if (hit != w && !w->isAncestorOf(hit) && !passesThrough)
        return QStringLiteral("%1 is covered by %2").arg(describe(w), describe(hit));
    return std::nullopt;
}

[[nodiscard]] bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    if (done())
        return true;
    return QTest::qWaitFor(done, timeoutMs);
}

// The window of the last click: on a desktop the window a person clicked is
// the active one; offscreen the activation may not have come yet.
QPointer<QWidget> g_clickedWindow;

// Gives the window a moment to become the active one. Offscreen it may not
// come at all, and the click lands all the same: a wait in vain is no fault.
void activate(QWidget *top)
{
    g_clickedWindow = top;
    if (top->isActiveWindow())
        return;
    top->activateWindow();
    (void)QTest::qWaitFor([top] { return top->isActiveWindow(); }, 1000);
}

FlowStep click(const QJsonObject &command)
{
    const Target t = Target::fromJson(command);
    const QString button = command.value(QStringLiteral("button")).toString(QStringLiteral("left"));
    const bool twice = command.value(QStringLiteral("double")).toBool();
    QString why = QStringLiteral("nothing on screen matches %1").arg(t.describe());
    // One look at the screen, without running any event: the spot to press now.
    const auto look = [&]() -> std::optional<Spot> {
        QList<Spot> spots = findSpots(t);
        if (spots.isEmpty()) {
            // Perhaps it is only scrolled away: a painted area is wheeled
            // to; widgets hidden by a scroll area are scrolled to.
            const QList<Spot> away = findSpots(t, true);
            if (!away.isEmpty()) {
                wheelTowards(away.first());
                why = QStringLiteral("%1 stays scrolled out of view").arg(t.describe());
                return std::nullopt;
            }
            if (!t.name.isEmpty())
                for (QWidget *top : windowsFrontFirst())
                    for (QWidget *w : top->findChildren<QWidget *>(t.name))
                        if (w->isVisible() && w->visibleRegion().isEmpty())
                            scrollIntoView(w);
            return std::nullopt;
        }
        for (Spot &s : spots) {
            // A point of the widget's own (a card's close mark): x and y from its
            // top-left corner, or from its right and bottom edges when negative.
            // That point is what must show and be uncovered.
            if (!s.row && !s.area && command.contains(QStringLiteral("x"))) {
                const int x = command.value(QStringLiteral("x")).toInt();
                const int y = command.value(QStringLiteral("y")).toInt();
                s.point = QPoint(x < 0 ? s.widget->width() + x : x, y < 0 ? s.widget->height() + y : y);
                s.aimed = true;
            }
            if (!s.row && !(s.area && qobject_cast<QAbstractScrollArea *>(s.widget)))
                scrollIntoView(s.widget, s.aimed ? std::optional<QPoint>(s.point) : std::nullopt);
            if (std::optional<QString> b = blocker(s)) {
                why = *b;
                continue;
            }
            return s;
        }
        return std::nullopt;
    };
    std::optional<Spot> chosen;
    const auto choose = [&](int timeoutMs) {
        chosen.reset();
        return waitUntil([&] { return (chosen = look()).has_value(); }, timeoutMs);
    };
    // Bringing the window to the front and moving the pointer there run the
    // events waiting meanwhile (a list that scrolls to its end once a message
    // is stored, a pane built again when its details arrive, rows rebuilt):
    // the spot is looked at again after them, and pressed only when it is
    // still the same place of the same widget, so nothing runs between the
    // last look and the press. Else it is chosen again, as a person whose
    // target moved under the pointer aims again.
    QDeadlineTimer patience(command.value(QStringLiteral("timeout")).toInt(kWaitMs));
    const auto remaining = [&] { return int(std::max<qint64>(0, patience.remainingTime())); };
    const auto placeIn = [](const Spot &s) { return s.widget->mapTo(s.widget->window(), s.point); };
    for (;;) {
        bool found = choose(remaining());
        if (found && !chosen->widget->window()->isActiveWindow()) {
            activate(chosen->widget->window());
            found = choose(remaining());
        }
        if (!found)
            return FlowStep::failure(QStringLiteral("cannot click %1: %2").arg(t.describe(), why));
        QWindow *window = chosen->widget->window()->windowHandle();
        if (!window)
            return FlowStep::failure(QStringLiteral("cannot click %1: its window has no native window").arg(t.describe()));
        const QPointer<QWidget> aimedAt = chosen->widget;
        const QPoint at = placeIn(*chosen);
        QTest::mouseMove(window, at);
        const std::optional<Spot> now = aimedAt ? look() : std::nullopt;
        if (now && now->widget == aimedAt && now->widget->window()->windowHandle() == window && placeIn(*now) == at)
            break;
        if (patience.hasExpired())
            return FlowStep::failure(QStringLiteral("cannot click %1: it kept moving under the pointer").arg(t.describe()));
    }
    QWidget *top = chosen->widget->window();
    g_clickedWindow = top;
    QWindow *window = top->windowHandle();
    const QPoint at = placeIn(*chosen);
    // The click may delete what it lands on (a button closing its dialog).
    const QString clicked = describe(chosen->widget);
    const Qt::MouseButton b = button == u"right" ? Qt::RightButton : Qt::LeftButton;
    if (twice)
        QTest::mouseDClick(window, b, {}, at);
    else
        QTest::mouseClick(window, b, {}, at);
    QTest::qWait(50);
    QJsonObject result{{QStringLiteral("clicked"), clicked}};
    return FlowStep{true, {}, result};
}

QWidget *focused()
{
    QWidget *w = QApplication::focusWidget();
    return w && w->isVisible() ? w : nullptr;
}

FlowStep type(const QJsonObject &command)
{
    const QString text = command.value(QStringLiteral("text")).toString();
    QWidget *w = focused();
    if (!w)
        return FlowStep::failure(QStringLiteral("cannot type \"%1\": nothing has the keyboard focus").arg(text));
    // Latin-1 runs are keys; any other run is committed as an input method does.
    qsizetype i = 0;
    while (i < text.size()) {
        qsizetype j = i;
        const bool latin = text.at(i).unicode() < 0x80;
        while (j < text.size() && (text.at(j).unicode() < 0x80) == latin)
            ++j;
        const QString run = text.mid(i, j - i);
        if (!(w = focused()))
            return FlowStep::failure(QStringLiteral("typing \"%1\": the keyboard focus went away").arg(text));
        if (latin) {
            QTest::keyClicks(w, run);
            w = nullptr;
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(run);
            QApplication::sendEvent(w, &commit);
        }
        i = j;
    }
    QTest::qWait(20);
    return {};
}

FlowStep key(const QJsonObject &command)
{
    const QString name = command.value(QStringLiteral("key")).toString();
    const QKeySequence sequence(name, QKeySequence::PortableText);
    if (sequence.isEmpty())
        return FlowStep::failure(QStringLiteral("no such key: %1").arg(name));
    QWidget *w = focused();
    if (!w) {
        // Keys without a focus widget of the application go to the active
        // window (else the one last clicked), to what has the focus inside
        // it, else to the window itself, as on a desktop.
        QWidget *top = QApplication::activeWindow();
        if (!top && g_clickedWindow && g_clickedWindow->isVisible())
            top = g_clickedWindow;
        if (!top)
            return FlowStep::failure(QStringLiteral("cannot press %1: no window is active").arg(name));
        QWidget *inside = top->focusWidget();
        w = inside && inside->isVisible() ? inside : top;
    }
    const QKeyCombination combo = sequence[0];
    const QString into = describe(w);
    QTest::keyClick(w, combo.key(), combo.keyboardModifiers());
    QTest::qWait(20);
    return FlowStep{true, {}, {{QStringLiteral("into"), into}}};
}

FlowStep count(const QJsonObject &command)
{
    return FlowStep{true, {}, {{QStringLiteral("count"), int(findSpots(Target::fromJson(command)).size())}}};
}

FlowStep wait(const QJsonObject &command)
{
    const Target t = Target::fromJson(command);
    const bool gone = command.value(QStringLiteral("gone")).toBool();
    const bool met = waitUntil([&] { return findSpots(t).isEmpty() == gone; },
                               command.value(QStringLiteral("timeout")).toInt(kWaitMs));
    if (met && !gone) {
        // Where a person sees it: the first match's point in its window.
        const QList<Spot> spots = findSpots(t);
        if (spots.isEmpty())
            return {};
        const Spot &spot = spots.first();
        const QPoint at = spot.widget->mapTo(spot.widget->window(), spot.point);
        return FlowStep{true, {}, {{QStringLiteral("x"), at.x()}, {QStringLiteral("y"), at.y()}}};
    }
    if (met)
        return {};
    if (gone)
        return FlowStep::failure(QStringLiteral("%1 is still on screen").arg(t.describe()));
    return FlowStep::failure(QStringLiteral("%1 never showed").arg(t.describe()));
}

void collectTexts(QWidget *w, QStringList &out)
{
    if (!w->isVisible())
        return;
    if (!onScreen(w)) {
        // Covered by its own children: what they show counts.
        for (QObject *child : w->children())
            if (auto *c = qobject_cast<QWidget *>(child); c && !c->isWindow())
                collectTexts(c, out);
        return;
    }
    if (auto *view = qobject_cast<QAbstractItemView *>(w))
        collectRows(view, [&](const QModelIndex &index, const QRect &) {
            const QString t = rowText(index);
            if (!t.isEmpty())
                out << t;
        });
    if (auto *menu = qobject_cast<AppPopupMenu *>(w))
        for (const AppPopupItem &item : menu->items())
            out << item.label;
    for (const Area &a : areasOf(w))
        if (!a.text.isEmpty() && areaShows(w, a.rect))
            out << a.text;
    const QString t = textOf(w);
    if (!t.isEmpty())
        out << t;
    for (QObject *child : w->children())
        if (auto *c = qobject_cast<QWidget *>(child); c && !c->isWindow())
            collectTexts(c, out);
}

FlowStep texts(const QJsonObject &command)
{
    const QString within = command.value(QStringLiteral("within")).toString();
    QStringList out;
    if (within.isEmpty()) {
        for (QWidget *top : windowsFrontFirst())
            collectTexts(top, out);
    } else if (QWidget *scope = namedWidget(within)) {
        collectTexts(scope, out);
    } else {
        return FlowStep::failure(QStringLiteral("nothing named \"%1\" is on screen").arg(within));
    }
    return FlowStep{true, {}, {{QStringLiteral("texts"), QJsonArray::fromStringList(out)}}};
}

// What a person sees of one named widget: whether it is switched on, whether
// it takes clicks, and how light it looks (mean luminance 0..1 of its pixels).
FlowStep state(const QJsonObject &command)
{
    const QString name = command.value(QStringLiteral("name")).toString();
    QWidget *w = namedWidget(name);
    if (!w)
        return FlowStep::failure(QStringLiteral("nothing named \"%1\" is on screen").arg(name));
    QJsonObject result{{QStringLiteral("enabled"), w->isEnabled()}};
    // A button's checked state, or what a painted row or card that marks a
    // choice declares as its own "checked".
    if (const QVariant checked = w->property("checked"); checked.typeId() == QMetaType::Bool)
        result[QStringLiteral("checked")] = checked.toBool();
    // The error line under a text field ("" without one).
    if (auto *f = qobject_cast<AppTextField *>(w))
        result[QStringLiteral("error")] = f->error();
    else if (auto *a = qobject_cast<AppTextArea *>(w))
        result[QStringLiteral("error")] = a->error();
    // The count on a rail entry's badge pill ("" without one).
    if (auto *e = qobject_cast<NavRailEntry *>(w))
        result[QStringLiteral("badge")] = NavRailEntry::badgeText(e->item().badge);
    // As painted in its window (a widget without a background of its own
    // shows its parents').
    QWidget *top = w->window();
    const QImage image = top->grab(QRect(w->mapTo(top, QPoint(0, 0)), w->size())).toImage().convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    qint64 n = 0;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2) {
            const QColor c(image.pixel(x, y));
            sum += 0.2126 * c.redF() + 0.7152 * c.greenF() + 0.0722 * c.blueF();
            ++n;
        }
    result[QStringLiteral("luminance")] = n ? sum / double(n) : 0.0;
    return FlowStep{true, {}, result};
}

// Escape to an open popup (a completion list, a menu), as a person closes it
// before going on; nothing when none is open.
FlowStep closePopup(const QJsonObject &)
{
    QWidget *popup = QApplication::activePopupWidget();
    if (!popup)
        return {};
    QTest::keyClick(popup, Qt::Key_Escape);
    QTest::qWait(20);
    return {};
}

FlowStep picture(const QJsonObject &command)
{
    const QString name = command.value(QStringLiteral("name")).toString();
    QWidget *w = namedWidget(name);
    if (!w)
        return FlowStep::failure(QStringLiteral("nothing named \"%1\" is on screen").arg(name));
    QWidget *top = w->window();
    const QImage image = top->grab(QRect(w->mapTo(top, QPoint(0, 0)), w->size())).toImage();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return FlowStep{true, {}, {{QStringLiteral("png"), QString::fromLatin1(png.toBase64())}}};
}

FlowStep clipboard(const QJsonObject &)
{
    return FlowStep{true, {}, {{QStringLiteral("text"), QApplication::clipboard()->text()}}};
}

FlowStep shot(const QJsonObject &command)
{
    const QString dir = command.value(QStringLiteral("dir")).toString();
    const QString stem = command.value(QStringLiteral("stem")).toString();
    QDir().mkpath(dir);
    int n = 0;
    for (QWidget *top : windowsFrontFirst())
        top->grab().save(QStringLiteral("%1/%2-%3.png").arg(dir, stem).arg(n++));
    return {};
}

// --- back to the first screens between the cases of a flow.

// What stands over a window's first screen.
struct Leftover
{
    enum Kind { Popup, DialogWindow, Layer, Page };
    QPointer<QWidget> widget;
    Kind kind;
};

QList<Leftover> leftovers()
{
    QList<Leftover> out;
    if (QWidget *popup = QApplication::activePopupWidget())
        out.append({popup, Leftover::Popup});
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (!top->isVisible() || top->windowType() == Qt::ToolTip)
            continue;
        if (top->windowType() == Qt::Dialog || top->windowType() == Qt::Sheet) {
            out.append({top, Leftover::DialogWindow});
            continue;
        }
        for (AppOverlay *layer : top->findChildren<AppOverlay *>())
            if (layer->isVisible())
                out.append({layer, Leftover::Layer});
        for (AppNavigator *stack : top->findChildren<AppNavigator *>())
            if (stack->isVisible() && stack->canPop())
                out.append({stack, Leftover::Page});
    }
    return out;
}

FlowStep reset(const QJsonObject &command)
{
    QStringList closed;
    // A layer whose owner let a press beside it pass (one that is not
    // dismissible) is closed outright the next time round.
    QList<QPointer<QWidget>> dismissed;
    const bool done = waitUntil(
        [&] {
            const QList<Leftover> left = leftovers();
            if (left.isEmpty())
                return true;
            for (const Leftover &l : left) {
                if (!l.widget)
                    continue;
                closed << describe(l.widget);
                switch (l.kind) {
                case Leftover::Popup:
                case Leftover::DialogWindow:
                    l.widget->close();
                    break;
                case Leftover::Layer:
                    if (dismissed.contains(l.widget)) {
                        l.widget->close();
                    } else {
                        dismissed.append(l.widget);
                        static_cast<AppOverlay *>(l.widget.data())->dismiss();
                    }
                    break;
                case Leftover::Page: {
                    auto *stack = static_cast<AppNavigator *>(l.widget.data());
                    while (stack->canPop())
                        stack->pop();
                    break;
                }
                }
            }
            // Closed layers delete themselves later: that runs before the next look.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return false;
        },
        command.value(QStringLiteral("timeout")).toInt(kWaitMs));
    if (!done) {
        QStringList still;
        for (const Leftover &l : leftovers())
            still << describe(l.widget);
        return FlowStep::failure(QStringLiteral("the windows never came back to their first screens: %1 still open")
                                     .arg(still.join(QStringLiteral(", "))));
    }
    closed.removeDuplicates();
    return FlowStep{true, {}, {{QStringLiteral("closed"), QJsonArray::fromStringList(closed)}}};
}


// --- web pages: what a person sees of the page in a visible web view, and clicks on it.

// The front-most web view on screen (inside the named widget when `within` is
// set): the active window's first.
qv::webview::WebView *visibleWebView(const QString &within)
{
    QList<QWidget *> windows = windowsFrontFirst();
    if (QWidget *active = QApplication::activeWindow(); active && windows.removeOne(active))
        windows.prepend(active);
    for (QWidget *top : std::as_const(windows)) {
        QList<QWidget *> scopes;
        if (within.isEmpty())
            scopes << top;
        else if (top->objectName() == within)
            scopes << top;
        else
            scopes += top->findChildren<QWidget *>(within);
        for (QWidget *scope : scopes) {
            if (!shown(scope))
                continue;
            if (auto *view = qobject_cast<qv::webview::WebView *>(scope); view && view->isReady())
                return view;
            for (auto *view : scope->findChildren<qv::webview::WebView *>())
                if (view->isReady() && shown(view))
                    return view;
        }
    }
    return nullptr;
}

// The value of a script in the page as JSON (null when the script threw, the
// page is gone or it did not answer within 5 s).
QJsonValue pageValue(qv::webview::WebView *view, const QString &script)
{
    QPointer<qv::webview::WebView> guard(view);
    std::optional<QString> answer;
    const QString wrapped = QStringLiteral("(function(){try{return JSON.stringify([(function(){%1})()]);}catch(e){return null;}})()")
                                .arg(script);
    view->runScript(wrapped, [&answer](const QVariant &v) { answer = v.toString(); });
    if (!QTest::qWaitFor([&] { return answer.has_value() || !guard; }, 5000) || !answer)
        return QJsonValue::Null;
    return QJsonDocument::fromJson(answer->toUtf8()).array().at(0);
}

bool truthy(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::Bool:
        return v.toBool();
    case QJsonValue::Double:
        return v.toDouble() != 0;
    case QJsonValue::String:
        return !v.toString().isEmpty();
    case QJsonValue::Array:
    case QJsonValue::Object:
        return true;
    default:
        return false;
    }
}

// Waits until `script` (a function body: "return ...") gives a truthy value in the page.
FlowStep pageWait(const QJsonObject &command)
{
    const QString script = command.value(QStringLiteral("script")).toString();
    const QString within = command.value(QStringLiteral("within")).toString();
    QJsonValue last;
    bool sawPage = false;
    const bool met = waitUntil(
        [&] {
            qv::webview::WebView *view = visibleWebView(within);
            if (!view)
                return false;
            sawPage = true;
            last = pageValue(view, script);
            return truthy(last);
        },
        command.value(QStringLiteral("timeout")).toInt(kWaitMs));
    if (met)
        return FlowStep{true, {}, {{QStringLiteral("value"), last}}};
    if (!sawPage)
        return FlowStep::failure(QStringLiteral("no web page is on screen%1")
                                     .arg(within.isEmpty() ? QString() : QStringLiteral(" inside \"%1\"").arg(within)));
    return FlowStep::failure(QStringLiteral("the page never showed what `%1` looks for (last: %2)")
                                 .arg(script, QString::fromUtf8(QJsonDocument(QJsonArray{last}).toJson(QJsonDocument::Compact))));
}

// A click on the page's element of a CSS selector: scrolled into view, then a
// mouse click at its middle once nothing of the program covers the page there.
FlowStep pageClick(const QJsonObject &command)
{
    const QString selector = command.value(QStringLiteral("selector")).toString();
    const QString within = command.value(QStringLiteral("within")).toString();
    const QString quoted = QString::fromUtf8(QJsonDocument(QJsonArray{selector}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
    const QString locate = QStringLiteral(
        "var e = document.querySelector(%1); if (!e) return null; e.scrollIntoView({block: 'center'});"
        "var r = e.getBoundingClientRect(); if (r.width < 1 || r.height < 1) return null;"
        "return {x: r.left + r.width / 2, y: r.top + r.height / 2, w: window.innerWidth, h: window.innerHeight};").arg(quoted);
    QString why = QStringLiteral("no web page is on screen");
    QPointer<qv::webview::WebView> view;
    QPoint at;
    const bool found = waitUntil(
        [&] {
            view = visibleWebView(within);
            if (!view)
                return false;
            const QJsonObject r = pageValue(view, locate).toObject();
            if (r.isEmpty() || !view) {
                why = QStringLiteral("the page shows nothing matching \"%1\"").arg(selector);
                return false;
            }
            const double scale = r.value(QStringLiteral("w")).toDouble() > 0 ? view->width() / r.value(QStringLiteral("w")).toDouble() : 1.0;
            at = QPoint(int(r.value(QStringLiteral("x")).toDouble() * scale), int(r.value(QStringLiteral("y")).toDouble() * scale));
            // The point of the page must be the top-most thing there.
            QWidget *top = view->window();
            const QPoint inTop = view->mapTo(top, at);
            if (!view->rect().contains(at) || !top->rect().contains(inTop)) {
                why = QStringLiteral("\"%1\" lies outside the page's view").arg(selector);
                return false;
            }
            if (QWidget *modal = QApplication::activeModalWidget(); modal && modal != top && !modal->isAncestorOf(top)) {
                why = QStringLiteral("the page is covered by the modal dialog %1").arg(describe(modal));
                return false;
            }
            QWidget *hit = top->childAt(inTop);
            if (hit && hit != view && !view->isAncestorOf(hit)) {
                why = QStringLiteral("\"%1\" of the page is covered by %2").arg(selector, describe(hit));
                return false;
            }
            return true;
        },
        command.value(QStringLiteral("timeout")).toInt(kWaitMs));
    if (!found || !view)
        return FlowStep::failure(QStringLiteral("cannot click \"%1\" in the page: %2").arg(selector, why));
    QWidget *top = view->window();
    activate(top);
    QWindow *window = top->windowHandle();
    if (!window)
        return FlowStep::failure(QStringLiteral("cannot click \"%1\": its window has no native window").arg(selector));
    const QPoint inTop = view->mapTo(top, at);
    QTest::mouseMove(window, inTop);
    QTest::qWait(30);
    QTest::mouseClick(window, Qt::LeftButton, {}, inTop);
    QTest::qWait(50);
    return {};
}

} // namespace

int patience(int ms)
{
    static const int factor = [] {
        bool ok = false;
        const int set = qEnvironmentVariableIntValue("QV_FLOW_PATIENCE", &ok);
        return ok && set > 0 ? set : 4;
    }();
    return ms <= 0 ? ms : int(std::min<qint64>(qint64(ms) * factor, std::numeric_limits<int>::max() / 2));
}

QString Target::describe() const
{
    QStringList parts;
    if (!name.isEmpty())
        parts << QStringLiteral("\"%1\"").arg(name);
    if (!text.isEmpty())
        parts << QStringLiteral("the text \"%1\"%2").arg(text, partial ? QStringLiteral(" (part)") : QString());
    QString out = parts.join(QStringLiteral(" with "));
    if (!item.isEmpty())
        out += QStringLiteral(" of the item showing \"%1\"").arg(item);
    if (!within.isEmpty())
        out += QStringLiteral(" inside \"%1\"").arg(within);
    return out;
}

QJsonObject Target::toJson() const
{
    return {{QStringLiteral("name"), name},
            {QStringLiteral("text"), text},
            {QStringLiteral("within"), within},
            {QStringLiteral("partial"), partial},
            {QStringLiteral("item"), item}};
}

Target Target::fromJson(const QJsonObject &o)
{
    return Target{o.value(QStringLiteral("name")).toString(), o.value(QStringLiteral("text")).toString(),
                  o.value(QStringLiteral("within")).toString(), o.value(QStringLiteral("partial")).toBool(),
                  o.value(QStringLiteral("item")).toString()};
}

FlowStep runAction(const QJsonObject &command)
{
    const QString op = command.value(QStringLiteral("op")).toString();
    if (op == u"pageWait")
        return pageWait(command);
    if (op == u"pageClick")
        return pageClick(command);
    if (op == u"count")
        return count(command);
    if (op == u"click")
        return click(command);
    if (op == u"type")
        return type(command);
    if (op == u"key")
        return key(command);
    if (op == u"wait")
        return wait(command);
    if (op == u"texts")
        return texts(command);
    if (op == u"shot")
        return shot(command);
    if (op == u"state")
        return state(command);
    if (op == u"closePopup")
        return closePopup(command);
    if (op == u"clipboard")
        return clipboard(command);
    if (op == u"picture")
        return picture(command);
    if (op == u"reset")
        return reset(command);
    return FlowStep::failure(QStringLiteral("unknown action \"%1\"").arg(op));
}

namespace {

QJsonObject withTarget(const QString &op, const Target &t, int timeoutMs)
{
    QJsonObject o = t.toJson();
    o[QStringLiteral("op")] = op;
    o[QStringLiteral("timeout")] = patience(timeoutMs);
    return o;
}

FlowStep labelled(const Person &p, FlowStep step)
{
    if (!step.ok)
        step.message = p.label() + QStringLiteral(": ") + step.message;
    return step;
}

} // namespace

FlowStep Person::click(const Target &target, int timeoutMs)
{
    return labelled(*this, run(withTarget(QStringLiteral("click"), target, timeoutMs)));
}

FlowStep Person::rightClick(const Target &target, int timeoutMs)
{
    QJsonObject o = withTarget(QStringLiteral("click"), target, timeoutMs);
    o[QStringLiteral("button")] = QStringLiteral("right");
    return labelled(*this, run(o));
}

FlowStep Person::doubleClick(const Target &target, int timeoutMs)
{
    QJsonObject o = withTarget(QStringLiteral("click"), target, timeoutMs);
    o[QStringLiteral("double")] = true;
    return labelled(*this, run(o));
}

FlowStep Person::typeText(const QString &text)
{
    return labelled(*this, run({{QStringLiteral("op"), QStringLiteral("type")}, {QStringLiteral("text"), text}}));
}

FlowStep Person::pressKey(const QString &key)
{
    return labelled(*this, run({{QStringLiteral("op"), QStringLiteral("key")}, {QStringLiteral("key"), key}}));
}

FlowStep Person::waitForVisible(const Target &target, int timeoutMs)
{
    return labelled(*this, run(withTarget(QStringLiteral("wait"), target, timeoutMs)));
}

FlowStep Person::waitGone(const Target &target, int timeoutMs)
{
    QJsonObject o = withTarget(QStringLiteral("wait"), target, timeoutMs);
    o[QStringLiteral("gone")] = true;
    return labelled(*this, run(o));
}

QStringList Person::readTexts(const QString &within)
{
    const FlowStep step = run({{QStringLiteral("op"), QStringLiteral("texts")}, {QStringLiteral("within"), within}});
    QStringList out;
    for (const QJsonValue &v : step.result.value(QStringLiteral("texts")).toArray())
        out << v.toString();
    return out;
}

QPoint Person::placeOf(const Target &target)
{
    const FlowStep step = run(withTarget(QStringLiteral("wait"), target, 0));
    if (!step.ok || !step.result.contains(QStringLiteral("y")))
        return {-1, -1};
    return {step.result.value(QStringLiteral("x")).toInt(), step.result.value(QStringLiteral("y")).toInt()};
}

bool Person::sees(const Target &target)
{
    return run(withTarget(QStringLiteral("wait"), target, 0)).ok;
}

QJsonObject Person::stateOf(const QString &name)
{
    const FlowStep step = run({{QStringLiteral("op"), QStringLiteral("state")}, {QStringLiteral("name"), name}});
    return step.ok ? step.result : QJsonObject();
}

FlowStep Person::closePopup()
{
    return labelled(*this, run({{QStringLiteral("op"), QStringLiteral("closePopup")}}));
}

QString Person::clipboard()
{
    return run({{QStringLiteral("op"), QStringLiteral("clipboard")}}).result.value(QStringLiteral("text")).toString();
}

QImage Person::picture(const QString &name)
{
    const FlowStep step = run({{QStringLiteral("op"), QStringLiteral("picture")}, {QStringLiteral("name"), name}});
    return QImage::fromData(QByteArray::fromBase64(step.result.value(QStringLiteral("png")).toString().toLatin1()), "PNG");
}

FlowStep Person::screenshot(const QString &dir, const QString &stem)
{
    return run({{QStringLiteral("op"), QStringLiteral("shot")}, {QStringLiteral("dir"), dir}, {QStringLiteral("stem"), stem}});
}

FlowStep Person::resetScreen()
{
    return labelled(*this, run({{QStringLiteral("op"), QStringLiteral("reset")}, {QStringLiteral("timeout"), patience(kWaitMs)}}));
}

FlowStep Person::clickAt(const Target &target, QPoint at, int timeoutMs)
{
    QJsonObject o = withTarget(QStringLiteral("click"), target, timeoutMs);
    o[QStringLiteral("x")] = at.x();
    o[QStringLiteral("y")] = at.y();
    return labelled(*this, run(o));
}

int Person::count(const Target &target)
{
    return run(withTarget(QStringLiteral("count"), target, 0)).result.value(QStringLiteral("count")).toInt();
}

FlowStep Person::pageWait(const QString &script, const QString &within, int timeoutMs)
{
    return labelled(*this, run({{QStringLiteral("op"), QStringLiteral("pageWait")},
                                {QStringLiteral("script"), script},
                                {QStringLiteral("within"), within},
                                {QStringLiteral("timeout"), patience(timeoutMs)}}));
}

QString Person::pageText(const QString &selector, const QString &within)
{
    const QString quoted = QString::fromUtf8(QJsonDocument(QJsonArray{selector}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
    const FlowStep step = run({{QStringLiteral("op"), QStringLiteral("pageWait")},
                               {QStringLiteral("script"), QStringLiteral("var e = document.querySelector(%1); return e ? e.innerText || ' ' : null;").arg(quoted)},
                               {QStringLiteral("within"), within},
                               {QStringLiteral("timeout"), 0}});
    return step.ok ? step.result.value(QStringLiteral("value")).toString() : QString();
}

FlowStep Person::pageClick(const QString &selector, const QString &within, int timeoutMs)
{
    return labelled(*this, run({{QStringLiteral("op"), QStringLiteral("pageClick")},
                                {QStringLiteral("selector"), selector},
                                {QStringLiteral("within"), within},
                                {QStringLiteral("timeout"), patience(timeoutMs)}}));
}

} // namespace qv::flows
