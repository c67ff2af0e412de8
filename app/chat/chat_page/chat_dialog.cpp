#include "app/chat/chat_page/chat_dialog.h"

#include "app/core/async/signal_wait.h"
#include "app/ui/app_button.h"
#include "app/ui/app_overlay.h"

#include <QCoroSignal>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

ChatDialog::ChatDialog(const QString &title, QWidget *body, int width, int height, QWidget *parent)
    : QWidget(parent), m_body(body), m_width(width), m_height(height)
{
    setObjectName(QStringLiteral("chat-dialog"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 8);
    column->setSpacing(0);
    const QString titleText = title;
    auto *titleLabel = new AppLabel(TextLook{16, 600, &AppTheme::textPrimary}, [titleText] { return titleText; }, this);
    titleLabel->setObjectName(QStringLiteral("chat-dialog-title"));
    auto *titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(24, 20, 24, 12);
    titleRow->addWidget(titleLabel);
    column->addLayout(titleRow);
    body->setParent(this);
    column->addWidget(body, 1);
    m_actions = new QWidget(this);
    auto *row = new QHBoxLayout(m_actions);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(4);
    row->addStretch(1);
    column->addWidget(m_actions);
}

ChatDialog *ChatDialog::open(QWidget *context, const QString &title, QWidget *body, int width, int height)
{
    auto *overlay = new AppOverlay(context, 0x8A000000);
    auto *dialog = new ChatDialog(title, body, width, height, overlay);
    dialog->m_overlay = overlay;
    overlay->setContent(dialog);
    connect(overlay, &AppOverlay::dismissed, dialog, [dialog] { dialog->finish(std::nullopt); });
    connect(overlay, &AppOverlay::resized, dialog, [dialog] { dialog->place(); });
    dialog->place();
    overlay->show();
    overlay->raise();
    dialog->show();
    overlay->setFocus();
    return dialog;
}

AppButton *ChatDialog::addAction(const QString &objectName, AppLabel::TextSource label, int result, ColorRef color)
{
    auto *button = new AppButton(AppButton::Kind::Text, std::move(label), m_actions);
    button->setObjectName(objectName);
    if (color)
        button->setForeground(std::move(color));
    static_cast<QHBoxLayout *>(m_actions->layout())->addWidget(button);
    connect(button, &QAbstractButton::clicked, this, [this, result] { finish(result); });
    button->show(); // counted by the row's size at once
    place();
    return button;
}

void ChatDialog::finish(std::optional<int> result)
{
    if (m_done)
        return;
    m_done = true;
    emit finished(result.value_or(-1));
    if (m_overlay)
        m_overlay->deleteLater();
    else
        deleteLater();
}

QCoro::Task<std::optional<int>> ChatDialog::result(QPointer<ChatDialog> dialog)
{
    if (!dialog)
        co_return std::nullopt;
    auto signalled = qv::signalOrGone(dialog.data(), &ChatDialog::finished);
    const std::optional<int> answer = co_await signalled;
    if (!answer || *answer < 0)
        co_return std::nullopt;
    co_return *answer;
}

void ChatDialog::place()
{
    QWidget *host = parentWidget();
    if (!host)
        return;
    const QSize window = host->size();
    const int width = std::min(m_width, std::max(0, window.width() - 32));
    int height = m_height;
    if (height <= 0) {
        const int titleHeight = 20 + QFontMetrics(ThemeLook::font(16, 600)).height() + 12;
        const int bodyHeight = m_body->hasHeightForWidth() ? m_body->heightForWidth(width) : m_body->sizeHint().height();
        height = titleHeight + std::max(bodyHeight, m_body->minimumSizeHint().height()) + m_actions->sizeHint().height()
                 + 8;
    }
    height = std::min(height, std::max(0, window.height() - 56));
    setGeometry((window.width() - width) / 2, (window.height() - height) / 2, width, height);
}

void ChatDialog::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 12, 12);
    p.fillPath(path, ThemeLook::color(AppTheme::dialogCardBg()));
}
