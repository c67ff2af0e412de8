#pragma once

// The Assets tab while no wallet exists: a title, two choice cards (import,
// create) and the terms row. A card asks for the terms first (unless the box
// is ticked), then for the network, then opens the import or creation flow
// on the wallet navigator.

#include <QPointer>
#include <QWidget>

#include <QCoroTask>

class QAbstractButton;

namespace qv::wallet {

class WalletHost;

class DesktopWalletOnboarding : public QWidget
{
    Q_OBJECT
public:
    explicit DesktopWalletOnboarding(WalletHost *host, QWidget *parent = nullptr);

    bool agreed() const { return m_agreed; }
    void setAgreed(bool agreed);
    QAbstractButton *termsBox() const { return m_termsBox; }
    QWidget *importCard() const { return m_importCard; }
    QWidget *createCard() const { return m_createCard; }

    // "create" or "import".
    QCoro::Task<void> go(QString type);
    void openTerms();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<WalletHost> m_host;
    bool m_agreed = false;
    QAbstractButton *m_termsBox;
    QWidget *m_importCard;
    QWidget *m_createCard;
};

} // namespace qv::wallet
