#pragma once

// The wallet's welcome page while no wallet exists (the phone-style assets
// home): import and create cards, the terms check box and link, three
// security notices and the program version. A card asks for the terms when
// the box is unticked, then for the network, then opens the flow.
// StatementDialog: the DApp risk statement (Chinese in every language).

#include <QPointer>
#include <QWidget>

#include <QCoroTask>

class QAbstractButton;

class AppIconButton;

class QHBoxLayout;

namespace qv::wallet {

class WalletHost;

class WalletCreateImportPage : public QWidget
{
    Q_OBJECT
public:
    explicit WalletCreateImportPage(WalletHost *host, QWidget *parent = nullptr);

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    QAbstractButton *termsBox() const;
    QWidget *termsText() const { return m_agree; }
    QAbstractButton *importCard() const { return m_import; }
    QAbstractButton *createCard() const { return m_create; }
    QString versionText() const;

    QCoro::Task<void> handleClick(QString type);
    void goToTerms();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QHBoxLayout *buildTerms(QWidget *content);

    QPointer<WalletHost> m_host;
    bool m_selected = false;
    AppIconButton *m_box;
    QWidget *m_agree = nullptr;
    QAbstractButton *m_import;
    QAbstractButton *m_create;
};

class StatementDialog : public QWidget
{
    Q_OBJECT
public:
    explicit StatementDialog(QWidget *parent = nullptr);
    static QStringList paragraphs();
};

} // namespace qv::wallet
