/*
 * Puts a body widget supplied by the caller into a centred card above an overlay. open() builds
 * the pair and wires them together: each resize of the overlay runs place() again, while a
 * dismissal and the close button both end in closeDialog(), which announces the close once and
 * then deletes card, body and overlay together.
 */
#include "app/web3/center/dapp_dialog_frame.h"

#include "app/ui/app_label.h"
#include "app/ui/app_overlay.h"
#include "app/ui/theme_look.h"
#include "app/web3/center/dapp_center_widgets.h"
#include "app/web3/center/dapp_theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

DappDialogFrame *DappDialogFrame::open(QWidget *context, const QString &title, QWidget *body, int width)
{
    auto *overlay = new AppOverlay(context, 0x75000000);
    auto *frame = new DappDialogFrame(title, body, width, overlay);
    frame->m_overlay = overlay;
    overlay->setContent(frame);
    connect(overlay, &AppOverlay::dismissed, frame, &DappDialogFrame::closeDialog);
    connect(overlay, &AppOverlay::resized, frame, &DappDialogFrame::place);
    overlay->show();
    overlay->raise();
    // Placed before it is shown, so the card does not appear first at a default position.
    frame->place();
    frame->show();
    return frame;
}

DappDialogFrame::DappDialogFrame(const QString &title, QWidget *body, int width, QWidget *parent)
    : QWidget(parent), m_body(body), m_width(width)
{
    setObjectName(QStringLiteral("dappDialogFrame"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *bar = new QWidget;
    bar->setFixedHeight(48);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(24, 0, 8, 0);
    row->addWidget(dappPlainLabel(title, 16, 600, &DappTheme::textPrimary), 1);
    auto *close = new DappIconButton(QStringLiteral("close"), 20);
    close->setObjectName(QStringLiteral("dialog-frame-close"));
    connect(close, &QAbstractButton::clicked, this, &DappDialogFrame::closeDialog);
    row->addWidget(close);
    column->addWidget(bar);
    column->addWidget(body, 1);
    ThemeLook::follow(this, [this] { update(); });
}

void DappDialogFrame::place()
{
    QWidget *area = parentWidget();
    if (!area)
        return;
    // Leaves 16 pixels free on each side when space is short: a 400 wide card over a 360 wide
    // overlay becomes 328 wide and starts at x 16.
    const int w = std::min(m_width, area->width() - 32);
    const int h = layout() && layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(w) : sizeHint().height();
    resize(w, std::min(h, area->height() - 32));
    move((area->width() - width()) / 2, (area->height() - height()) / 2);
}

void DappDialogFrame::closeDialog()
{
    if (m_closed)
        return;
    // Set before the signal, so a slot that calls closeDialog() again returns at once. Deletion is
    // deferred because the call may come from the close button's own click.
    m_closed = true;
    emit closed();
    if (m_overlay)
        m_overlay->deleteLater();
    else
        deleteLater();
}

void DappDialogFrame::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 12, 12);
    p.fillPath(path, DappTheme::color(DappTheme::panel()));
}
