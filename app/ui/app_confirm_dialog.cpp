/*
 * Builds a confirmation card, centres it on an overlay and reports a single answer. open() makes
 * the overlay and the card as its child, then ties the overlay's signals to the card. The buttons
 * and the overlay's dismissal all end in finish(), which emits finished() once and schedules the
 * overlay, and the card with it, for deletion. showAppConfirmDialog() waits for that signal and
 * turns its number back into an optional bool.
 */
#include "app/ui/app_confirm_dialog.h"

#include "app/core/async/signal_wait.h"
#include "app/core/l10n/app_strings.h"
#include "app/ui/app_button.h"
#include "app/ui/app_icons.h"
#include "app/ui/kit_looks.h"
#include "app/ui/app_overlay.h"

#include <QCoroSignal>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {
constexpr uint kDangerIcon = 0xF02A0;
constexpr uint kPrimaryIcon = 0xF7E4;
constexpr uint kCloseIcon = 0xE16A;
// The red of destructive confirmations: white labels read 4.5:1 on it.
constexpr QRgb kDanger = 0xFFD83B3B;
} // namespace

AppConfirmDialog::AppConfirmDialog(QString title, QString message, AppConfirmOptions options, QWidget *parent)
    : QWidget(parent)
{
    if (!options.dialogKey.isEmpty())
        setObjectName(options.dialogKey);
    const bool danger = options.tone == AppConfirmTone::Danger;

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 16, 16);
    column->setSpacing(0);

    auto *head = new QHBoxLayout;
    head->setSpacing(0);
    // The caller's icon wins over the tone's; 0 counts as not given.
    const uint iconCode = options.icon ? options.icon : (danger ? kDangerIcon : kPrimaryIcon);
    auto *icon = new AppIconView(iconCode, 20, danger ? fixedColor(kDanger) : ColorRef(&AppTheme::textSecondary), this);
    // Only the default primary icon is mirrored in right-to-left layouts; the danger icon and a
    // caller's own icon keep their direction.
    icon->setMirrored(!options.icon && !danger && layoutDirection() == Qt::RightToLeft);
    auto *iconBox = new QVBoxLayout;
    iconBox->setContentsMargins(0, 2, 8, 0);
    iconBox->addWidget(icon);
    iconBox->addStretch(1);
    head->addLayout(iconBox);
    auto *titleLabel = AppLabel::plain(title, TypeScale::kTitle, this);
    titleLabel->setObjectName(QStringLiteral("app-confirm-title"));
    titleLabel->setWordWrap(true);
    head->addWidget(titleLabel, 1, Qt::AlignTop);
    m_close = new AppButton(AppButton::Kind::Text, {}, this);
    m_close->setObjectName(QStringLiteral("app-confirm-close"));
    m_close->setIcon(kCloseIcon, 18);
    m_close->setForeground(&AppTheme::textSecondary);
    m_close->setMinimumExtent({28, 28});
    m_close->setHorizontalPadding(0);
    m_close->setFixedSize(28, 28);
    head->addWidget(m_close, 0, Qt::AlignTop);
    column->addLayout(head);

    auto *messageLabel = AppLabel::plain(message, TextLook{13, 400, &AppTheme::textPrimary, 1.5}, this);
    messageLabel->setObjectName(QStringLiteral("app-confirm-message"));
    messageLabel->setWordWrap(true);
    // The left margin of 28 is the 20 px icon plus the 8 px gap beside it, so the message starts
    // under the title's text.
    messageLabel->setContentsMargins(28, 8, 8, 0);
    column->addWidget(messageLabel);
    column->addSpacing(20);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    const QString cancelKey = options.cancelLabel;
    // The label is a callable with its own copy of the text, so the fallback is looked up when the
    // button asks for it.
    m_cancel = new AppButton(AppButton::Kind::Text, [cancelKey] {
        return cancelKey.isEmpty() ? AppStrings::s(QStringLiteral("common.cancel")) : cancelKey;
    }, this);
    m_cancel->setObjectName(QStringLiteral("app-confirm-cancel"));
    m_cancel->setForeground(&AppTheme::textPrimary);
    buttons->addWidget(m_cancel);
    const QString confirmLabel = options.confirmLabel;
    m_confirm = new AppButton(AppButton::Kind::Filled, [confirmLabel] {
        return confirmLabel.isEmpty() ? AppStrings::s(QStringLiteral("common.confirm")) : confirmLabel;
    }, this);
    m_confirm->setObjectName(options.confirmKey.isEmpty() ? QStringLiteral("app-confirm-confirm") : options.confirmKey);
    m_confirm->setBackground(danger ? fixedColor(kDanger) : ColorRef(&AppTheme::filledButtonBg));
    m_confirm->setForeground(fixedColor(0xFFFFFFFF));
    buttons->addWidget(m_confirm);
    column->addLayout(buttons);

    // Closing and cancelling both answer false (0); only the overlay's dismissal gives none (-1).
    connect(m_close, &QAbstractButton::clicked, this, [this] { finish(false); });
    connect(m_cancel, &QAbstractButton::clicked, this, [this] { finish(false); });
    connect(m_confirm, &QAbstractButton::clicked, this, [this] { finish(true); });
}

AppConfirmDialog *AppConfirmDialog::open(QWidget *context, QString title, QString message, AppConfirmOptions options)
{
    auto *overlay = new AppOverlay(context, 0x8A000000);
    auto *dialog = new AppConfirmDialog(std::move(title), std::move(message), std::move(options), overlay);
    // A card built without open() has no overlay; finish() then only emits and deletes nothing.
    dialog->m_overlay = overlay;
    overlay->setContent(dialog);
    connect(overlay, &AppOverlay::dismissed, dialog, [dialog] { dialog->finish(std::nullopt); });
    connect(overlay, &AppOverlay::resized, dialog, [dialog, overlay] { dialog->place(overlay->size()); });
    dialog->place(overlay->size());
    overlay->show();
    overlay->raise();
    overlay->setFocus();
    return dialog;
}

void AppConfirmDialog::place(QSize windowSize)
{
    // A window 490 wide gives a card of 410; from 500 up it stays at 420, and from 440 down at
    // 360.
    const int width = std::clamp(windowSize.width() - 80, 360, 420);
    // The wrapped text makes the height depend on the width; the size hint serves when the layout
    // gives no such height. The cap leaves 28 px above and below, and max() keeps it from going
    // negative in a tiny window.
    const int height = std::min(heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height(),
                                std::max(0, windowSize.height() - 56));
    setGeometry((windowSize.width() - width) / 2, (windowSize.height() - height) / 2, width, height);
}

void AppConfirmDialog::finish(std::optional<bool> answer)
{
    // The first answer wins. The flag is set before the signal goes out, so a slot that calls
    // finish() again returns here at once.
    if (m_done)
        return;
    m_done = true;
    emit finished(answer ? (*answer ? 1 : 0) : -1);
    // Deletion is deferred because this may run inside the click handler of a button that the
    // overlay owns.
    if (m_overlay)
        m_overlay->deleteLater();
}

void AppConfirmDialog::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(AppTheme::isDark() ? 0xFF1C1C1C : 0xFFFFFFFF));
    p.drawRoundedRect(QRectF(rect()), 12, 12);
}

QCoro::Task<std::optional<bool>> showAppConfirmDialog(QWidget *context, QString title, QString message,
                                                      AppConfirmOptions options)
{
    // `context` is used only here, before the coroutine first suspends, so it need not outlive the
    // wait.
    QPointer<AppConfirmDialog> dialog = AppConfirmDialog::open(context, std::move(title), std::move(message),
                                                                std::move(options));
    auto signalled = qv::signalOrGone(dialog.data(), &AppConfirmDialog::finished);
    const std::optional<int> answer = co_await signalled;
    // No value from the wait is treated like a dismissal, so a caller sees none in both cases.
    if (!answer || *answer < 0)
        co_return std::nullopt;
    co_return *answer == 1;
}
