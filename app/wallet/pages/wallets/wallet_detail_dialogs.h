#pragma once

// The two small dialogs of the wallet details page:
// - EditNameWalletDialog: a sheet with one name field (at most 20
//   characters, the current name as hint); Confirm only while the trimmed
//   text is not empty; closes with the trimmed name.
// - WarningDialog: a centred confirmation with a warning picture, the title
//   and the content in orange; true only for "Confirm Delete".

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <optional>

class AppButton;
class QLineEdit;

namespace qv::wallet {


class EditNameWalletDialog : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMaxLength = 20;

    EditNameWalletDialog(const QString &currentName, const QString &title, QWidget *parent = nullptr);

    QLineEdit *field() const { return m_field; }
    bool canConfirm() const;
    void confirm();

    // Shown as a sheet that neither a press outside nor a drag closes.
    static QCoro::Task<std::optional<QString>> show(QWidget *context, QString currentName, QString title);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLineEdit *m_field;
    AppButton *m_confirm;
};

class WarningDialog : public QWidget
{
    Q_OBJECT
public:
    WarningDialog(const QString &content, const QString &title, QWidget *parent = nullptr);

    static QCoro::Task<bool> show(QWidget *context, QString content, QString title);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace qv::wallet
