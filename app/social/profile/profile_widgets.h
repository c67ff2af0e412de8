#pragma once

// Small pieces shared by the profile screens: the panel dialog (a framed
// dialog whose panel brings its own close bar), labelled text fields, a
// spinner, skeleton boxes and the section label.
//
// Main thread.

#include "app/ui/app_text_field.h"
#include "app/ui/theme_look.h"

#include <QString>
#include <QWidget>

class ProfileChromeDialogFrame;

namespace ProfileWidgets {

// Opens `panel` as a dialog of `width` × `height` (0: as high as its content)
// over the window of `context`, on the dialog background with radius 12; a
// click outside closes it. The panel's own ProfileChromeTitleBar /
// ProfileChromeCloseBar closes it.
ProfileChromeDialogFrame *openPanel(QWidget *context, QWidget *panel, int width, int height);
// The frame `widget` sits in, or null.
ProfileChromeDialogFrame *frameOf(QWidget *widget);
// Closes the frame `widget` sits in (nothing outside a frame).
void closeFrameOf(QWidget *widget);

} // namespace ProfileWidgets

// A single-line text field of the kit (13 px) with a length limit.
AppTextField *profileLineField(const QString &text, const QString &hint, int maxLength, QWidget *parent = nullptr);
// A multi-line field of the kit (`lines` visible lines) with a length limit.
AppTextArea *profileTextArea(const QString &text, const QString &hint, int maxLength, int lines,
                             QWidget *parent = nullptr);

// A field with its label (12, weight 600) above it.
QWidget *labelledField(const QString &label, QWidget *field, QWidget *parent = nullptr);

// A placeholder box (skeleton colour) of a fixed size and radius.
class SkeletonBox : public QWidget
{
    Q_OBJECT
public:
    SkeletonBox(int width, int height, qreal radius, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_radius;
};
