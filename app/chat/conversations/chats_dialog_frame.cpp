/*
 * Shows a card with a title bar, a body and optional action buttons, centred on an overlay that
 * covers the window. open() creates the overlay and the frame, links their signals and places the
 * card; from then on a resize leads to place(), and both the close button and a dismissed overlay
 * lead to closeDialog(). Closing emits closed() and then disposes of the overlay.
 */
#include "app/chat/conversations/chats_dialog_frame.h"

#include "app/core/l10n/app_strings.h"
#include "app/ui/app_button.h"
#include "app/ui/app_label.h"
#include "app/ui/app_overlay.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {
constexpr uint kCloseIcon = 0xE16A;
} // namespace

ChatsDialogFrame::ChatsDialogFrame(const QString &title, QWidget *body, QList<QWidget *> actions, QWidget *parent)
    : QWidget(parent)
    , m_body(body)
{
    setObjectName(QStringLiteral("chatsDialog"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *bar = new QWidget(this);
    bar->setFixedHeight(48);
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(20, 0, 12, 0);
    auto *titleLabel = AppLabel::plain(title, TextLook{16, 600, &AppTheme::textPrimary}, bar);
    titleLabel->setObjectName(QStringLiteral("chatsDialogTitle"));
    barRow->addWidget(titleLabel, 1);
    auto *close = new AppButton(AppButton::Kind::Text, {}, bar);
    close->setObjectName(QStringLiteral("chatsDialogClose"));
    close->setIcon(kCloseIcon, 18);
    close->setForeground(&AppTheme::textSecondary);
    close->setMinimumExtent({28, 28});
    close->setHorizontalPadding(0);
    close->setFixedSize(28, 28);
    close->setToolTip(AppStrings::s(QStringLiteral("common.close")));
    barRow->addWidget(close);
    column->addWidget(bar);

    // The frame takes over the body, so the body is destroyed together with the dialog.
    body->setParent(this);
    column->addWidget(body, 1);

    if (!actions.isEmpty()) {
        // The row is created without a parent; adding it to the column also makes the action
        // widgets children of this frame.
        auto *row = new QHBoxLayout;
        row->setContentsMargins(16, 8, 16, 16);
        row->setSpacing(8);
        row->addStretch(1);
        for (QWidget *action : actions)
            row->addWidget(action);
        column->addLayout(row);
    }
    connect(close, &QAbstractButton::clicked, this, &ChatsDialogFrame::closeDialog);
}

ChatsDialogFrame *ChatsDialogFrame::open(QWidget *context, const QString &title, QWidget *body, QSize size,
                                         QList<QWidget *> actions)
{
    auto *overlay = new AppOverlay(context, 0x8A000000);
    auto *frame = new ChatsDialogFrame(title, body, std::move(actions), overlay);
    // Both fields must be set before place() runs, as it does nothing without an overlay and takes
    // the wanted size from m_size.
    frame->m_overlay = overlay;
    frame->m_size = size;
    overlay->setContent(frame);
    connect(overlay, &AppOverlay::dismissed, frame, &ChatsDialogFrame::closeDialog);
    connect(overlay, &AppOverlay::resized, frame, &ChatsDialogFrame::place);
    frame->place();
    overlay->show();
    overlay->raise();
    overlay->setFocus();
    return frame;
}

void ChatsDialogFrame::place()
{
    if (!m_overlay)
        return;
    const QSize window = m_overlay->size();
    // Leaves at least 16 pixels on each side. A 480 by 600 dialog in a 400 by 900 window becomes
    // 368 by 600 at (16, 150). The inner max keeps the size from going negative in a tiny window.
    const int width = std::min(m_size.width(), std::max(0, window.width() - 32));
    const int height = std::min(m_size.height(), std::max(0, window.height() - 32));
    setGeometry((window.width() - width) / 2, (window.height() - height) / 2, width, height);
}

void ChatsDialogFrame::closeDialog()
{
    if (m_closed)
        return;
    // Set before the signal, so a slot that closes the dialog again returns at once and closed()
    // is emitted a single time.
    m_closed = true;
    emit closed();
    // Deletion is deferred because this may be running inside a signal of the overlay or of the
    // close button.
    if (m_overlay)
        m_overlay->deleteLater();
}

void ChatsDialogFrame::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Only the rounded shape is filled, so the corners outside it are left unpainted.
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), 12, 12);
    p.fillPath(card, QColor::fromRgba(AppTheme::isDark() ? 0xFF1C1C1C : 0xFFFFFFFF));
}
