/*
 * Shows the sub-wallets of one wallet and adds new ones, either singly or in a batch. The page
 * first asks for the method in a sheet, opens the form for that method, and has a WalletManager
 * create the addresses after the form has returned a value; when that succeeds, the list is read
 * again. WalletChildController binds the manager to the account, and both the page and the
 * single-wallet form work through it. Each sheet has a static show() that waits for its route to
 * close and turns any result but a proper choice into nullopt. The page can be closed during these
 * waits, so its coroutines test a QPointer before they touch it again.
 */
#include "app/wallet/pages/wallets/create_wallet_child_page.h"

#include "app/ui/app_card.h"
#include "app/ui/app_icons.h"
#include "app/ui/app_tap_area.h"
#include "app/ui/mobile_tones.h"
#include "app/ui/theme_look.h"
#include "app/wallet/pages/base/wallet_host.h"
#include "app/wallet/pages/base/wallet_navigation.h"
#include "app/wallet/pages/widgets/manage_util.h"
#include "app/wallet/pages/widgets/wallet_buttons.h"
#include "app/wallet/pages/widgets/wallet_labels.h"
#include "app/wallet/pages/widgets/wallet_page_frame.h"
#include "app/wallet/pages/widgets/wallet_text.h"
#include "app/wallet/pages/wallets/wallets_style.h"
#include "app/wallet/services/data/data_service.h"
#include "app/wallet/services/utils/text_utils.h"
#include "app/wallet/services/utils/wallet_kit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace qv::wallet {

namespace {

// Builds the cancel and confirm pair shared by the sheets here. Cancel closes the owner's route
// without a value, which the show() functions take as no choice. The confirm button is handed out
// through the pointer, which must not be null, so that a form can switch it on and off as its
// input changes.
QHBoxLayout *sheetButtons(QWidget *owner, AppButton **confirm, std::function<void()> onConfirm)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(WalletStyle::Wallets::kSheetActionsSpacing);
    auto *cancel = walletPillButton(mt("cancel"), WalletStyle::kSheetCancel, owner);
    cancel->setObjectName(QStringLiteral("sheet-cancel"));
    cancel->setBorder(&MobileTone::divider);
    QObject::connect(cancel, &QAbstractButton::clicked, owner, [owner] { closeWalletRoute(owner); });
    auto *ok = walletPillButton(mt("confirm_button"), WalletStyle::kSheetConfirm, owner);
    ok->setObjectName(QStringLiteral("sheet-confirm"));
    setDisabledLook(ok, &MobileTone::border, &MobileTone::textSecondary);
    QObject::connect(ok, &QAbstractButton::clicked, owner, std::move(onConfirm));
    row->addWidget(cancel, 1);
    row->addWidget(ok, 1);
    *confirm = ok;
    return row;
}

// The colour is the surface tone, looked up at each paint, and not a fixed white.
void paintWhite(QWidget *w)
{
    QPainter p(w);
    p.fillRect(w->rect(), MobileTone::color(&MobileTone::surface));
}

// An account that yields no address gives an empty string, which hasDisabled() takes as a reason
// to keep Confirm off.
QString previewAddress(const SubWalletPreviewInfo &preview)
{
    const Result<QString> address = preview.account.address();
    return address ? address.value() : QString();
}

} // namespace

// --- controller ---

WalletChildController::WalletChildController(WalletHost *host, AccountAddressData account)
    : m_host(host), m_account(std::move(account))
{
    // Without a host or its data there is no manager. The methods below test for that and return
    // an empty result, or leave the list as it is.
    if (m_host && m_host->data())
        m_manager = std::make_unique<WalletManager>(*m_host->data(), m_host->chainData());
}

void WalletChildController::loadData()
{
    if (m_manager)
        m_list = m_manager->subWalletList(m_account.chainType, m_account.chainid, m_account.walletId);
}

std::optional<WalletDataInfo> WalletChildController::getLastSubWallet()
{
    if (!m_manager)
        return std::nullopt;
    return m_manager->getLastSubWallet(m_account.chainType, m_account.chainid, m_account.walletId);
}

QCoro::Task<Outcome> WalletChildController::checkWalletPWD()
{
    if (!m_manager)
        co_return Outcome{};
    co_return co_await m_manager->checkWalletPWD(m_account.chainType, m_account.chainid, m_account.walletId);
}

QCoro::Task<SubWalletPreview> WalletChildController::previewSingleChildWallet(qint64 index)
{
    if (!m_manager)
        co_return SubWalletPreview{};
    co_return co_await m_manager->previewSubWallet(m_account.chainType, m_account.chainid, index, m_account.walletId);
}

// --- list page ---

void CreateWalletxChildPage::show(QWidget *context, WalletHost *host, const AccountAddressData &account)
{
    // The host the caller passes goes first; a null one is looked up from the context, as the new
    // page is not in a window yet and could not find it from its own place.
    pushWalletPage(context, new CreateWalletxChildPage(host ? host : WalletHost::of(context), account),
                   QStringLiteral("/sub_wallets"));
}

CreateWalletxChildPage::CreateWalletxChildPage(WalletHost *host, AccountAddressData account, QWidget *parent)
    : QWidget(parent), m_host(host), m_account(std::move(account))
{
    setObjectName(QStringLiteral("sub-wallet-page"));
    auto *frame = new WalletPageFrame(wt(QStringLiteral("sub_wallet")), MobileTone::color(&MobileTone::fill), this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);
    m_listWidget = new QWidget(frame);
    m_listBox = new QVBoxLayout(m_listWidget);
    m_listBox->setContentsMargins(0, 0, 0, 0);
    m_listBox->setSpacing(WalletStyle::Wallets::kChildListSpacing);
    frame->body()->addWidget(m_listWidget);
    frame->body()->addStretch(1);
    auto *add = nextBottomButton(wt(QStringLiteral("add_sub_wallet")), [this] { handleAddChild(); });
    add->setObjectName(QStringLiteral("sub-wallet-add"));
    frame->addBottom(add);
    // Both the list box and the controller have to be there before reload(), which reads from the
    // one and fills the other.
    m_controller = std::make_unique<WalletChildController>(m_host, m_account);
    reload();
}

CreateWalletxChildPage::~CreateWalletxChildPage() = default;

// Reads the whole list from the manager again after a change instead of adding a card, so what is
// shown is what was stored.
void CreateWalletxChildPage::reload()
{
    m_controller->loadData();
    rebuild();
}

void CreateWalletxChildPage::rebuild()
{
    // takeAt() gives back the layout item alone, so the card and the item are disposed of
    // separately. The card is hidden at once, as it would otherwise stay visible until the event
    // loop deletes it, and the late deletion keeps it alive if one of its own events led here.
    while (QLayoutItem *item = m_listBox->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->hide(), w->deleteLater();
        delete item;
    }
    QPointer<WalletHost> host = m_host;
    for (const WalletDataInfo &info : m_controller->list()) {
        auto *card = new AppCard({&MobileTone::surface, WalletStyle::Wallets::kChildCardRadius}, m_listWidget);
        card->setObjectName(QStringLiteral("sub-wallet-row"));
        auto *cb = new QVBoxLayout(card);
        cb->setContentsMargins(WalletStyle::Wallets::kChildCardPadding);
        cb->setSpacing(WalletStyle::Wallets::kChildCardSpacing);
        cb->addWidget(plainLabel(info.name, WalletStyle::Wallets::kChildName, card, false));
        auto *line = new QHBoxLayout;
        line->setSpacing(WalletStyle::Wallets::kChildAddressSpacing);
        const QString address = info.address.value_or(QString());
        line->addWidget(plainLabel(middleEllipsis(address, 20, 8), WalletStyle::Wallets::kChildAddress, card, false));
        // The handler keeps its own copy of the address, because the list it came from can be
        // replaced by a reload, and a weak pointer to the host, which may go before the card does.
        AppTapArea *copy = AppTapArea::holder(
            [host, address] {
                if (host && host->kit())
                    host->copyHandler().copy(address, wt(QStringLiteral("address_copied")));
            },
            card);
        copy->setFixedSize(WalletStyle::Wallets::kCopyTap);
        auto *copyIcon = new AppIconView(QStringLiteral("content_copy"), WalletStyle::Wallets::kCopyTapIcon, MobileTone::color(&MobileTone::hint), copy);
        // Mouse events pass over the icon to the tap area beneath, so a press on the icon copies
        // as well.
        copyIcon->setAttribute(Qt::WA_TransparentForMouseEvents);
        copyIcon->move(3, 3);
        line->addWidget(copy);
        line->addStretch(1);
        cb->addLayout(line);
        // The index is added to the stored path: a path of m/44'/60'/0'/0 with index 3 is shown as
        // m/44'/60'/0'/0/3.
        cb->addWidget(plainLabel(info.path + u'/' + QString::number(info.index), WalletStyle::Wallets::kChildPath, card));
        m_listBox->addWidget(card);
    }
}

QCoro::Task<void> CreateWalletxChildPage::handleAddChild()
{
    // The page can be closed while the sheet is open, and a member coroutine does not keep its
    // object alive. After the chosen step has been awaited nothing touches the page any more, so
    // one check is enough here.
    QPointer<CreateWalletxChildPage> self(this);
    const std::optional<WalletAddChildMethod> method = co_await AddChildWalletDialog::show(this);
    if (!self || !method)
        co_return;
    if (*method == WalletAddChildMethod::one)
        co_await createOneChild();
    else
        co_await createBatch();
}

// Asks for the password, then shows the form, then saves, and returns true when the wallet was
// saved. A failed or cancelled step ends the sequence, so nothing is stored before the form has
// been confirmed.
QCoro::Task<bool> CreateWalletxChildPage::createOneChild()
{
    QPointer<CreateWalletxChildPage> self(this);
    QPointer<WalletHost> host = m_host;
    // The check, the previews in the form and the save go through the same manager, the
    // controller's, in this order.
    const Outcome unlocked = co_await m_controller->checkWalletPWD();
    if (!self)
        co_return false;
    if (!unlocked) {
        showNotice(this, unlocked.notice, host);
        co_return false;
    }
    // Gives the name, path and index the form opens with.
    const std::optional<WalletDataInfo> suggestion = m_controller->getLastSubWallet();
    if (!suggestion) {
        manageToast(this, wt(QStringLiteral("network_not_exist")), m_host);
        co_return false;
    }
    const std::optional<SubWalletPreviewInfo> chosen =
        co_await AddOneChildWalletDialog::show(this, m_controller.get(), *suggestion);
    if (!self || !chosen)
        co_return false;
    // The manager cannot be null here: without one there would have been no suggestion, and the
    // method would have returned above.
    const Outcome saved = co_await m_controller->manager()->saveSingleWalletAddress(
        chosen->account, m_account.chainType, m_account.chainid, chosen->name, m_account.walletId);
    // The page may have been closed during the save, so the notice is shown through the host
    // without a page as its context. Only the reload needs the page, and the check below covers
    // that.
    showNotice(nullptr, saved.notice, host);
    if (saved && self)
        self->reload();
    co_return saved.done;
}

QCoro::Task<bool> CreateWalletxChildPage::createBatch()
{
    QPointer<CreateWalletxChildPage> self(this);
    const std::optional<int> count = co_await AddBatchWalletDialog::show(this);
    // The host is tested again after the wait, since it too may have gone while the sheet was
    // open.
    if (!self || !count || !m_host || !m_host->data())
        co_return false;
    // Every batch asks the password again: a manager of its own.
    QPointer<WalletHost> host = m_host;
    // The manager lives in the coroutine's frame and so lasts until the creation below has
    // finished, even if the page is closed in the meantime.
    WalletManager manager(*m_host->data(), m_host->chainData());
    const Outcome created =
        co_await manager.createSubWalletFromMnemonic(m_account.chainType, m_account.chainid, *count, m_account.walletId);
    showNotice(nullptr, created.notice, host);
    if (created && self)
        self->reload();
    co_return created.done;
}

// --- method choice ---

AddChildWalletDialog::AddChildWalletDialog(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("add-child-method"));
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(WalletStyle::Wallets::kMethodMargins);
    box->setSpacing(WalletStyle::Wallets::kMethodSpacing);
    box->addWidget(new TitleWithLeftLine(wt(QStringLiteral("select_add_method")), this));
    // The rows must stand in the order of the enum's values, because select() compares a card's
    // position with the number of the method.
    const struct
    {
        WalletAddChildMethod method;
        const char16_t *key;
        const char *icon;
        const char *name;
    } options[] = {{WalletAddChildMethod::one, u"add_single_wallet", "person_add", "add-child-one"},
                   {WalletAddChildMethod::batch, u"add_batch_wallet", "group_add", "add-child-batch"}};
    for (const auto &o : options) {
        // The method is copied into the handler, as the options array ends with the constructor.
        AppTapArea *card = AppTapArea::holder([this, m = o.method] { select(m); }, this, WalletStyle::Wallets::kMethodChoice);
        card->setObjectName(QString::fromLatin1(o.name));
        // The chosen card on the soft accent inside an accent outline (the
        // outline on the box's edge, half of it over the margin).
        card->setCheckable(true);
        card->setCheckedTapStyle(WalletStyle::Wallets::kMethodChosen);
        card->setContent([card](QPainter &p) {
            if (!card->isChecked())
                return;
            constexpr qreal radius = WalletStyle::Wallets::kMethodChosen.radius;
            p.setPen(QPen(MobileTone::color(&MobileTone::accent), WalletStyle::Wallets::kMethodOutline));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(card->boxRect(), radius, radius);
        });
        card->setFixedHeight(WalletStyle::Wallets::kMethodCardHeight);
        auto *r = new QHBoxLayout(card);
        r->setContentsMargins(WalletStyle::Wallets::kMethodCardPadding);
        r->setSpacing(WalletStyle::Wallets::kMethodCardSpacing);
        auto *icon = new AppIconView(QString::fromLatin1(o.icon), WalletStyle::Wallets::kMethodIcon, MobileTone::color(&MobileTone::accentText), card);
        icon->setAttribute(Qt::WA_TransparentForMouseEvents);
        r->addWidget(icon);
        auto *label = plainLabel(wt(o.key), WalletStyle::Wallets::kMethodText, card, false);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        r->addWidget(label, 1);
        m_cards.append(card);
        box->addWidget(card);
    }
    AppButton *ok = nullptr;
    box->addLayout(sheetButtons(this, &ok, [this] { confirm(); }));
    // Marks the preset method once all the cards are in the list, so the sheet opens with a choice
    // already made and Confirm needs no disabled state.
    select(m_method);
}

void AddChildWalletDialog::select(WalletAddChildMethod method)
{
    m_method = method;
    // A click toggles the card it lands on; the choice says which is checked.
    for (int i = 0; i < m_cards.size(); ++i)
        static_cast<AppTapArea *>(m_cards.at(i))->setChecked(i == int(method));
}

void AddChildWalletDialog::confirm()
{
    // Sent as a plain int, the type show() tests for.
    closeWalletRoute(this, int(m_method));
}

QCoro::Task<std::optional<WalletAddChildMethod>> AddChildWalletDialog::show(QWidget *context)
{
    WalletSheetOptions options;
    options.background = MobileTone::surface();
    const QVariant result = co_await showWalletBottomSheet(context, new AddChildWalletDialog, options);
    // The type is tested before the conversion, because toInt() on the empty result of a cancelled
    // sheet would give 0, a number that could pass for a method.
    if (result.typeId() != QMetaType::Int)
        co_return std::nullopt;
    co_return WalletAddChildMethod(result.toInt());
}

void AddChildWalletDialog::paintEvent(QPaintEvent *)
{
    paintWhite(this);
}

// --- one sub-wallet ---

AddOneChildWalletDialog::AddOneChildWalletDialog(WalletChildController *controller, WalletDataInfo suggestion,
                                                 QWidget *parent)
    : QWidget(parent), m_controller(controller), m_suggestion(std::move(suggestion))
{
    setObjectName(QStringLiteral("add-one-child"));
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(WalletStyle::Wallets::kChildFormMargins);
    box->setSpacing(WalletStyle::Wallets::kChildFormSpacing);
    box->addWidget(new TitleWithLeftLine(wt(QStringLiteral("add_sub_wallet")), this));
    box->addSpacing(WalletStyle::Wallets::kChildLabelGap);
    box->addWidget(plainLabel(wt(QStringLiteral("wallet_name_label")), WalletStyle::Wallets::kChildLabel, this));
    m_name = manageTextField(wt(QStringLiteral("enter_wallet_name")), WalletStyle::Wallets::kChildFieldHeight, this);
    m_name->setObjectName(QStringLiteral("add-one-child-name"));
    m_name->setText(m_suggestion.name);
    box->addWidget(m_name);
    box->addSpacing(WalletStyle::Wallets::kChildLabelGap);
    box->addWidget(plainLabel(wt(QStringLiteral("wallet_path")), WalletStyle::Wallets::kChildLabel, this));
    auto *pathRow = new AppCard({&MobileTone::fill, WalletStyle::Wallets::kPathCardRadius}, this);
    auto *pr = new QHBoxLayout(pathRow);
    pr->setContentsMargins(WalletStyle::Wallets::kPathPadding);
    pr->setSpacing(0);
    pr->addWidget(plainLabel(m_suggestion.path + u'/', WalletStyle::Wallets::kPathText, pathRow, false));
    // The number follows the path on the card's own fill.
    AppTextFieldLook indexLook = walletFieldLook(WalletStyle::Wallets::kChildFieldHeight);
    indexLook.fill = {};
    indexLook.focusBorder = {};
    indexLook.padding = 0;
    indexLook.trailing = 12;
    m_index = new AppTextField(indexLook, pathRow);
    m_index->setObjectName(QStringLiteral("add-one-child-index"));
    // Lets in the digits 0 to 9 or an empty text, so signs and letters cannot be typed. An empty
    // field is read as index 0 by currentInputIndex().
    m_index->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_index));
    m_index->setInputMethodHints(Qt::ImhDigitsOnly);
    m_index->setText(QString::number(m_suggestion.index));
    pr->addWidget(m_index, 1);
    box->addWidget(pathRow);
    box->addSpacing(WalletStyle::Wallets::kChildLabelGap);
    auto *addressBox = new AppCard({&MobileTone::fillMuted, WalletStyle::Wallets::kPreviewRadius}, this);
    addressBox->setMinimumHeight(WalletStyle::Wallets::kPreviewMinHeight);
    auto *ar = new QHBoxLayout(addressBox);
    ar->setContentsMargins(WalletStyle::Wallets::kPreviewPadding);
    m_address = plainLabel(QStringLiteral("-"), WalletStyle::Wallets::kPreviewAddress, addressBox);
    m_address->setObjectName(QStringLiteral("add-one-child-address"));
    ar->addWidget(m_address, 1);
    AppTapArea *copy = AppTapArea::holder(
        [this] {
            // Until a first preview has arrived there is nothing to copy. Later on sync() shows
            // this button only while the preview belongs to the typed number, so the address
            // copied is the one on display.
            if (!m_preview)
                return;
            if (WalletHost *host = WalletHost::of(this); host && host->kit())
                host->copyHandler().copy(previewAddress(*m_preview), wt(QStringLiteral("address_copied")));
        },
        addressBox);
    copy->setFixedSize(WalletStyle::Wallets::kCopyTap);
    auto *copyIcon = new AppIconView(QStringLiteral("content_copy"), WalletStyle::Wallets::kCopyTapIcon, MobileTone::color(&MobileTone::hint), copy);
    copyIcon->setAttribute(Qt::WA_TransparentForMouseEvents);
    copyIcon->move(3, 3);
    m_copy = copy;
    ar->addWidget(copy);
    box->addWidget(addressBox);
    box->addStretch(1);
    box->addLayout(sheetButtons(this, &m_confirm, [this] { confirm(); }));

    // The timer starts over with each change of the number, so an address is derived after half a
    // second of rest. Typing 1, 2 and 3 quickly asks for index 123 once, and not for 1 and 12 on
    // the way.
    m_debounce.setSingleShot(true);
    m_debounce.setInterval(500);
    connect(&m_debounce, &QTimer::timeout, this, &AddOneChildWalletDialog::handleIndexChangeAndUpdateAddress);
    connect(m_name, &QLineEdit::textChanged, this, &AddOneChildWalletDialog::sync);
    connect(m_index, &QLineEdit::textChanged, this, [this] {
        sync();
        m_debounce.start();
    });
    // Enter takes the number without the delay, and stopping the timer keeps it from coming up a
    // second time. clearFocus() then reaches the same handler through eventFilter(); while the
    // preview is being made or already matches, that call starts nothing.
    connect(m_index, &QLineEdit::returnPressed, this, [this] {
        m_debounce.stop();
        handleIndexChangeAndUpdateAddress();
        m_index->clearFocus();
    });
    m_index->installEventFilter(this);
    // The opening preview does not set the loading flag.
    updateAddress(m_suggestion.index);
    // If the opening preview is still on its way, this shows the dash as the address, hides the
    // copy button and turns Confirm off.
    sync();
}

AddOneChildWalletDialog::~AddOneChildWalletDialog()
{
    // The flag stops a preview that returns while the object is being taken down: Qt clears a
    // QPointer in the base destructors, which run after this one.
    m_closed = true;
    m_debounce.stop();
}

// Leaving the number field counts as finishing the number, so the preview is asked for at once and
// the timer dropped. The event itself is passed on, and the field still handles its own loss of
// focus.
bool AddOneChildWalletDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_index && event->type() == QEvent::FocusOut) {
        m_debounce.stop();
        handleIndexChangeAndUpdateAddress();
    }
    return QWidget::eventFilter(watched, event);
}

qint64 AddOneChildWalletDialog::currentInputIndex() const
{
    bool ok = false;
    // The conversion fails on an empty text and on a number beyond 64 bits; both are read as index
    // 0.
    const qint64 value = m_index->text().trimmed().toLongLong(&ok);
    return ok ? value : 0;
}

QString AddOneChildWalletDialog::shownAddress() const
{
    return m_address->text();
}

bool AddOneChildWalletDialog::hasDisabled() const
{
    // The preview has to belong to the number in the field. With a preview for 4 and a 5 just
    // typed, Confirm stays off until the address for 5 is there, so the account handed back is the
    // one the user has seen.
    const bool previewMatches = m_preview && qint64(m_preview->account.index()) == currentInputIndex();
    return m_name->text().trimmed().isEmpty() || !previewMatches || shownAddress().trimmed().isEmpty() ||
           shownAddress() == u"-" || m_loading;
}

void AddOneChildWalletDialog::handleIndexChangeAndUpdateAddress()
{
    // A preview that fits the number is used again: going from 4 to 5 and back to 4 within the
    // delay ends here without deriving anything.
    if (m_preview && qint64(m_preview->account.index()) == currentInputIndex()) {
        sync();
        return;
    }
    // The flag lets one preview at a time start from here; updateAddress() clears it when the
    // preview is back.
    if (m_loading)
        return;
    // Set before sync(), so the line changes to the generating text and Confirm goes off before
    // the work starts.
    m_loading = true;
    sync();
    updateAddress(currentInputIndex());
}

// Derives the account for the index and stores it as the current preview. If that fails, the
// previous preview stays in place and a notice is shown; as its index differs from the typed one,
// sync() then shows the dash and leaves Confirm off.
QCoro::Task<void> AddOneChildWalletDialog::updateAddress(qint64 index)
{
    ++m_previewsStarted;
    QPointer<AddOneChildWalletDialog> self(this);
    SubWalletPreview preview;
    if (m_controller)
        preview = co_await m_controller->previewSingleChildWallet(index);
    // Nothing of the sheet may be touched before this check. The flag covers a sheet that has been
    // confirmed but whose widget still exists while its route closes.
    if (!self || m_closed)
        co_return;
    if (preview.info)
        m_preview = std::move(preview.info);
    else
        showNotice(this, preview.notice);
    m_loading = false;
    sync();
}

// Works out the address line, the copy button and Confirm from the fields, the preview and the
// loading flag. It has to run after a change to any of these, as nothing else updates the three.
void AddOneChildWalletDialog::sync()
{
    const bool show = m_preview && qint64(m_preview->account.index()) == currentInputIndex();
    if (m_loading)
        m_address->setText(wt(QStringLiteral("generating_address")));
    else
        m_address->setText(show ? previewAddress(*m_preview) : QStringLiteral("-"));
    m_copy->setVisible(show && !m_loading);
    // This comes last because hasDisabled() reads the address back from the label, which was set
    // just above.
    m_confirm->setEnabled(!hasDisabled());
}

void AddOneChildWalletDialog::confirm()
{
    // Besides guarding the action, this makes sure that there is a preview, which the next line
    // dereferences.
    if (hasDisabled())
        return;
    SubWalletPreviewInfo chosen{m_name->text().trimmed(), m_preview->account};
    // From here on a preview that comes back late is dropped and cannot change the sheet while it
    // closes.
    m_closed = true;
    // The result travels as a shared pointer inside the variant, and show() has to ask for exactly
    // that type.
    closeWalletRoute(this, QVariant::fromValue(std::make_shared<SubWalletPreviewInfo>(std::move(chosen))));
}

QCoro::Task<std::optional<SubWalletPreviewInfo>> AddOneChildWalletDialog::show(QWidget *context,
                                                                                WalletChildController *controller,
                                                                                WalletDataInfo suggestion)
{
    auto *sheet = new AddOneChildWalletDialog(controller, std::move(suggestion));
    const QVariant result = co_await showGlassBottomSheet(context, sheet, 0.6);
    // A cancelled sheet returns an empty variant, which does not convert. The pointer is tested
    // separately below, since a variant of the right type can still hold a null one.
    if (!result.canConvert<std::shared_ptr<SubWalletPreviewInfo>>())
        co_return std::nullopt;
    const auto chosen = result.value<std::shared_ptr<SubWalletPreviewInfo>>();
    if (!chosen)
        co_return std::nullopt;
    co_return *chosen;
}

// --- batch ---

AddBatchWalletDialog::Validated AddBatchWalletDialog::validate(const QString &text)
{
    // Other characters are skipped and not refused, so "1a2" counts as 12. The result carries a
    // new text only where the field has to be rewritten; in this example the field keeps what was
    // typed.
    QString digits;
    for (const QChar c : text.trimmed()) {
        // isDigit() is also true for the digits of other scripts; the second test keeps to the
        // ASCII ones.
        if (c.isDigit() && c.unicode() < 128)
            digits.append(c);
    }
    Validated v;
    if (digits.isEmpty())
        return v;
    bool ok = false;
    int count = digits.toInt(&ok);
    // Only digits are left here, so the conversion can fail just by overflow. For 99999999999 the
    // count becomes kMaxCount + 1, which the limit below brings down to kMaxCount like any other
    // number that is too large.
    if (!ok)
        count = digits.size() > 2 ? kMaxCount + 1 : 0;
    // A zero, also one written as 00, is no count: the field is emptied.
    if (count < 1) {
        v.newText = QString();
        return v;
    }
    // Too large a number is replaced by the limit and stays confirmable, so the user sees in the
    // field how many wallets will be made.
    if (count > kMaxCount) {
        v.newText = QString::number(kMaxCount);
        v.enabled = true;
        v.count = kMaxCount;
        return v;
    }
    v.enabled = true;
    v.count = count;
    return v;
}

AddBatchWalletDialog::AddBatchWalletDialog(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("add-batch-child"));
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(WalletStyle::Wallets::kChildFormMargins);
    box->setSpacing(WalletStyle::Wallets::kChildFormSpacing);
    box->addWidget(new TitleWithLeftLine(wt(QStringLiteral("add_batch_wallet")), this));
    box->addSpacing(WalletStyle::Wallets::kChildLabelGap);
    box->addWidget(plainLabel(wt(QStringLiteral("wallet_count")), WalletStyle::Wallets::kChildLabel, this));
    m_field = manageTextField(wt(QStringLiteral("enter_wallet_count_max_20")), WalletStyle::Wallets::kChildFieldHeight, this);
    m_field->setObjectName(QStringLiteral("add-batch-count"));
    m_field->setInputMethodHints(Qt::ImhDigitsOnly);
    box->addWidget(m_field);
    box->addSpacing(WalletStyle::Wallets::kBatchActionsGap);
    box->addLayout(sheetButtons(this, &m_confirm, [this] { confirm(); }));
    // Typing is reported by textEdited. A text set from code sends only textChanged and leaves the
    // field unmodified, which the second connection looks for, so both ways are validated.
    connect(m_field, &QLineEdit::textEdited, this, &AddBatchWalletDialog::onEdited);
    connect(m_field, &QLineEdit::textChanged, this, [this] {
        if (!m_field->isModified())
            onEdited();
    });
    m_confirm->setEnabled(false);
}

void AddBatchWalletDialog::onEdited()
{
    const Validated v = validate(m_field->text());
    // Both values are kept for confirm(), which goes by this count and does not read the field
    // again.
    m_enabled = v.enabled;
    m_count = v.count;
    if (v.newText && *v.newText != m_field->text()) {
        // The corrected text must not come back into this method through textChanged, so the
        // field's signals are blocked while it is written. The cursor is then put at the end,
        // after the new number.
        const QSignalBlocker block(m_field);
        m_field->setText(*v.newText);
        m_field->setCursorPosition(int(v.newText->size()));
    }
    m_confirm->setEnabled(m_enabled);
}

void AddBatchWalletDialog::confirm()
{
    // Closes the sheet with the count alone; the page creates the wallets once the sheet is gone.
    if (m_enabled && m_count > 0)
        closeWalletRoute(this, m_count);
}

QCoro::Task<std::optional<int>> AddBatchWalletDialog::show(QWidget *context)
{
    WalletSheetOptions options;
    options.background = MobileTone::surface();
    const QVariant result = co_await showWalletBottomSheet(context, new AddBatchWalletDialog, options);
    // Cancel brings no int, and a count below 1 would ask for nothing, so both are returned as no
    // choice.
    if (result.typeId() != QMetaType::Int || result.toInt() < 1)
        co_return std::nullopt;
    co_return result.toInt();
}

void AddBatchWalletDialog::paintEvent(QPaintEvent *)
{
    paintWhite(this);
}

} // namespace qv::wallet
