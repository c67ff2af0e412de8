/*
 * Lists the tokens of an account in a popular and a custom section, with a search field, a button
 * per row that puts the token on the home list or takes it off, and a swipe that uncovers a delete
 * button on custom rows. Data takes one path: query reads the rows, setResult stores them in
 * m_all, applyQuery splits and filters them, and rebuild makes the widgets. Typing in the search
 * field enters at applyQuery, without a new read. Taps and deletions write to the account's books
 * first and then call loadData, so the widgets follow the stored state and are not patched in
 * place.
 */
#include "app/wallet/pages/tokens/token_manager_page.h"

#include "app/wallet/pages/tokens/tokens_style.h"

#include "app/core/l10n/app_strings.h"
#include "app/ui/app_button.h"
#include "app/ui/app_card.h"
#include "app/ui/layout_util.h"
#include "app/ui/mobile_tones.h"
#include "app/ui/theme_look.h"
#include "app/wallet/pages/assets/asset_rules.h"
#include "app/wallet/pages/assets/asset_widgets.h"
#include "app/wallet/pages/base/wallet_host.h"
#include "app/wallet/pages/base/wallet_navigation.h"
#include "app/wallet/pages/tokens/custom_token_add_page.h"
#include "app/wallet/pages/widgets/dialog/common_tip_dialog.h"
#include "app/wallet/pages/widgets/network_icon_view.h"
#include "app/wallet/pages/widgets/search_field.h"
#include "app/wallet/pages/widgets/wallet_buttons.h"
#include "app/wallet/pages/widgets/wallet_page_frame.h"
#include "app/wallet/pages/widgets/wallet_text.h"
#include "app/wallet/services/data/chain_data_service.h"
#include "app/wallet/services/data/data_service.h"
#include "app/wallet/services/data/wallet_books.h"
#include "app/wallet/services/data/wallet_manager.h"
#include "app/wallet/services/dialogs/wallet_dialogs.h"
#include "app/wallet/services/utils/wallet_kit.h"
#include "platform/log.h"

#include <QCoroTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QAbstractButton>
#include <QVBoxLayout>

namespace qv::wallet {

namespace {

// The card of a row: the surface, outlined in the divider.
class RowCard : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    // The outline is one pixel wide and centred on its path, so the rectangle is drawn half a
    // pixel inside: for a width of 100 it runs from 0.5 to 99.5, and no side of the line is cut
    // off.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(MobileTone::color(&MobileTone::divider), 1));
        p.setBrush(MobileTone::color(&MobileTone::surface));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), WalletStyle::Tokens::kRowRadius, WalletStyle::Tokens::kRowRadius);
    }
};

QWidget *sectionTitle(const QString &text, QWidget *parent)
{
    auto *label = plainLabel(text, WalletStyle::Tokens::kSectionTitle, parent, false);
    label->setContentsMargins(WalletStyle::Tokens::kSectionTitlePadding);
    return label;
}

} // namespace

// The delete button is created before the card, and later siblings are stacked above earlier ones,
// so the card covers the button until it is moved aside. The trailing widget may be null;
// otherwise the card takes ownership of it.
ItemToken::ItemToken(TokenData token, bool enableDelete, QWidget *trailing, std::function<void()> onDelete,
                     QWidget *parent)
    : QWidget(parent), m_token(std::move(token)), m_enableDelete(enableDelete)
{
    setObjectName(QStringLiteral("token-row-") + m_token.symbol);
    setFixedHeight(WalletStyle::Tokens::kRowHeight);
    if (enableDelete) {
        auto *button = new AppButton(WalletStyle::Tokens::kDeleteAction, [] { return AppStrings::s(QStringLiteral("walletPages.tokenDelete")); }, this);
        button->setObjectName(QStringLiteral("token-row-delete"));
        connect(button, &QAbstractButton::clicked, this, [this, onDelete] {
            // Closes the row before onDelete asks for confirmation; if the user declines, the list
            // is not rebuilt and the row would otherwise stay open.
            setRevealed(false);
            if (onDelete)
                onDelete();
        });
        m_delete = button;
    }
    m_card = new RowCard(this);
    auto *row = new QHBoxLayout(m_card);
    row->setContentsMargins(WalletStyle::Tokens::kRowPadding);
    row->setSpacing(WalletStyle::Tokens::kRowSpacing);
    row->addWidget(new NetworkIconView(m_token.chainid, m_token.chainType, m_token.address, m_token.symbol, WalletStyle::Tokens::kRowIcon,
                                       m_token.coinLogo, m_card));
    auto *info = new QVBoxLayout;
    info->setSpacing(WalletStyle::Tokens::kRowLinesSpacing);
    auto *symbol = plainLabel(m_token.symbol, WalletStyle::Tokens::kRowSymbol, m_card, false);
    auto *name = plainLabel(m_token.name, WalletStyle::Tokens::kRowName, m_card, false);
    // With an ignored width hint, a long symbol or name cannot widen the row or push the trailing
    // button out; the lines take the width the layout leaves them.
    for (QLabel *l : {symbol, name})
        l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The lines stand in the middle of the row; a token without a name shows
    // its symbol alone there, not at the top over an empty line.
    name->setVisible(!m_token.name.trimmed().isEmpty());
    info->addStretch(1);
    info->addWidget(symbol);
    info->addWidget(name);
    info->addStretch(1);
    row->addLayout(info, 1);
    if (trailing) {
        trailing->setParent(m_card);
        row->addWidget(trailing);
    }
    // The card lies over the row and receives the mouse, so the swipe is read from the card's
    // events.
    m_card->installEventFilter(this);
}

// A row without the delete action stays closed whatever is asked for.
void ItemToken::setRevealed(bool revealed)
{
    m_revealed = revealed && m_enableDelete;
    place();
}

// Positions the card and the button by hand, as no layout holds them. In a row 400 wide, with a
// share of 0.2 and a gap of 8, the button would take x = 320 to 400 and an open card would start
// at -88, ending at 312. The card keeps its full width and is cut off by the row's left edge. The
// button is hidden while the row is closed.
void ItemToken::place()
{
    const int action = int(width() * WalletStyle::Tokens::kDeleteActionShare);
    if (m_delete) {
        m_delete->setGeometry(width() - action, 0, action, height());
        m_delete->setVisible(m_revealed);
    }
    m_card->setGeometry(m_revealed ? -action - WalletStyle::Tokens::kDeleteActionGap : 0, 0, width(), height());
}

void ItemToken::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

// Watches the swipe without consuming events; they still go on to the card.
bool ItemToken::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_card && m_enableDelete) {
        if (event->type() == QEvent::MouseButtonPress) {
            m_pressX = int(static_cast<QMouseEvent *>(event)->position().x());
        } else if (event->type() == QEvent::MouseMove && m_pressX >= 0) {
            // The distance is counted from the press, and the limit itself is not enough: with a
            // limit of 40, a press at 200 opens the row at 159, not at 160. Moving right by more
            // than the limit closes it.
            const int dx = int(static_cast<QMouseEvent *>(event)->position().x()) - m_pressX;
            if (dx < -WalletStyle::Tokens::kSwipeDistance)
                setRevealed(true);
            else if (dx > WalletStyle::Tokens::kSwipeDistance)
                setRevealed(false);
        } else if (event->type() == QEvent::MouseButtonRelease) {
            // -1 stands for no press, so that moves without one are ignored.
            m_pressX = -1;
        }
    }
    return QWidget::eventFilter(watched, event);
}

TokenManagerPage::TokenManagerPage(WalletHost *host, AccountAddressData account, QWidget *parent)
    : QWidget(parent), m_host(host), m_account(std::move(account))
{
    setObjectName(QStringLiteral("token-manager-page"));
    auto *frame = new WalletPageFrame(wt(u"token_management"), MobileTone::color(&MobileTone::fill), this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);
    m_search = new SearchField(AppStrings::s(QStringLiteral("walletPages.tokenSearchHint")), frame->bodyWidget());
    m_search->setContentsMargins(-WalletStyle::Tokens::kSearchOverhang, 0, -WalletStyle::Tokens::kSearchOverhang, 0);
    frame->body()->addWidget(m_search);
    // The rows have a layout of their own, so rebuild can empty it without touching the search
    // field above.
    m_list = new QVBoxLayout;
    m_list->setSpacing(WalletStyle::Tokens::kListSpacing);
    frame->body()->addLayout(m_list);
    frame->body()->addStretch(1);
    auto *custom = nextBottomButton(AppStrings::s(QStringLiteral("walletPages.customToken")), [this] {
        [](QPointer<TokenManagerPage> self) -> QCoro::Task<void> {
            if (!self)
                co_return;
            // The result is not used: the list is loaded again whether or not a token was added.
            co_await CustomTokenAddPage::show(self, self->m_account);
            if (self)
                co_await self->loadData();
        }(this);
    });
    custom->setObjectName(QStringLiteral("token-manager-custom"));
    frame->addBottom(custom);
    connect(m_search->field(), &QLineEdit::textChanged, this, &TokenManagerPage::applyQuery);
    // Must stay last in the constructor. A QCoro task runs at once up to its first real wait, so
    // loadData can already reach rebuild here, which uses m_search and m_list.
    [](QPointer<TokenManagerPage> self) -> QCoro::Task<void> {
        if (self)
            co_await self->loadData();
    }(this);
}

// No value means that the rows could not be read, and callers then keep what is on screen. An
// empty list is a valid answer and does replace the rows.
std::optional<QList<FindTokenByChainAndBalanceResult>> TokenManagerPage::query()
{
    if (!m_host || !m_host->data())
        return std::nullopt;
    return AccountBook(*m_host->data()).tokensForHome(m_account);
}

// Shows the stored rows at once and does not wait for the catalogue, so a caller that awaits it
// goes on after the local read. The list may then be rebuilt a second time when the catalogue
// arrives.
QCoro::Task<void> TokenManagerPage::loadData()
{
    QPointer<TokenManagerPage> self(this);
    // The chain's catalogue is refreshed meanwhile; its result is applied when it comes.
    if (m_host && m_host->chainData()) {
        [](QPointer<TokenManagerPage> page, QPointer<ChainDataService> chainData, QString chainId,
           QString chainType) -> QCoro::Task<void> {
            if (!chainData)
                co_return;
            // The returned value is not used; the rows are read from the books again instead.
            // Either the page or the service can be gone by the time this coroutine uses it, hence
            // a QPointer for each.
            co_await chainData->getChainTokenList(chainId, chainType);
            if (!page)
                co_return;
            if (auto rows = page->query())
                page->setResult(*rows);
        }(this, m_host->chainData(), m_account.chainid, m_account.chainType);
    }
    if (!self)
        co_return;
    if (auto rows = query())
        setResult(*rows);
}

// Applies the current search to the new rows, so a refresh that arrives while the user is
// searching does not bring back the full list.
void TokenManagerPage::setResult(QList<FindTokenByChainAndBalanceResult> rows)
{
    m_all = std::move(rows);
    applyQuery();
}

// Filters from m_all each time and leaves it whole, so shortening the search text brings rows
// back. The text is lowered here before it is handed to tokenSections.
void TokenManagerPage::applyQuery()
{
    const AssetRules::TokenSections sections = AssetRules::tokenSections(m_all, m_search->text().toLower());
    m_popular = sections.popular;
    m_custom = sections.custom;
    rebuild();
}

// Makes all rows anew, so pointers obtained from rows() must not be kept across a load or a change
// of the search text.
void TokenManagerPage::rebuild()
{
    clearLayout(m_list);
    // Stays null unless the custom section is built below; customTitleShown relies on that.
    m_customTitle = nullptr;
    const auto addRows = [this](const QList<FindTokenByChainAndBalanceResult> &rows, bool custom) {
        for (const FindTokenByChainAndBalanceResult &row : rows) {
            // The same test as in onItemTap: 1 means the token is on the home list, so the button
            // offers removal. Both places must agree, or the icon would promise the opposite of
            // what the tap does.
            const bool on = row.hasBalance == 1;
            auto *toggle = assetIconButton(on ? QStringLiteral("remove_circle_outline")
                                                  : QStringLiteral("add_circle_outline"),
                                           WalletStyle::Tokens::kToggleBox, WalletStyle::Tokens::kToggleIcon, on ? &MobileTone::danger : &MobileTone::accentText);
            toggle->setObjectName(on ? QStringLiteral("token-remove") : QStringLiteral("token-add"));
            connect(toggle, &QAbstractButton::clicked, this, [this, row] {
                // The row is copied into the coroutine's frame. onItemTap rebuilds the list, which
                // replaces the very button whose click started it, so nothing may depend on that
                // button's lambda afterwards.
                [](QPointer<TokenManagerPage> self, FindTokenByChainAndBalanceResult r) -> QCoro::Task<void> {
                    if (self)
                        co_await self->onItemTap(r);
                }(this, row);
            });
            // Stays empty for popular rows, which are also built without a delete button.
            std::function<void()> onDelete;
            if (custom) {
                onDelete = [this, token = row.token] {
                    [](QPointer<TokenManagerPage> self, TokenData t) -> QCoro::Task<void> {
                        if (self)
                            co_await self->del(t);
                    }(this, token);
                };
            }
            // Created without a parent; adding it to the layout gives it one.
            m_list->addWidget(new ItemToken(row.token, custom, toggle, onDelete));
        }
    };
    m_list->addWidget(sectionTitle(wt(u"popular_tokens"), this));
    addRows(m_popular, false);
    if (m_popular.isEmpty()) {
        // The heading never stands over nothing: it says why the list is empty.
        const bool searching = !m_search->text().trimmed().isEmpty();
        auto *empty = plainLabel(wt(searching ? u"no_matching_assets" : u"no_assets"), WalletStyle::Tokens::kEmpty, this);
        empty->setObjectName(QStringLiteral("token-manager-empty"));
        empty->setAlignment(Qt::AlignCenter);
        empty->setContentsMargins(WalletStyle::Tokens::kEmptyPadding);
        m_list->addWidget(empty);
    }
    if (!m_custom.isEmpty()) {
        m_customTitle = sectionTitle(AppStrings::s(QStringLiteral("walletPages.custom")), this);
        m_list->addWidget(m_customTitle);
        addRows(m_custom, true);
    }
}

bool TokenManagerPage::customTitleShown() const
{
    return m_customTitle != nullptr;
}

// Gives the rows in display order, popular before custom. Headings and the empty message fail the
// cast and are left out.
QList<ItemToken *> TokenManagerPage::rows() const
{
    QList<ItemToken *> out;
    for (int i = 0; i < m_list->count(); ++i) {
        if (auto *row = qobject_cast<ItemToken *>(m_list->itemAt(i)->widget()))
            out.append(row);
    }
    return out;
}

// The added and removed messages share one key and a limit of one second, so quick taps on several
// rows do not raise a toast for each.
void TokenManagerPage::toastOnce(const QString &text)
{
    if (!m_host || !m_host->kit())
        return;
    WalletKit *kit = m_host->kit();
    DoToast *toast = &m_host->toast();
    kit->throttle().throttle([toast, text] { toast->baseToast(text); }, std::chrono::seconds(1),
                             QStringLiteral("cancel_show"));
}

// Switches a token between on and off the home list, by the state the row had when it was drawn.
// The toast comes after the reload, so the list already shows the change; if the write fails, the
// method ends without a reload or a toast.
QCoro::Task<void> TokenManagerPage::onItemTap(FindTokenByChainAndBalanceResult row)
{
    QPointer<TokenManagerPage> self(this);
    if (!m_host || !m_host->data())
        co_return;
    if (row.hasBalance == 1) {
        if (!AccountBook(*m_host->data()).removeFromHome(m_account, row.token.address))
            co_return;
        co_await loadData();
        if (self)
            toastOnce(AppStrings::s(QStringLiteral("walletPages.removedFromHome")));
        co_return;
    }
    WalletManager manager(*m_host->data(), m_host->chainData());
    TokenData token = row.token;
    // Works on a copy without these three values, so those of the list row are not passed on to
    // newTokenAccountBalance.
    token.showStatus.reset();
    token.sort.reset();
    token.source.reset();
    if (!manager.newTokenAccountBalance(m_account, token))
        co_return;
    co_await loadData();
    if (self)
        toastOnce(AppStrings::s(QStringLiteral("walletPages.addedToHome")));
}

// Takes a custom token off the list after a confirmation. The dialog can stay open for long, so
// page, host and data are all tested again once it closes.
QCoro::Task<void> TokenManagerPage::del(TokenData token)
{
    QPointer<TokenManagerPage> self(this);
    const bool confirmed = co_await CommonTipDialog::show(this, AppStrings::s(QStringLiteral("walletPages.confirmDeleteToken")),
                                                          AppStrings::s(QStringLiteral("walletPages.tipTitle")));
    if (!confirmed || !self || !m_host || !m_host->data())
        co_return;
    QPointer<WalletHost> host = m_host;
    // Looks the dialog up anew for each use, since it may be gone after a wait. It captures the
    // host and not the page, so the indicator is also hidden when the page was closed meanwhile.
    const auto overlay = [host]() -> LoadingDialog * {
        return host && host->data() && host->data()->dialogs() ? host->data()->dialogs()->loading : nullptr;
    };
    // No return may be placed between this show and the hide at the end, or the indicator would
    // stay up.
    if (LoadingDialog *loading = overlay())
        loading->show(LoadingDialog::Style::indicator);
    // Marks the token as not listed instead of erasing its row.
    // CustomTokenAddPage::onConfirmPressed can find such a row and list it again.
    if (AccountBook(*m_host->data()).setTokenListed(token.chainType, token.chainid, token.address, false))
        co_await loadData();
    else
        qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("Failed to del Token"));
    // Holds the indicator for 300 ms more, as the local write alone may be too short for it to be
    // seen.
    co_await QCoro::sleepFor(std::chrono::milliseconds(300));
    if (LoadingDialog *loading = overlay())
        loading->hide(LoadingDialog::Style::indicator);
}

// Opens nothing and returns at once when the account's network is not in the books. Otherwise it
// waits until the page is closed.
QCoro::Task<void> TokenManagerPage::show(QWidget *context, AccountAddressData account)
{
    WalletHost *host = WalletHost::of(context);
    if (!host || !host->data())
        co_return;
    if (!NetworkBook(*host->data()).network(account.chainType, account.chainid))
        co_return;
    co_await pushWalletPage(context, new TokenManagerPage(host, account));
}

} // namespace qv::wallet
