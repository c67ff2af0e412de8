#pragma once

// The pieces of the login page (its colours are the kit's login tones): the
// app mark, the input field, the send-code and submit buttons and the error
// banner.
//
// Main thread.

#include "app/ui/app_spinner.h"
#include "app/ui/app_tap_area.h"
#include "app/ui/app_text_field.h"
#include "app/ui/page_tones.h"
#include "app/ui/theme_look.h"

#include <QString>
#include <QWidget>

#include <functional>

class QTimer;
class QVariantAnimation;

namespace LoginLook {
QColor withAlpha(QRgb rgb, qreal opacity);
// The splash's cubic curve (0.215, 0.61, 0.355, 1.0) at `t`.
qreal easeOutCubic(qreal t);
} // namespace LoginLook

// The product mark: a rounded square in the brand green with "Qv" in white.
class AppMark : public QWidget
{
public:
    explicit AppMark(int size, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_size;
};

// The page's input: the kit's text field in the login tones, with a leading
// icon, an outline in the strong text colour while focused and the error line
// under it.
class LoginField : public AppTextField
{
    Q_OBJECT
public:
    LoginField(uint icon, QString hint, QWidget *parent = nullptr);

    void setTextLook(qreal letterSpacing, bool capitals);
    // Selects the whole text each time the field takes focus (a click or Tab
    // into it), so typing replaces it.
    void setSelectAllOnFocus(bool on) { m_selectAllOnFocus = on; }
    bool selectsAllOnFocus() const { return m_selectAllOnFocus; }

protected:
    void focusInEvent(QFocusEvent *event) override;

private:
    bool m_selectAllOnFocus = false;
};

// A clickable painted box of the page: hover, press, enabled-ness and the
// hand cursor while it takes clicks.
class LoginPressable : public AppTapArea
{
    Q_OBJECT
public:
    explicit LoginPressable(QWidget *parent = nullptr);
    // Under the pointer, or focused from the keyboard.
    bool hovered() const { return hoverLevel() > 0.5; }
    // A busy box ignores clicks and shows the normal cursor.
    void setBusy(bool busy);
    bool busy() const { return m_busy; }

private:
    bool m_busy = false;
};

// The send-code button: 120 × 42, a ring while sending, else "Sent", the
// remaining seconds while locked, or "Get Code".
class SendCodeButton : public LoginPressable
{
public:
    explicit SendCodeButton(QWidget *parent = nullptr);
    void setState(bool sending, bool locked, bool justSent, int countdown);
    QString label() const;
    QSize sizeHint() const override { return {120, 42}; }

protected:
    void paintContent(QPainter &p) override;

private:
    AppSpinner *m_ring;
    bool m_sending = false;
    bool m_locked = false;
    bool m_justSent = false;
    int m_countdown = 0;
};

// The submit button: 42 high in the button colour; while loading a white ring
// and "Verifying...", dimmed, and clicks ignored.
class SubmitButton : public LoginPressable
{
public:
    explicit SubmitButton(QWidget *parent = nullptr);
    void setLoading(bool loading);
    bool loading() const { return busy(); }
    QSize sizeHint() const override { return {320, 42}; }

protected:
    void paintContent(QPainter &p) override;

private:
    AppSpinner *m_ring;
};

// The error banner of the form (a live region for assistive technology).
class LoginErrorBanner : public QWidget
{
public:
    explicit LoginErrorBanner(QWidget *parent = nullptr);
    void setText(const QString &text);
    const QString &text() const { return m_text; }
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRectF textRect(qreal width) const;
    QString m_text;
};
