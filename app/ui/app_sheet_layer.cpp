#include "app/ui/app_sheet_layer.h"

#include "app/ui/app_navigator.h"
#include "app/ui/keyboard_focus.h"
#include "app/ui/mobile_tones.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

AppSheetLayer::AppSheetLayer(Mode mode, QWidget *content, QWidget *parent)
    : QWidget(parent), m_mode(mode), m_content(content)
{
    setObjectName(QStringLiteral("app-sheet-layer"));
    // Given the keyboard only by takeFocus(), never by a click: a press on its
    // barrier, on the sheet's body or on a control of the sheet that is off
    // would take it from the field that has it (the second press of a double
    // click that opened a password sheet lands on its Confirm, off while the
    // field is empty, and what was typed next went nowhere).
    setFocusPolicy(Qt::TabFocus);
    if (m_content) {
        m_content->setParent(this);
        m_content->installEventFilter(this);
    }
    KeyboardFocus::watchInput();
    m_watch = connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { focusMoved(now); });
}

AppSheetLayer::~AppSheetLayer()
{
    // Its children go after this: the focus they give up is not this layer's business.
    disconnect(m_watch);
    // Closed by deleting it: its children still exist here.
    returnFocus();
}

QRect AppSheetLayer::contentRect() const
{
    if (!m_content)
        return {};
    switch (m_mode) {
    case Mode::Fill:
        return rect();
    case Mode::Glass: {
        const int h = int(height() * heightFactor);
        return QRect(0, height() - h, width(), h);
    }
    case Mode::Sheet: {
        int h = m_content->sizeHint().height();
        if (m_content->hasHeightForWidth())
            h = m_content->heightForWidth(width());
        const int limit = maxHeight > 0 ? std::min(maxHeight, int(height() * 0.9)) : int(height() * 0.9);
        h = std::clamp(h, m_content->minimumHeight(), limit);
        return QRect(0, height() - h, width(), h);
    }
    case Mode::Dialog: {
        const int w = std::min(width() - 2 * sideMargin, std::max(m_content->sizeHint().width(), 280));
        int h = m_content->hasHeightForWidth() ? m_content->heightForWidth(w) : m_content->sizeHint().height();
        h = std::min(h, height() - 48);
        return QRect((width() - w) / 2, (height() - h) / 2, w, h);
    }
    }
    return {};
}

void AppSheetLayer::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_mode == Mode::Glass) {
        if (!m_backdrop.isNull())
            p.drawPixmap(rect(), m_backdrop);
        p.fillRect(rect(), QColor(0x9E, 0x9E, 0x9E, 51));
        const QRect panel = contentRect();
        QPainterPath path;
        path.addRoundedRect(panel.adjusted(0, 0, 0, 20), 20, 20);
        p.fillPath(path, MobileTone::color(&MobileTone::surface));
        return;
    }
    if (qAlpha(barrier) > 0)
        p.fillRect(rect(), QColor::fromRgba(barrier));
    if (m_mode == Mode::Sheet && qAlpha(panelColor) > 0) {
        QPainterPath path;
        path.addRoundedRect(contentRect().adjusted(0, 0, 0, 16), 16, 16);
        p.fillPath(path, QColor::fromRgba(panelColor));
    }
}

void AppSheetLayer::resizeEvent(QResizeEvent *)
{
    if (m_content)
        m_content->setGeometry(contentRect());
}

void AppSheetLayer::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    QWidget *focused = QApplication::focusWidget();
    if (focused && (focused == this || isAncestorOf(focused)))
        return;
    // Opened by a click or a key on the page under it: that control keeps
    // neither the keyboard (a space would open this again) nor, once this
    // closes, its place.
    m_openedByKey = KeyboardFocus::lastInputWasKey();
    m_returnFocus = focused && focused->window() == window() ? focused : nullptr;
    takeFocus();
}

void AppSheetLayer::hideEvent(QHideEvent *event)
{
    returnFocus();
    QWidget::hideEvent(event);
}

void AppSheetLayer::takeFocus()
{
    if (m_lastInside && m_lastInside->isVisible() && m_lastInside->isEnabled() && isAncestorOf(m_lastInside)) {
        m_lastInside->setFocus(Qt::PopupFocusReason);
        return;
    }
    const QList<QWidget *> inside = findChildren<QWidget *>();
    for (QWidget *w : inside) {
        if (w->testAttribute(Qt::WA_InputMethodEnabled) && (w->focusPolicy() & Qt::ClickFocus) && w->isVisible()
            && w->isEnabled() && !w->focusProxy()) {
            w->setFocus(Qt::PopupFocusReason);
            return;
        }
    }
    setFocus(Qt::PopupFocusReason);
}

void AppSheetLayer::focusMoved(QWidget *now)
{
    if (!now || !isVisible())
        return;
    if (now == this || isAncestorOf(now)) {
        m_lastInside = now;
        return;
    }
    // Only what lies under this layer on the same navigator: a route pushed
    // above it, or another part of the window, may take the keyboard.
    QWidget *parent = parentWidget();
    QWidget *route = now;
    while (route && route->parentWidget() != parent)
        route = route->parentWidget();
    if (!route || !parent)
        return;
    const QObjectList &stack = parent->children();
    if (stack.indexOf(route) < stack.indexOf(this))
        takeFocus();
}

void AppSheetLayer::returnFocus()
{
    QWidget *focused = QApplication::focusWidget();
    if (!focused || (focused != this && !isAncestorOf(focused)))
        return;
    if (m_returnFocus && m_returnFocus->isVisible() && m_returnFocus->isEnabled())
        KeyboardFocus::giveBack(m_returnFocus, m_openedByKey);
}

void AppSheetLayer::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    if (m_content && contentRect().contains(event->position().toPoint()))
        return;
    if (dismissible)
        AppNavigator::closeRouteOf(this);
}

void AppSheetLayer::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && dismissible) {
        AppNavigator::closeRouteOf(this);
        return;
    }
    QWidget::keyPressEvent(event);
}

bool AppSheetLayer::focusNextPrevChild(bool next)
{
    KeyboardFocus::moveWithin(this, next);
    return true;
}

bool AppSheetLayer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_content && event->type() == QEvent::LayoutRequest)
        m_content->setGeometry(contentRect());
    return QWidget::eventFilter(watched, event);
}

QPixmap blurredBackdrop(const QPixmap &source)
{
    if (source.isNull())
        return source;
    QPixmap out = source;
    for (int i = 0; i < 2; ++i) {
        const QSize small = out.size() / 6;
        if (small.isEmpty())
            break;
        out = out.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                  .scaled(source.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return out;
}

