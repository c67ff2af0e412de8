#pragma once

// The import pages: the method choice, the phrase import and the private-key
// import on a chosen network. The entry pages validate on every keystroke;
// the wallet manager stores the result (after the wallet password) and the
// pages pop back to the wallet home on success.

#include "app/wallet/storage/db/wallet_rows.h"

#include <QPointer>
#include <QWidget>

#include <QCoroTask>

class AppButton;
class QAbstractButton;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

class AppCard;

namespace qv::wallet {

class WalletHost;

class ImportMethodPage : public QWidget
{
    Q_OBJECT
public:
    ImportMethodPage(WalletHost *host, NetworkData network, QWidget *parent = nullptr);

    QAbstractButton *mnemonicEntry() const { return m_mnemonic; }
    QAbstractButton *privateKeyEntry() const { return m_key; }
    // The number of accounts on the network (0 without a row).
    qint64 accountCount() const;
    void openMnemonic();
    void openPrivateKey();

private:
    QPointer<WalletHost> m_host;
    NetworkData m_network;
    QAbstractButton *m_mnemonic;
    QAbstractButton *m_key;
};

// The framed input card: label left, trailing text right, the input below.
class ImportFieldCard : public QWidget
{
    Q_OBJECT
public:
    ImportFieldCard(const QString &label, QWidget *child, QWidget *parent = nullptr);
    void setTrailing(const QString &text, QColor color, QColor border);
    QString trailingText() const;
    // What is wrong with the field, wrapped under it in the danger colour with
    // the card's border; empty: nothing (the border the trailing text set).
    void setError(const QString &text);
    QString errorText() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_trailing;
    QLabel *m_error;
    QColor m_border{0xEEEEEE};
};

class MnemonicImportPage : public QWidget
{
    Q_OBJECT
public:
    MnemonicImportPage(WalletHost *host, NetworkData network, QString defaultName, QWidget *parent = nullptr);

    QPlainTextEdit *phraseField() const { return m_phrase; }
    QLineEdit *nameField() const { return m_name; }
    ImportFieldCard *phraseCard() const { return m_phraseCard; }
    bool canImport() const;
    QWidget *importButton() const;
    QCoro::Task<void> importWallet();

private:
    void onPhraseEdited();
    void sync();

    QPointer<WalletHost> m_host;
    NetworkData m_network;
    QPlainTextEdit *m_phrase;
    QLineEdit *m_name;
    ImportFieldCard *m_phraseCard;
    ImportFieldCard *m_nameCard;
    AppButton *m_button;
    QString m_accepted;
};

class PrikeyImportPage : public QWidget
{
    Q_OBJECT
public:
    PrikeyImportPage(WalletHost *host, NetworkData network, QString defaultName, QWidget *parent = nullptr);

    QPlainTextEdit *keyField() const { return m_key; }
    QLineEdit *nameField() const { return m_name; }
    ImportFieldCard *keyCard() const { return m_keyCard; }
    bool canImport() const;
    QCoro::Task<void> importWallet();

private:
    void sync();

    QPointer<WalletHost> m_host;
    NetworkData m_network;
    QPlainTextEdit *m_key;
    QLineEdit *m_name;
    ImportFieldCard *m_keyCard;
    ImportFieldCard *m_nameCard;
    AppButton *m_button;
};

} // namespace qv::wallet
