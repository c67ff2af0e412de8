#pragma once

// Small pieces shared by the profile screens: the panel dialog (a framed
// dialog whose panel brings its own close bar), a labelled text field, a
// spinner, skeleton boxes and the section label.
//
// Main thread.

#include "app/ui/theme_look.h"

#include <QLineEdit>
#include <QPlainTextEdit>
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

// A single-line text field at 13 px in a rounded input box.
class ProfileLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    ProfileLineEdit(const QString &text, const QString &hint, int maxLength, QWidget *parent = nullptr);
};

// A multi-line field (up to `lines` visible lines) with a length limit.
class ProfileTextArea : public QPlainTextEdit
{
    Q_OBJECT
public:
    ProfileTextArea(const QString &text, const QString &hint, int maxLength, int lines, QWidget *parent = nullptr);
    QString text() const { return toPlainText(); }

private:
    int m_maxLength;
};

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
