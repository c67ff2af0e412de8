#pragma once

// The sheet shown before a DApp address opens: who provides the DApp, the
// roster's warning for a black-listed address, the risk statement, the
// favourite mark and "Don't show again"; Enter or Cancel, or only "Got it"
// for a forbidden address. It closes its route with true (Enter) or false.

#include "app/wallet/services/hive/check_address_info.h"
#include "app/wallet/storage/db/wallet_rows.h"

#include <QWidget>

#include <optional>

class AppButton;
class QLabel;

class AppIconView;

class QVBoxLayout;

namespace qv::wallet {

class DataService;
class RiskManager;

class DappCheckDialog : public QWidget
{
    Q_OBJECT
public:
    struct Stores
    {
        RiskManager *risks = nullptr; // null: "Don't show again" is not remembered
        DataService *data = nullptr;  // null: the favourite cannot be stored
    };

    DappCheckDialog(std::optional<DappInfoData> dapp, CheckAddressInfo checkInfo, std::optional<QString> tips,
                    Stores stores, QWidget *parent = nullptr);

    // The middle label of a host: "http://" and "https://" removed, the rest
    // split at ".", the second-to-last piece ("" with fewer than two).
    [[nodiscard]] static QString getMiddleText(const QString &url);
    // The name shown: the DApp's name, else the address's middle label.
    QString shownName() const;
    // The provider shown: the address's host, else "a third party".
    QString provider() const;

    bool isForbidden() const;
    bool isSelected() const { return m_selected; }
    bool isFavorite() const { return m_favorite; }

    // Enter: remembers "no prompt" for the address when ticked, closes with true.
    void confirm();
    void cancel();
    void onSelected();
    void toggleFavorite();
    void onInstructions();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *buildHeader();
    QWidget *buildWarning();
    void buildStatement(QVBoxLayout *box);
    void buildActions(QVBoxLayout *box);
    void syncMarks();

    std::optional<DappInfoData> m_dapp;
    CheckAddressInfo m_info;
    std::optional<QString> m_tips;
    Stores m_stores;
    bool m_selected = false;
    bool m_favorite = false;
    AppIconView *m_favoriteIcon = nullptr;
    AppIconView *m_selectedIcon = nullptr;
};

} // namespace qv::wallet
