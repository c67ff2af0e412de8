/*
 * Shows how far a signing request's preparation has got, in a small bar laid over the bottom of
 * its parent widget. setProgress() moves the ring and the text from one stored percentage, and
 * place() works out the geometry afresh when the pill is shown, the parent is resized or the text
 * changes. Cancel hides the pill and emits cancelled(); stopping the work is left to the listener.
 */
#include "app/web3/provider/sign_preparing_pill.h"

#include "app/core/l10n/app_strings.h"
#include "app/ui/app_button.h"
#include "app/ui/app_label.h"
#include "app/ui/app_spinner.h"
#include "app/ui/mobile_tones.h"
#include "app/web3/provider/provider_style.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace qv::web3 {

namespace {
constexpr int kAllDone = 100; // percent
} // namespace

SignPreparingPill::SignPreparingPill(QWidget *area) : QWidget(area)
{
    setObjectName(QStringLiteral("web3SignPreparing"));
    auto *h = new QHBoxLayout(this);
    h->setContentsMargins(Web3Style::Sheets::kPreparingPadding);
    h->setSpacing(Web3Style::Sheets::kPreparingSpacing);
    m_ring = new AppSpinner(Web3Style::Sheets::kProgressRing, Web3Style::Sheets::kProgressRingWidth, &MobileTone::accent, this);
    m_ring->setProgress(0.0);
    h->addWidget(m_ring);
    m_text = new AppLabel(Web3Style::Sheets::kPreparingText, [this] {
        return AppStrings::s(QStringLiteral("web3.signPreparing")).arg(m_percent);
    }, this);
    m_text->setObjectName(QStringLiteral("web3SignPreparingText"));
    h->addWidget(m_text, 1);
    AppButton::Style cancelLook;
    cancelLook.foreground = &MobileTone::accentText;
    cancelLook.textSize = Web3Style::Sheets::kPreparingText.size;
    m_cancel = new AppButton(cancelLook, [] { return AppStrings::s(QStringLiteral("web3.sheetCancel")); }, this);
    m_cancel->setObjectName(QStringLiteral("web3SignPreparingCancel"));
    m_cancel->setMinimumExtent(Web3Style::Sheets::kPreparingCancelMin);
    h->addWidget(m_cancel);
    // Hidden first, so the pill is already gone when listeners run.
    connect(m_cancel, &QAbstractButton::clicked, this, [this] {
        hide();
        emit cancelled();
    });
    area->installEventFilter(this);
    // An explicit hide keeps Qt from showing the pill along with its parent.
    hide();
}

// Late or repeated reports are dropped: at 40, a report of 30 changes nothing, while 250 is
// clamped to 100.
void SignPreparingPill::setProgress(int percent)
{
    percent = std::clamp(percent, 0, kAllDone);
    if (percent <= m_percent)
        return;
    m_percent = percent;
    m_ring->setProgress(double(percent) / kAllDone);
    m_text->refresh();
    // The new text may need another width; a hidden pill is placed by showEvent() instead.
    if (isVisible())
        place();
}

void SignPreparingPill::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards, so the one-pixel outline is not cut off at the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = std::min(Web3Style::Sheets::kPreparingRadius, box.height() / 2);
    p.setPen(QPen(MobileTone::color(&MobileTone::divider), 1));
    p.setBrush(MobileTone::color(&MobileTone::surface));
    p.drawRoundedRect(box, radius, radius);
}

// Only watches the parent's resizes; the event itself goes on to the base class.
bool SignPreparingPill::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible())
        place();
    return QWidget::eventFilter(watched, event);
}

void SignPreparingPill::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    place();
    raise();
}

// Centred at the bottom, as wide as its content within the window.
void SignPreparingPill::place()
{
    QWidget *area = parentWidget();
    if (!area)
        return;
    const int maxWidth = std::max(1, area->width() - 2 * Web3Style::Sheets::kPreparingSideGap);
    const int w = std::min(sizeHint().width(), maxWidth);
    // heightForWidth() is -1 when the layout's height does not depend on its width, and the hint's
    // height serves then. In an area of 400 by 800, a pill of 200 by 44 lands at x 100, y 692.
    const int h = heightForWidth(w) > 0 ? heightForWidth(w) : sizeHint().height();
    setGeometry((area->width() - w) / 2, area->height() - h - Web3Style::Sheets::kPreparingBottomGap, w, h);
}

} // namespace qv::web3
