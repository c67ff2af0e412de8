/*
 * Lets the user add, edit or delete an EVM network, and accept one that a web page proposes. The
 * page and the sheet both build on the same five-field form; the page follows its edits, while the
 * sheet shows it read only and works from the stored proposal. Both are opened by a static show()
 * that waits for the route to close and turns the closing value into a bool. Changes go through
 * the host's chain data service in coroutines, which hold the widget and the host by QPointer
 * because either may be gone when the call returns.
 */
#include "app/wallet/pages/networks/custom_network_pages.h"

#include "app/wallet/pages/networks/networks_style.h"

#include "app/core/json/json.h"
#include "app/ui/app_card.h"
#include "app/ui/app_icons.h"
#include "app/ui/app_tap_area.h"
#include "app/ui/mobile_tones.h"
#include "app/ui/theme_look.h"
#include "app/wallet/pages/base/wallet_host.h"
#include "app/wallet/pages/base/wallet_navigation.h"
#include "app/wallet/pages/widgets/dialog/common_tip_dialog.h"
#include "app/wallet/pages/widgets/manage_util.h"
#include "app/wallet/pages/widgets/wallet_buttons.h"
#include "app/wallet/pages/widgets/wallet_labels.h"
#include "app/wallet/pages/widgets/wallet_page_frame.h"
#include "app/wallet/pages/widgets/wallet_text.h"
#include "app/wallet/services/blockchain/node_utils.h"
#include "app/wallet/services/data/chain_data_service.h"
#include "app/wallet/services/data/data_service.h"
#include "app/wallet/services/data/wallet_books.h"
#include "app/wallet/services/l10n/app_localizations.h"
#include "app/wallet/services/wallet_container.h"
#include "platform/log.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace qv::wallet {

namespace {

constexpr std::chrono::milliseconds kSettle{300};

// Null when the host or its container is missing, so callers test the result before using it.
LoadingDialog *customNetworkPagesOverlayOf(WalletHost *host)
{
    return host && host->container() ? host->container()->dialogs().loading : nullptr;
}

// The timer runs on qApp, not on the page, so the overlay is still taken down after the page has
// closed. The guarded pointer turns null if the host is destroyed within the 300 ms, and the
// lambda then does nothing.
void hideOverlayLater(WalletHost *host)
{
    QPointer<WalletHost> guard(host);
    QTimer::singleShot(kSettle, qApp, [guard] {
        if (LoadingDialog *o = customNetworkPagesOverlayOf(guard))
            o->hide(LoadingDialog::Style::text);
    });
}

// Each path that leaves a coroutine after this call must first call hideOverlayLater(), otherwise
// the overlay stays up.
void showOverlay(WalletHost *host)
{
    if (LoadingDialog *o = customNetworkPagesOverlayOf(host))
        o->show(LoadingDialog::Style::text);
}

// Compares the id as text, so callers bring it to decimal first. Without a host or its data the
// answer is false.
bool anyNetworkWith(WalletHost *host, const QString &chainId)
{
    if (!host || !host->data())
        return false;
    return NetworkBook(*host->data()).hasChainId(chainId);
}

// The page's favicon: the tab's picture, else a globe.
class FaviconView : public QWidget
{
public:
    FaviconView(QImage image, QWidget *parent) : QWidget(parent), m_image(std::move(image)) {
        setFixedSize(WalletStyle::Networks::kFavicon, WalletStyle::Networks::kFavicon);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (!m_image.isNull()) {
            p.drawImage(rect(), m_image);
            return;
        }
        p.setPen(Qt::NoPen);
        p.setBrush(MobileTone::color(&MobileTone::fillMuted));
        p.drawRoundedRect(QRectF(rect()), WalletStyle::Networks::kFaviconRadius, WalletStyle::Networks::kFaviconRadius);
        // Centres the 20 px icon in the 32 px square: (32 - 20) / 2 = 6 px on each side.
        const int inset = (WalletStyle::Networks::kFavicon - WalletStyle::Networks::kFaviconPlaceholderIcon) / 2;
        p.drawPixmap(inset, inset, AppIcons::namedPixmap(QStringLiteral("public"), WalletStyle::Networks::kFaviconPlaceholderIcon,
                                                         MobileTone::color(&MobileTone::hint)));
    }

private:
    QImage m_image;
};

} // namespace

// --- helpers ---

QString cleanHexChainId(const QString &chainId)
{
    // Ids without the prefix, such as "56", pass through unchanged and unchecked.
    if (!chainId.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        return chainId;
    // The prefix is rebuilt in lower case, so "0X38" and "0x38" both parse and come out as "56".
    const std::optional<BigInt> value = parseEip155ChainId(QStringLiteral("0x") + chainId.mid(2));
    // The length test catches a bare "0x" with no digits after it.
    if (!value || chainId.size() <= 2)
        return QStringLiteral("null");
    return toDecimalText(*value);
}

// Reads back the first entry of the list explorerJson() writes. A missing or empty value, text
// that is not JSON, something other than an array, an empty array or a first element that is no
// object all give an empty string.
QString firstExplorerUrl(const std::optional<QString> &browserUrl)
{
    if (!browserUrl || browserUrl->isEmpty())
        return QString();
    const std::optional<Json> parsed = qv::json::parse(*browserUrl);
    if (!parsed || !parsed->is_array() || parsed->empty() || !parsed->front().is_object())
        return QString();
    return qv::json::text(parsed->front(), {"url"});
}

bool isExplorerUrl(const QString &text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    // QUrl lower-cases the scheme, so "HTTPS" is accepted too. An empty text has no scheme and
    // fails, which is why callers allow the blank optional field separately.
    return url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
           && !url.host().isEmpty();
}

QString explorerJson(const QStringList &urls)
{
    // Starts as an explicit array, so an empty list is written as [] and not as null.
    Json list = Json::array();
    for (const QString &url : urls)
        list.push_back(Json{{"url", url.toStdString()}});
    return qv::json::dumpText(list);
}

// --- form ---

CustomNetworkForm::CustomNetworkForm(NetworkFormData initial, bool readOnly, bool chainIdLocked, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("custom-network-form"));
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(WalletStyle::Networks::kFormSpacing);
    auto *warning = plainLabel(wt(u"custom_network_security_warning"), WalletStyle::Networks::kFormWarning, this);
    warning->setAlignment(Qt::AlignCenter);
    box->addWidget(warning);
    // The order of these rows is a contract: data() reads the fields by position, and the chain id
    // lock below counts on index 2.
    const struct
    {
        const char16_t *label;
        QString hint;
        QString value;
        const char *name;
    } items[] = {
        {u"network_name", wt(u"enter_network_name"), initial.networkName, "network-form-name"},
        {u"node_rpc_url", wt(u"enter_node_rpc"), initial.rpcUrl, "network-form-rpc"},
        {u"chain_id_label", wt(u"enter_chain_id"), initial.chainId, "network-form-chain-id"},
        {u"native_coin_symbol_optional", QStringLiteral("ETH"), initial.coinSymbol, "network-form-symbol"},
        {u"block_explorer_optional", wt(u"enter_explorer_url"), initial.explorerUrl, "network-form-explorer"},
    };
    int index = 0;
    for (const auto &item : items) {
        box->addSpacing(WalletStyle::Networks::kFieldGap);
        box->addWidget(plainLabel(wt(item.label), WalletStyle::Networks::kFieldLabel, this));
        auto *field = manageTextField(item.hint, WalletStyle::Networks::kFieldHeight, this);
        // The text is set before the signal is connected. Otherwise filling in the first fields
        // would call data() while m_fields holds fewer than the five entries it reads.
        field->setText(item.value);
        field->setObjectName(QString::fromLatin1(item.name));
        // Read only disables every field; the lock disables just the chain id, at index 2.
        field->setEnabled(!readOnly && !(index == 2 && chainIdLocked));
        connect(field, &QLineEdit::textChanged, this, [this] { emit changed(data()); });
        m_fields.append(field);
        box->addWidget(field);
        ++index;
    }
}

// Positions follow the rows built in the constructor: name, RPC address, chain id, symbol,
// explorer.
NetworkFormData CustomNetworkForm::data() const
{
    return NetworkFormData{m_fields.at(0)->text().trimmed(), m_fields.at(1)->text().trimmed(),
                           m_fields.at(2)->text().trimmed(), m_fields.at(3)->text().trimmed(),
                           m_fields.at(4)->text().trimmed()};
}

// --- page ---

QCoro::Task<bool> EvmCustomNetworkPage::show(QWidget *context, WalletHost *host, std::optional<NetworkData> info,
                                             bool isEdit)
{
    // The context is searched for a host just when the caller passes none.
    auto *page = new EvmCustomNetworkPage(host ? host : WalletHost::of(context), std::move(info), isEdit);
    const QVariant result = co_await pushWalletPage(context, page, QStringLiteral("/custom_network"));
    // save() and remove() close the route with true. A route closed without a bool value counts as
    // false.
    co_return result.typeId() == QMetaType::Bool && result.toBool();
}

EvmCustomNetworkPage::EvmCustomNetworkPage(WalletHost *host, std::optional<NetworkData> info, bool isEdit,
                                           QWidget *parent)
    : QWidget(parent), m_host(host), m_info(std::move(info)), m_isEdit(isEdit)
{
    setObjectName(QStringLiteral("custom-network-page"));
    // The stored explorer list is reduced to its first address, as the form has a single explorer
    // field. Without a network the form starts blank.
    if (m_info) {
        m_data = NetworkFormData{m_info->name, m_info->rpcUrl, m_info->chainid, m_info->symbol,
                                 firstExplorerUrl(m_info->browserUrl)};
    }
    auto *frame = new WalletPageFrame(wt(u"custom_network"), MobileTone::color(&MobileTone::surface), this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);
    // When editing, the chain id is locked, because it is the key by which the network is looked
    // up and deleted.
    m_form = new CustomNetworkForm(m_data, false, m_isEdit, frame);
    frame->body()->addWidget(m_form);
    // The explorer is optional, but what is stored must be an address to open.
    m_explorerError = plainLabel(wt(u"explorer_url_invalid"), WalletStyle::Networks::kFieldError, frame);
    m_explorerError->setObjectName(QStringLiteral("network-form-explorer-error"));
    m_explorerError->setVisible(false);
    frame->body()->addWidget(m_explorerError);
    frame->body()->addStretch(1);
    auto *buttons = new QWidget(frame);
    auto *row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    if (m_isEdit) {
        auto *del = deleteBottomButton(mt("delete"), &MobileTone::danger, [this] { remove(); }, buttons);
        del->setObjectName(QStringLiteral("custom-network-delete"));
        row->addWidget(del, 1);
    }
    // Created without an action; sync() below attaches one once the form can be saved.
    auto *save = nextBottomButton(wt(u"save"), {}, buttons);
    save->setObjectName(QStringLiteral("custom-network-save"));
    m_save = save;
    row->addWidget(save, 1);
    frame->addBottom(buttons);
    // Keeps m_data, the explorer error and the save button in step with the form. m_data must be
    // refreshed first, since canSave() reads it and not the fields.
    const auto sync = [this, save] {
        m_data = m_form->data();
        m_explorerError->setVisible(!m_data.explorerUrl.isEmpty() && !isExplorerUrl(m_data.explorerUrl));
        // Inside the lambda the name save means the button, so the method has to be called through
        // this. An empty action takes the button out of use.
        if (canSave())
            setBottomAction(save, [this] { this->save(); });
        else
            setBottomAction(save, {});
    };
    connect(m_form, &CustomNetworkForm::changed, this, sync);
    // Run once by hand, because the form emits nothing for its initial texts.
    sync();
}

// The symbol may be blank, as save() fills it in. The chain id just has to be non-empty here;
// whether it is a number is found out in save().
bool EvmCustomNetworkPage::canSave() const
{
    return !m_data.networkName.isEmpty() && !m_data.rpcUrl.isEmpty() && !m_data.chainId.isEmpty()
           && (m_data.explorerUrl.isEmpty() || isExplorerUrl(m_data.explorerUrl));
}

// An entry of "0x38" is looked up as "56", so both spellings find the same network.
bool EvmCustomNetworkPage::isFind(const QString &chainId) const
{
    return anyNetworkWith(m_host, cleanHexChainId(chainId));
}

QCoro::Task<bool> EvmCustomNetworkPage::save()
{
    if (!m_host || !m_host->chainData() || !canSave())
        co_return false;
    // The page may be closed or the host destroyed while the service call is pending. After the
    // co_await, use these guards and the local copies, not the members.
    QPointer<EvmCustomNetworkPage> self(this);
    QPointer<WalletHost> host = m_host;
    const NetworkFormData data = m_form->data();
    const QString savedText = wt(QStringLiteral("save_network_success"));
    QString failedText = wt(QStringLiteral("save_network_failed"));
    showOverlay(host);
    // An edited network is stored under its own id already, so the duplicate check applies to new
    // ones only.
    if (!m_isEdit && isFind(data.chainId)) {
        manageToast(this, wt(QStringLiteral("network_already_exists")), host);
        hideOverlayLater(host);
        co_return false;
    }
    bool saved = false;
    const std::optional<BigInt> chainId = parseEip155ChainId(data.chainId);
    // An id that does not parse skips the service call; saved stays false and the general failure
    // text is shown.
    if (!chainId) {
        qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("Failed to add network"), QStringLiteral("not a chain id: ") + data.chainId);
    } else {
        // (No braced lists in coroutines: g++ 12 cannot keep their arrays in the frame.)
        QList<RpcInfo> rpcs;
        rpcs.append(RpcInfo{data.rpcUrl, QString(), QString()});
        QStringList explorers;
        explorers.append(data.explorerUrl);
        // A blank symbol becomes "ETH", the same text the field shows as its hint.
        const QString symbol = data.coinSymbol.isEmpty() ? QStringLiteral("ETH") : data.coinSymbol;
        // The false is the automatic switch that the dialog's confirm() passes from its check
        // mark; saving on this page does not ask for a switch.
        const Result<NetworkChange> added = co_await host->chainData()->addEVMCustomNetwork(
            explorerJson(explorers), *chainId, false, data.networkName, rpcs, symbol);
        if (!added)
            qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("Failed to add network"), added.error());
        // There are two ways to fail: the call returns an error, or it succeeds but reports that
        // the change was not done.
        saved = added && added->done;
        // A notice from the service is more specific than the general text and replaces it. It is
        // shown only if the save did not go through.
        if (added && added->notice)
            failedText = noticeText(added->notice, host && host->kit() ? host->kit()->l10n() : nullptr);
    }
    hideOverlayLater(host);
    if (!host)
        co_return saved;
    if (saved) {
        // Closing with true is what makes show() return true to its caller. After a failure the
        // page stays open with the user's entries.
        if (self)
            closeWalletRoute(self, true);
        // The page may be gone by now, so no context is passed and the toast goes through the
        // host.
        manageToast(nullptr, savedText, host);
    } else {
        manageToast(nullptr, failedText, host);
    }
    co_return saved;
}

QCoro::Task<bool> EvmCustomNetworkPage::remove()
{
    // There is something to delete only in edit mode with a stored network.
    if (!m_isEdit || !m_info || !m_host || !m_host->chainData())
        co_return false;
    QPointer<EvmCustomNetworkPage> self(this);
    QPointer<WalletHost> host = m_host;
    // Copied out because m_info dies with the page, which may close during either wait below.
    const QString chainId = m_info->chainid;
    const QString question = wt(QStringLiteral("confirm_delete_network"));
    const QString title = wt(QStringLiteral("friendly_tip"));
    const QString deletedText = wt(QStringLiteral("delete_network_success"));
    const bool confirmed = co_await CommonTipDialog::show(this, question, title);
    // The user can take any time to answer, so the page, the host and its service are all checked
    // again before deleting.
    if (!confirmed || !self || !host || !host->chainData())
        co_return false;
    showOverlay(host);
    const Result<NetworkChange> deleted = co_await host->chainData()->deleteEVMCustomNetwork(chainId);
    hideOverlayLater(host);
    if (!deleted) {
        qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("Failed to add network"), deleted.error());
        co_return false;
    }
    // The service can answer without an error and still leave the network in place; its notice
    // then tells why, and the page stays open.
    if (!deleted->done) {
        showNotice(nullptr, deleted->notice, host);
        co_return false;
    }
    if (self)
        closeWalletRoute(self, true);
    manageToast(nullptr, deletedText, host);
    co_return true;
}

// --- dialog ---

QCoro::Task<bool> EvmCustomNetworkDialog::show(QWidget *context, WalletHost *host, AddChainProposal proposal)
{
    auto *dialog = new EvmCustomNetworkDialog(host ? host : WalletHost::of(context), std::move(proposal));
    // Waits until the sheet closes: cancel closes it with false, a successful confirm() with true.
    const QVariant result = co_await showGlassBottomSheet(context, dialog, 0.85);
    co_return result.typeId() == QMetaType::Bool && result.toBool();
}

EvmCustomNetworkDialog::EvmCustomNetworkDialog(WalletHost *host, AddChainProposal proposal, QWidget *parent)
    : QWidget(parent), m_host(host), m_proposal(std::move(proposal))
{
    setObjectName(QStringLiteral("custom-network-dialog"));
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(WalletStyle::Networks::kDialogMargins);
    box->setSpacing(WalletStyle::Networks::kDialogSpacing);
    box->addWidget(new TitleWithLeftLine(wt(u"add_network"), this));
    auto *pageRow = new QHBoxLayout;
    pageRow->setSpacing(WalletStyle::Networks::kPageRowSpacing);
    pageRow->addWidget(new FaviconView(m_proposal.favicon, this));
    auto *names = new QVBoxLayout;
    names->setSpacing(WalletStyle::Networks::kPageNamesSpacing);
    names->addWidget(plainLabel(m_proposal.pageTitle, WalletStyle::Networks::kPageTitle, this, false));
    // The page's whole origin (scheme, host and port), as the other request
    // sheets show it.
    const QUrl page(m_proposal.pageUrl);
    // An address in which no host is found is shown just as it was given. Otherwise path, query,
    // fragment and user info are cut, and a port stays visible.
    const QString origin = page.host().isEmpty() ? m_proposal.pageUrl
                                                 : page.toString(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment
                                                                 | QUrl::RemoveUserInfo);
    names->addWidget(plainLabel(walletStrings()->serviceProvidedBy(origin),
                                WalletStyle::Networks::kPageProvider, this));
    pageRow->addLayout(names, 1);
    box->addLayout(pageRow);
    // value(0) gives an empty string for an empty list, where at(0) would not be allowed.
    NetworkFormData shown{m_proposal.chainName, m_proposal.rpcUrls.value(0), m_proposal.chainId, m_proposal.symbol,
                          m_proposal.blockExplorerUrls.value(0)};
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Created without a parent, as the scroll area takes ownership in setWidget().
    auto *form = new CustomNetworkForm(shown, true, true);
    form->setAutoFillBackground(true);
    // The form paints its own background in the sheet's colour, so the scrolled part does not
    // stand out from the rest.
    QPalette white = form->palette();
    white.setColor(QPalette::Window, MobileTone::color(&MobileTone::surface));
    form->setPalette(white);
    scroll->setWidget(form);
    box->addWidget(scroll, 1);
    auto *switchRow = AppTapArea::holder([this] { toggleAutoSwitch(); }, this);
    switchRow->setObjectName(QStringLiteral("custom-network-auto-switch"));
    auto *sr = new QHBoxLayout(switchRow);
    sr->setContentsMargins(WalletStyle::Networks::kSwitchPadding);
    sr->setSpacing(WalletStyle::Networks::kSwitchSpacing);
    auto *icon = new AppIconView(QStringLiteral("check_circle"), WalletStyle::Networks::kSwitchIcon,
                                 MobileTone::color(&MobileTone::accentText), switchRow);
    // The icon and the hint let clicks through, so a tap on either reaches the row and toggles the
    // switch.
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    // toggleAutoSwitch() casts this pointer back to AppIconView, so it must keep pointing to one.
    m_switchIcon = icon;
    sr->addWidget(icon, 0, Qt::AlignTop);
    auto *hint = plainLabel(wt(u"auto_switch_network_hint"), WalletStyle::Networks::kSwitchHint, switchRow);
    hint->setAttribute(Qt::WA_TransparentForMouseEvents);
    sr->addWidget(hint, 1);
    box->addWidget(switchRow);
    auto *row = new QHBoxLayout;
    row->setSpacing(WalletStyle::Networks::kActionsSpacing);
    auto *cancel = walletPillButton(mt("cancel"), WalletStyle::kSheetCancel, this);
    cancel->setObjectName(QStringLiteral("custom-network-dialog-cancel"));
    cancel->setBorder(&MobileTone::divider);
    connect(cancel, &QAbstractButton::clicked, this, [this] { closeWalletRoute(this, false); });
    auto *ok = walletPillButton(mt("confirm_button"), WalletStyle::kSheetConfirm, this);
    ok->setObjectName(QStringLiteral("custom-network-dialog-confirm"));
    setDisabledLook(ok, &MobileTone::border, &MobileTone::textSecondary);
    // Set once, since the proposal does not change while the sheet is open.
    ok->setEnabled(requiredFilled());
    connect(ok, &QAbstractButton::clicked, this, [this] { confirm(); });
    row->addWidget(cancel, 1);
    row->addWidget(ok, 1);
    box->addLayout(row);
}

// Flips the flag and the icon together. The choice takes effect only when confirm() reads it.
void EvmCustomNetworkDialog::toggleAutoSwitch()
{
    m_autoSwitch = !m_autoSwitch;
    static_cast<AppIconView *>(m_switchIcon)
        ->setIcon(m_autoSwitch ? QStringLiteral("check_circle") : QStringLiteral("radio_button_unchecked"),
                  MobileTone::color(m_autoSwitch ? &MobileTone::accentText : &MobileTone::muted));
}

// Name, chain id and at least one RPC address are needed; symbol and explorers may be missing.
bool EvmCustomNetworkDialog::requiredFilled() const
{
    return !m_proposal.chainId.isEmpty() && !m_proposal.chainName.isEmpty() && !m_proposal.rpcUrls.isEmpty();
}

QCoro::Task<bool> EvmCustomNetworkDialog::confirm()
{
    if (!requiredFilled() || !m_host || !m_host->chainData())
        co_return false;
    QPointer<EvmCustomNetworkDialog> self(this);
    QPointer<WalletHost> host = m_host;
    // The proposal and the switch are copied, so the rest of the coroutine does not depend on the
    // sheet still existing.
    const AddChainProposal proposal = m_proposal;
    const bool autoSwitch = m_autoSwitch;
    const QString failed = wt(QStringLiteral("add_network_failed"));
    const QString addedText = wt(QStringLiteral("add_network_success"));
    showOverlay(host);
    const std::optional<BigInt> chainId = parseEip155ChainId(proposal.chainId);
    // Brought to decimal for the lookup, so "0x38" is compared as "56". An id that does not parse
    // is compared as the page sent it, and is rejected below if no network has it.
    const QString compared = chainId ? toDecimalText(*chainId) : proposal.chainId;
    if (anyNetworkWith(host, compared)) {
        manageToast(nullptr, wt(QStringLiteral("network_already_exists")), host);
        hideOverlayLater(host);
        co_return false;
    }
    if (!chainId) {
        manageToast(nullptr, failed, host);
        hideOverlayLater(host);
        co_return false;
    }
    QList<RpcInfo> rpcs;
    for (const QString &url : proposal.rpcUrls)
        rpcs.append(RpcInfo{url, QString(), QString()});
    const Result<NetworkChange> added = co_await host->chainData()->addEVMCustomNetwork(
        explorerJson(proposal.blockExplorerUrls), *chainId, autoSwitch, proposal.chainName, rpcs, proposal.symbol);
    // Done before the results are looked at, so success and failure both take the overlay down; a
    // host that is gone is handled there.
    hideOverlayLater(host);
    if (!added)
        qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("Failed to add network"), added.error());
    const bool ok = added && added->done;
    // Without a host there is nowhere to show a message, but the caller still gets the result.
    if (!host)
        co_return ok;
    // Only success closes the sheet. On failure it stays open, with the service's notice if there
    // is one and the general text otherwise.
    if (ok) {
        if (self)
            closeWalletRoute(self, true);
        manageToast(nullptr, addedText, host);
    } else if (added && added->notice) {
        showNotice(nullptr, added->notice, host);
    } else {
        manageToast(nullptr, failed, host);
    }
    co_return ok;
}

// A plain QWidget subclass paints no background of its own here, so the sheet fills itself.
void EvmCustomNetworkDialog::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), MobileTone::color(&MobileTone::surface));
}

} // namespace qv::wallet
