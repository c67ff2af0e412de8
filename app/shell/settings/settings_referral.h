#pragma once

// The Account section of the settings page for "halvento" sessions: the
// user's own referral code (copy) and binding a referrer once.

#include "app/im/account/halvento_records.h"
#include "app/ui/app_text_field.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class AppButton;
class QVBoxLayout;
class SessionPort;

class ReferralSection : public QWidget
{
    Q_OBJECT
public:
    explicit ReferralSection(SessionPort *session, QWidget *parent = nullptr);

    bool loading() const { return m_loading; }
    bool binding() const { return m_binding; }
    const std::optional<HalventoProfile> &profile() const { return m_profile; }

    // The bind flow with a code already entered (none: the dialog was cancelled).
    void bindWith(std::optional<QString> code);

private:
    void loadProfile();
    void rebuild();
    void askAndBind();

    QPointer<SessionPort> m_session;
    std::optional<HalventoProfile> m_profile;
    bool m_loading = true;
    bool m_binding = false;
    QVBoxLayout *m_column;
    QWidget *m_content = nullptr;
};

// The referrer-code dialog: a field that refuses whitespace, takes at most 32
// characters and capitalises letters; Cancel gives none, OK (or Enter) the
// trimmed code unless it is empty.
class BindReferralDialog : public QWidget
{
    Q_OBJECT
public:
    static BindReferralDialog *open(QWidget *context);
    AppTextField *field() const { return m_field; }
    void submit();
    void cancel();

signals:
    void finished(bool entered, const QString &code);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    explicit BindReferralDialog(QWidget *parent);
    void end(bool entered, const QString &code);

    AppTextField *m_field;
    QPointer<QWidget> m_overlay;
    bool m_done = false;
};

QCoro::Task<std::optional<QString>> showBindReferralDialog(QWidget *context);
