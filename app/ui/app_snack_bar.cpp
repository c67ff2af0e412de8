#include "app/ui/app_snack_bar.h"

#include "app/ui/theme_look.h"

#include <QEvent>
#include <QPainter>
#include <QTimer>

AppSnackBar::AppSnackBar(QWidget *window, QString text)
    : QWidget(window)
    , m_text(std::move(text))
{
    setObjectName(QStringLiteral("app-snack-bar"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(m_text); // painted: say what it says
    window->installEventFilter(this);
    place();
}

AppSnackBar *AppSnackBar::show(QWidget *context, const QString &text, int milliseconds)
{
    if (!context)
        return nullptr;
    QWidget *window = context->window();
    for (AppSnackBar *old : window->findChildren<AppSnackBar *>(Qt::FindDirectChildrenOnly))
        old->deleteLater();
    auto *bar = new AppSnackBar(window, text);
    bar->QWidget::show();
    bar->raise();
    QTimer::singleShot(milliseconds, bar, &QObject::deleteLater);
    return bar;
}

void AppSnackBar::place()
{
    QWidget *window = parentWidget();
    const QFontMetrics fm(ThemeLook::font(13));
    const int width = std::min(window->width() - 48, fm.horizontalAdvance(m_text) + 48);
    const int height = fm.height() + 28;
    setGeometry((window->width() - width) / 2, window->height() - height - 24, width, height);
}

bool AppSnackBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return QWidget::eventFilter(watched, event);
}

void AppSnackBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = AppTheme::isDark();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(dark ? 0xFF1E1E2A : 0xFF323232));
    p.drawRoundedRect(QRectF(rect()), 8, 8);
    p.setFont(ThemeLook::font(13));
    p.setPen(QColor::fromRgba(dark ? 0xFFF5F5FA : 0xFFFFFFFF));
    p.drawText(rect().adjusted(24, 0, -24, 0), Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetrics(ThemeLook::font(13)).elidedText(m_text, Qt::ElideRight, width() - 48));
}
