#pragma once

// The kit's text fields: AppTextField for one line (plain or password) and
// AppTextArea for several lines. Both paint their own box (fill, 1-px outline
// that changes with focus and with an error, radius) from a look given as data
// (AppTextFieldLook, its colours theme tokens), with an optional leading icon.
//
// A look with `errorLine` keeps a line under the box for setError(): the
// line's height is part of the field at all times, so showing or clearing an
// error never moves what sits below the field.
//
// A password field hides its text; with `revealable`, an eye button at the
// right end shows or hides this field's text alone.
//
// Both emit submitted() on Enter (an area only when told to: Shift+Enter
// still breaks the line there); Tab moves on from an area as from a line.
//
// Main thread.

#include "app/ui/theme_look.h"

#include <QLineEdit>
#include <QMargins>
#include <QPlainTextEdit>

#include <functional>

class AppIconButton;

struct AppTextFieldLook
{
    qreal radius = 8;
    ColorRef fill = &AppTheme::inputFill;         // none: no fill
    ColorRef border = &AppTheme::inputBorder;     // none: no outline
    ColorRef focusBorder = &AppTheme::inputFocus; // none: the border
    ColorRef errorBorder = &AppTheme::alertText;  // none: the border
    int height = 36;      // the box of a line (an area: see AppTextArea::setLines)
    int padding = 10;     // between the box's sides and the text
    int paddingV = 8;     // an area: between the box's top and bottom and the text
    int trailing = 0;     // room kept right of the text for buttons the page places there
    qreal fontSize = 13;
    int weight = 400;
    qreal letterSpacing = 0;
    bool capitals = false; // the text shown in capitals
    ColorRef text = &AppTheme::textPrimary;
    ColorRef hint = &AppTheme::textSecondary;
    ColorRef selection;   // none: the platform's selection colour
    QString icon;         // a Material icon name left of the text; empty: none
    uint iconCode = 0;    // or a design code point (AppIcons); 0: none
    int iconSize = 18;
    int iconGap = 8;      // between the icon and the text
    ColorRef iconColor = &AppTheme::textSecondary;
    bool errorLine = false; // keep a line under the box for setError()
    qreal errorSize = 12;
    ColorRef error = &AppTheme::alertText;
    QMargins margins;     // between the widget's edges and the box

    // The height of the error line (0 without one).
    int errorLineHeight() const;
};

class AppTextField : public QLineEdit
{
    Q_OBJECT
public:
    explicit AppTextField(AppTextFieldLook look = {}, QWidget *parent = nullptr);
    // A password field; with `revealable`, an eye button shows or hides it.
    static AppTextField *password(AppTextFieldLook look, bool revealable, QWidget *parent = nullptr);
    void setPassword(bool revealable);

    const AppTextFieldLook &look() const { return m_look; }
    void setLook(AppTextFieldLook look);
    // The placeholder, re-read on every change of the look (language).
    void setHint(std::function<QString()> hint);

    // The error under the box (an empty text clears it); the box's outline
    // turns to the error colour while one shows.
    void setError(const QString &error);
    const QString &error() const { return m_error; }

    bool isTextShown() const { return echoMode() == QLineEdit::Normal; }
    void setTextShown(bool shown);
    AppIconButton *revealButton() const { return m_reveal; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void submitted();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void restyle();
    QRect boxRect() const;

    AppTextFieldLook m_look;
    std::function<QString()> m_hint;
    QString m_error;
    AppIconButton *m_reveal = nullptr;
};

class AppTextArea : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit AppTextArea(AppTextFieldLook look = {}, QWidget *parent = nullptr);

    const AppTextFieldLook &look() const { return m_look; }
    void setLook(AppTextFieldLook look);
    void setHint(std::function<QString()> hint);

    QString text() const { return toPlainText(); }
    void setText(const QString &text) { setPlainText(text); }
    // At most `length` characters: longer input is cut (0: no limit).
    void setMaxLength(int length);
    int maxLength() const { return m_maxLength; }
    // As high as `lines` lines of text (with padding and the error line).
    void setLines(int lines);
    // Enter emits submitted() instead of breaking the line.
    void setSubmitOnEnter(bool on) { m_submitOnEnter = on; }

    void setError(const QString &error);
    const QString &error() const { return m_error; }

signals:
    void submitted();

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void restyle();
    void applyLimit();
    QRect boxRect() const;

    AppTextFieldLook m_look;
    std::function<QString()> m_hint;
    QString m_error;
    int m_maxLength = 0;
    int m_lines = 0;
    bool m_submitOnEnter = false;
};
