/*
 * Ties panels to their dialog frames and builds the small widgets that the profile dialogs share.
 * openPanel() wraps a panel in a frame, and a widget inside can later call closeFrameOf(), which
 * finds that frame through frameOf(), so a panel need not store it. The field builders apply the
 * same length limit to the starting text as to typing.
 */
#include "app/social/profile/profile_widgets.h"

#include "app/social/profile/profile_style.h"
#include "app/ui/app_label.h"
#include "app/ui/profile_chrome_dialog_frame.h"
#include "app/ui/profile_chrome_widgets.h"

#include <QPainter>
#include <QTimerEvent>
#include <QVBoxLayout>

namespace {
} // namespace

namespace ProfileWidgets {

ProfileChromeDialogFrame *openPanel(QWidget *context, QWidget *panel, int width, int height)
{
    ProfileChromeDialogFrame *frame = ProfileChromeDialogFrame::open(context, QString(), panel, width, height);
    // The panel brings its own bar.
    frame->titleBar()->hide();
    return frame;
}

ProfileChromeDialogFrame *frameOf(QWidget *widget)
{
    // The climb starts at the widget itself, so a frame finds itself and the nearest of nested
    // frames wins. A null widget skips the loop and gives null.
    for (QWidget *w = widget; w; w = w->parentWidget())
        if (auto *frame = qobject_cast<ProfileChromeDialogFrame *>(w))
            return frame;
    return nullptr;
}

void closeFrameOf(QWidget *widget)
{
    if (ProfileChromeDialogFrame *frame = frameOf(widget))
        frame->closeDialog();
}

} // namespace ProfileWidgets

AppTextField *profileLineField(const QString &text, const QString &hint, int maxLength, QWidget *parent)
{
    auto *field = new AppTextField({}, parent);
    field->setMaxLength(maxLength);
    // The starting text is cut here too: with a limit of 5, "abcdefg" starts as "abcde".
    field->setText(text.left(maxLength));
    field->setPlaceholderText(hint);
    return field;
}

AppTextArea *profileTextArea(const QString &text, const QString &hint, int maxLength, int lines, QWidget *parent)
{
    auto *field = new AppTextArea({}, parent);
    field->setMaxLength(maxLength);
    field->setText(text.left(maxLength));
    field->setPlaceholderText(hint);
    field->setLines(lines);
    return field;
}

QWidget *labelledField(const QString &label, QWidget *field, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(ProfileStyle::Dialogs::kFieldLabelSpacing);
    column->addWidget(AppLabel::plain(label, ProfileStyle::Dialogs::kFieldLabel));
    // Adding the field to the layout makes the box its parent, so the field is deleted with the
    // box.
    column->addWidget(field);
    return box;
}

SkeletonBox::SkeletonBox(int width, int height, qreal radius, QWidget *parent) : QWidget(parent), m_radius(radius)
{
    setFixedSize(width, height);
    // A repaint is enough on a theme change, as paintEvent looks the colour up each time.
    ThemeLook::follow(this, [this] { update(); });
}

void SkeletonBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(ThemeLook::color(&AppTheme::skeleton));
    p.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
}
