#pragma once

// Sub-wallets of a phrase wallet on one chain: the list, and adding one at a
// chosen index with a previewed address or several at the next free indexes.
// - WalletChildController: the list and its own wallet manager (whose kept
//   password makes single additions ask at most once per page visit).
// - CreateWalletxChildPage: the list page.
// - AddChildWalletDialog / AddOneChildWalletDialog / AddBatchWalletDialog:
//   the method choice, the single sheet and the batch sheet.

#include "app/wallet/services/data/wallet_manager.h"
#include "app/wallet/storage/db/wallet_rows.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>

class AppButton;
class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace qv::wallet {

class WalletHost;

enum class WalletAddChildMethod { one, batch };

class WalletChildController
{
public:
    WalletChildController(WalletHost *host, AccountAddressData account);

    void loadData();
    const QList<WalletDataInfo> &list() const { return m_list; }
    const AccountAddressData &account() const { return m_account; }
    WalletManager *manager() const { return m_manager.get(); }

    std::optional<WalletDataInfo> getLastSubWallet();
    QCoro::Task<Outcome> checkWalletPWD();
    QCoro::Task<SubWalletPreview> previewSingleChildWallet(qint64 index);

private:
    QPointer<WalletHost> m_host;
    AccountAddressData m_account;
    std::unique_ptr<WalletManager> m_manager;
    QList<WalletDataInfo> m_list;
};

class CreateWalletxChildPage : public QWidget
{
    Q_OBJECT
public:
    CreateWalletxChildPage(WalletHost *host, AccountAddressData account, QWidget *parent = nullptr);
    ~CreateWalletxChildPage() override;

    static void show(QWidget *context, WalletHost *host, const AccountAddressData &account);

    WalletChildController &controller() { return *m_controller; }
    QCoro::Task<void> handleAddChild();
    QCoro::Task<bool> createOneChild();
    QCoro::Task<bool> createBatch();
    void reload();

private:
    void rebuild();

    QPointer<WalletHost> m_host;
    AccountAddressData m_account;
    std::unique_ptr<WalletChildController> m_controller;
    QVBoxLayout *m_listBox;
    QWidget *m_listWidget;
};

class AddChildWalletDialog : public QWidget
{
    Q_OBJECT
public:
    explicit AddChildWalletDialog(QWidget *parent = nullptr);
    WalletAddChildMethod selected() const { return m_method; }
    void select(WalletAddChildMethod method);
    void confirm();
    static QCoro::Task<std::optional<WalletAddChildMethod>> show(QWidget *context);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    WalletAddChildMethod m_method = WalletAddChildMethod::one;
    QList<QWidget *> m_cards;
};

class AddOneChildWalletDialog : public QWidget
{
    Q_OBJECT
public:
    AddOneChildWalletDialog(WalletChildController *controller, WalletDataInfo suggestion, QWidget *parent = nullptr);
    ~AddOneChildWalletDialog() override;

    static QCoro::Task<std::optional<SubWalletPreviewInfo>> show(QWidget *context, WalletChildController *controller,
                                                                 WalletDataInfo suggestion);

    // The typed index: trimmed decimal digits; empty or unreadable is 0.
    qint64 currentInputIndex() const;
    bool hasDisabled() const;
    bool loading() const { return m_loading; }
    QString shownAddress() const;
    const std::optional<SubWalletPreviewInfo> &preview() const { return m_preview; }
    QLineEdit *nameField() const { return m_name; }
    QLineEdit *indexField() const { return m_index; }
    // Debounce before a changed index is previewed (500 ms).
    QTimer &debounce() { return m_debounce; }
    void handleIndexChangeAndUpdateAddress();
    void confirm();

    int previewsStarted() const { return m_previewsStarted; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCoro::Task<void> updateAddress(qint64 index);
    void sync();

    WalletChildController *m_controller;
    WalletDataInfo m_suggestion;
    std::optional<SubWalletPreviewInfo> m_preview;
    bool m_loading = false;
    bool m_closed = false;
    int m_previewsStarted = 0;
    QTimer m_debounce;
    QLineEdit *m_name;
    QLineEdit *m_index;
    QLabel *m_address;
    QWidget *m_copy;
    AppButton *m_confirm;
};

class AddBatchWalletDialog : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMaxCount = 20;

    // The field after one edit: its new text (when it changes), whether
    // Confirm is enabled, and the count.
    struct Validated
    {
        std::optional<QString> newText;
        bool enabled = false;
        int count = 0;
    };
    [[nodiscard]] static Validated validate(const QString &text);

    explicit AddBatchWalletDialog(QWidget *parent = nullptr);
    QLineEdit *field() const { return m_field; }
    bool confirmEnabled() const { return m_enabled; }
    void confirm();
    static QCoro::Task<std::optional<int>> show(QWidget *context);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void onEdited();

    QLineEdit *m_field;
    AppButton *m_confirm;
    bool m_enabled = false;
    int m_count = 0;
};

} // namespace qv::wallet
