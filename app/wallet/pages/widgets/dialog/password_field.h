#pragma once

// A single-line password field of the wallet: hidden text, an eye button at
// the right that shows or hides this field alone, and (optionally) the
// password character filter applied to everything typed or pasted.

#include <QLineEdit>

class QAction;

namespace qv::wallet {

class PasswordField : public QLineEdit
{
    Q_OBJECT
public:
    explicit PasswordField(bool filtered, QWidget *parent = nullptr);

    bool isTextShown() const { return echoMode() == QLineEdit::Normal; }
    void toggleShown();
    QAction *eyeAction() const { return m_eye; }

private:
    void applyFilter(const QString &typed);
    void refreshEye();

    QAction *m_eye;
    bool m_filtered;
};

} // namespace qv::wallet
