#pragma once

// The DApp payment PIN dialog: the order summary, six PIN slots (never
// showing a digit), the error line, the security notice, a number pad and
// "Confirm payment", enabled at exactly six digits. Closing it any other
// way than confirming gives no PIN. It never talks to a server.
//
// Main thread.

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class ProfileChromeDialogFrame;
class QAbstractButton;

class DappPaymentSheet : public QWidget
{
    Q_OBJECT
public:
    DappPaymentSheet(QString amount, QString currency, QString dappName, QString subject, QWidget *parent = nullptr);

    // The PIN after "Confirm payment", none when the dialog was closed.
    // `refusal`: why the last PIN was refused, shown until a digit is typed.
    static QCoro::Task<std::optional<QString>> show(QWidget *context, QString amount, QString currency,
                                                    QString dappName, QString subject, QString refusal = {});
    static DappPaymentSheet *open(QWidget *context, const QString &amount, const QString &currency,
                                  const QString &dappName, const QString &subject,
                                  std::function<void(std::optional<QString>)> done = {}, const QString &refusal = {});

    // Says in the error line why the last PIN was refused (typing clears it).
    void showRefusal(const QString &text);

    void appendDigit(int digit);
    void deleteDigit();
    void confirm();

    int length() const { return int(m_pin.size()); }
    const QString &error() const { return m_error; }
    QAbstractButton *confirmButton() const { return m_confirm; }
    ProfileChromeDialogFrame *frame() const { return m_frame; }
    // The texts shown in the summary (with their fallbacks).
    QString amountText() const;
    QString currencyText() const;
    QString payeeText() const;
    QString subjectText() const;
    QString privacyText() const;

signals:
    void confirmed(const QString &pin);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildUpper();
    QWidget *buildInfo(QWidget *upper);
    QWidget *buildPad();
    void sync();

    QString m_amount;
    QString m_currency;
    QString m_name;
    QString m_subject;
    QString m_pin;
    QString m_error;
    class PinSlots *m_slots;
    class AppLabel *m_errorLine;
    QWidget *m_errorGap;
    QAbstractButton *m_confirm;
    ProfileChromeDialogFrame *m_frame = nullptr;
};
