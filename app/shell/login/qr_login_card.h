#pragma once

// The QR card of the login page: the session's companion-login code drawn
// with rounded modules, a tick once the phone scanned it, a ring while it
// loads or logs in, a refresh button when it can be asked again; under it the
// title, the status line and the three steps on the phone.
//
// Main thread.

#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class AppLabel;
class LoginPressable;
class AppSpinner;
class SessionPort;

// The 232 × 232 square of the card.
class QrCodeSquare : public QWidget
{
public:
    explicit QrCodeSquare(QWidget *parent = nullptr);

    // Draws `payload` (none: no code); `dimmed` fades the code to 12 %.
    void setCode(const std::optional<QString> &payload, bool dimmed, bool tick);
    // The module matrix of `payload` (row-major, true = dark), side in `side`;
    // empty when it cannot be encoded.
    static QList<bool> encode(const QString &payload, int *side);
    bool hasCode() const { return !m_modules.isEmpty(); }
    bool showsTick() const { return m_tick; }
    qreal codeOpacity() const { return m_opacity; }

    QSize sizeHint() const override { return {232, 232}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_payload;
    QList<bool> m_modules;
    int m_side = 0;
    bool m_dimmed = false;
    qreal m_opacity = 1.0; // of the code, faded to 12 % over 200 ms while dimmed
    class QVariantAnimation *m_fade;
    bool m_tick = false;
};

class QrLoginCard : public QWidget
{
    Q_OBJECT
public:
    QrLoginCard(SessionPort *session, std::function<void()> onRetry, QWidget *parent = nullptr);

    // What the card shows in a QR state.
    static bool showsCode(const QString &state, bool hasPayload);
    static bool dimsCode(const QString &state);
    static bool showsRing(const QString &state);
    static bool showsRetry(const QString &state);
    // The status line; empty when the state has none ("waiting", "loading", "").
    static QString statusText(const QString &state, const std::optional<QString> &nickname,
                              const std::optional<QString> &lastError);

    // Re-reads the session.
    void refresh();

    QrCodeSquare *square() const { return m_square; }
    AppSpinner *ring() const { return m_ring; }
    LoginPressable *retryButton() const { return m_retry; }
    AppLabel *statusLabel() const { return m_status; }

private:
    QString m_statusText; // read by m_status's text source: made before it
    QPointer<SessionPort> m_session;
    std::function<void()> m_onRetry;
    QrCodeSquare *m_square;
    AppSpinner *m_ring;
    LoginPressable *m_retry;
    AppLabel *m_status;
};
