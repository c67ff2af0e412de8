/*
 * Leads a user to a recovery phrase page by page and records the outcome through callbacks, so the
 * same pages serve a new wallet and an existing account. A BackupFlow value carries those
 * callbacks and is handed from the checklist page to the phrase page. The checklist asks the flow
 * for the words only once its three statements are ticked, and the phrase page then passes words
 * and callback on to the confirm page or runs the skip path itself. Much of this runs in
 * coroutines that can outlast a page, so the code copies what it needs before an await and checks
 * a QPointer after it.
 */
#include "app/wallet/pages/create/backup_flow.h"

#include "app/wallet/pages/create/create_style.h"

#include "app/ui/app_card.h"
#include "app/ui/app_icons.h"
#include "app/ui/app_navigator.h"
#include "app/ui/app_tap_area.h"
#include "app/ui/mobile_tones.h"
#include "app/ui/theme_look.h"
#include "app/wallet/pages/base/wallet_host.h"
#include "app/wallet/pages/base/wallet_navigation.h"
#include "app/wallet/pages/base/wallet_routes.h"
#include "app/wallet/pages/create/confirm_mnemonic_page.h"
#include "app/wallet/pages/widgets/common_app_bar.h"
#include "app/wallet/pages/widgets/wallet_buttons.h"
#include "app/wallet/pages/widgets/manage_util.h"
#include "app/wallet/pages/widgets/wallet_page_frame.h"
#include "app/wallet/pages/widgets/wallet_text.h"
#include "app/wallet/services/data/data_service.h"
#include "app/wallet/services/data/wallet_manager.h"
#include "app/wallet/services/utils/wallet_kit.h"
#include "app/wallet/services/wallet_container.h"
#include "app/wallet/storage/keys/bip39.h"
#include "app/wallet/storage/keys/core_mnemonic.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace qv::wallet {

namespace {

// Takes its arguments by value so that they live in the coroutine frame while the wallet is being
// created. The result is the creation's `done` flag, or false if the words don't import or the
// host or its data service is gone.
QCoro::Task<bool> storeNewWallet(QPointer<WalletHost> host, NetworkData network, QStringList words, bool backedUp)
{
    // The importer takes one string, so the words are joined by single spaces, the same separator
    // that create() splits on.
    QString phrase = words.join(u' ');
    Result<CoreMnemonic> mnemonic = CoreMnemonic::importWords(phrase.toStdString());
    if (!mnemonic || !host || !host->data())
        co_return false;
    // The manager is owned by the coroutine frame and so outlives the await below, which runs one
    // of its methods.
    auto manager = std::make_unique<WalletManager>(*host->data(), host->chainData());
    // A wallet made here is recorded as created in the application, whether
    // its backup was verified or skipped.
    const Outcome created = co_await manager->createFirstWalletFromMnemonicForChain(
        network.chainType, network.chainid, backedUp, std::move(mnemonic).value(), WalletType::appCreateMnemonic);
    // The notice is passed on for success and failure alike; callers learn the outcome only from
    // the returned flag.
    showNotice(nullptr, created.notice, host);
    co_return created.done;
}

// A clickable row that paints nothing of its own but a rounded card: the
// surface with a divider border, the page colour while pressed.
AppTapArea *tapCard(QWidget *parent)
{
    return new AppTapArea(WalletStyle::Create::kCheckCard, parent);
}

} // namespace

// The callbacks hold the host through a QPointer and the network as a copy, so the flow can be
// stored in pages without keeping the host alive or dangling after it. Nothing is generated or
// stored here; that happens when a page calls one of the callbacks.
BackupFlow BackupFlow::create(WalletHost *host, const NetworkData &network)
{
    QPointer<WalletHost> h(host);
    BackupFlow flow;
    flow.isConfirm = true;
    // Needs no host, because the phrase exists only in memory at this point. A failed generation
    // gives nullopt, on which onNextPressed() opens no page.
    flow.getMnemonic = [](QWidget *) -> QCoro::Task<std::optional<QStringList>> {
        Result<SecureBytes> phrase = bip39::generateMnemonic();
        if (!phrase)
            co_return std::nullopt;
        // `text` is only a view, so `phrase` has to stay in scope until fromUtf8() has copied the
        // characters into a QString.
        const std::string_view text = textOf(phrase.value());
        co_return QString::fromUtf8(text.data(), qsizetype(text.size())).split(u' ');
    };
    // Captures of a coroutine lambda belong to the closure, not to the coroutine frame. They are
    // read here only to fill the by-value parameters of storeNewWallet(), before anything
    // suspends, so the closure may go away during the wait. Keep any later use of `h` or `network`
    // out of the code after the await.
    flow.onConfirm = [h, network](QWidget *context, QStringList words) -> QCoro::Task<bool> {
        QPointer<QWidget> ctx(context);
        if (!ctx)
            co_return false;
        co_return co_await storeNewWallet(h, network, words, true);
    };
    // Differs from onConfirm only in the last argument: false records the new wallet as not backed
    // up.
    flow.onLater = [h, network](QWidget *context, QStringList words) -> QCoro::Task<bool> {
        QPointer<QWidget> ctx(context);
        if (!ctx)
            co_return false;
        co_return co_await storeNewWallet(h, network, words, false);
    };
    return flow;
}

// Leaves onLater unset, which onBackupLaterPressed() treats as nothing to store: a confirmed skip
// then goes straight to the home page. With `isConfirm` false the phrase page shows neither the
// verify nor the later button.
BackupFlow BackupFlow::backupAccount(WalletHost *host, const AccountAddressData &account, bool isConfirm, QString title)
{
    QPointer<WalletHost> h(host);
    BackupFlow flow;
    flow.isConfirm = isConfirm;
    flow.title = std::move(title);
    flow.getMnemonic = [h, account](QWidget *) -> QCoro::Task<std::optional<QStringList>> {
        // The captures are copied into locals because the closure may be destroyed while
        // readMnemonicWords() is awaited; locals live in the coroutine frame and stay valid.
        QPointer<WalletHost> hostGuard = h;
        const AccountAddressData row = account;
        if (!hostGuard || !hostGuard->data() || !hostGuard->container())
            co_return std::nullopt;
        WalletManager manager(*hostGuard->data(), hostGuard->chainData());
        co_return co_await manager.readMnemonicWords(row.walletId);
    };
    // The words are ignored, since the wallet already exists and only its backup status changes.
    // There is no await inside, so the update has finished by the time the call returns its task.
    flow.onConfirm = [h, account](QWidget *, QStringList) -> QCoro::Task<bool> {
        QPointer<WalletHost> hostGuard = h;
        const AccountAddressData row = account;
        if (!hostGuard || !hostGuard->data())
            co_return false;
        WalletManager manager(*hostGuard->data(), hostGuard->chainData());
        co_return manager.backupStatusUpdate(row);
    };
    return flow;
}

// Shows the notice and keeps the host and network only to build a flow when the button is pressed.
CreateWalletGuidePage::CreateWalletGuidePage(WalletHost *host, NetworkData network, QWidget *parent)
    : QWidget(parent), m_host(host), m_network(std::move(network))
{
    setObjectName(QStringLiteral("create-wallet-guide"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *frame = new WalletPageFrame(wt(u"create_wallet"), MobileTone::color(&MobileTone::fill), this);
    layout->addWidget(frame);
    QVBoxLayout *body = frame->body();
    auto *tip = new AppCard(WalletStyle::Create::kGuideTip, nullptr);
    auto *tipRow = new QHBoxLayout(tip);
    tipRow->setContentsMargins(WalletStyle::Create::kGuideTip.padding);
    tipRow->setSpacing(WalletStyle::Create::kGuideTipSpacing);
    tipRow->addWidget(new AppIconView(QStringLiteral("shield"), WalletStyle::Create::kGuideTipIcon,
                                      MobileTone::color(&MobileTone::accent), tip));
    tipRow->addWidget(plainLabel(wt(u"backup_tip_content"), WalletStyle::Create::kGuideTipText, tip), 1);
    body->addWidget(tip);
    body->addSpacing(WalletStyle::Create::kPointsGap);
    body->addWidget(plainLabel(wt(u"security_points_title"), WalletStyle::Create::kPointsTitle));
    body->addSpacing(WalletStyle::Create::kPointsTitleGap);
    // The two arrays are read with the same index, so entry i of one belongs to entry i of the
    // other; a new point needs an entry in both and a higher loop limit.
    const char16_t *guides[] = {u"security_guide_1", u"security_guide_2", u"security_guide_3", u"security_guide_4"};
    const char *icons[] = {"vpn_key", "edit", "lock", "photo_camera"};
    for (int i = 0; i < 4; ++i) {
        auto *row = new AppCard(WalletStyle::Create::kPoint, nullptr);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(WalletStyle::Create::kPoint.padding);
        line->setSpacing(WalletStyle::Create::kPointSpacing);
        auto *square = new AppCard({&MobileTone::accentSoft, WalletStyle::Create::kPointIconRadius});
        square->setFixedSize(WalletStyle::Create::kPointIconBox, WalletStyle::Create::kPointIconBox);
        auto *sq = new QHBoxLayout(square);
        // Equal margins on all sides centre the icon in its square: a 40 pixel box with a 20 pixel
        // icon, for example, would get 10 pixels on each side.
        const int inset = (WalletStyle::Create::kPointIconBox - WalletStyle::Create::kPointIcon) / 2;
        sq->setContentsMargins(inset, inset, inset, inset);
        sq->addWidget(new AppIconView(QString::fromLatin1(icons[i]), WalletStyle::Create::kPointIcon,
                                      MobileTone::color(&MobileTone::accent), square));
        line->addWidget(square);
        line->addWidget(plainLabel(wt(guides[i]), WalletStyle::Create::kPointText), 1);
        body->addWidget(row);
        body->addSpacing(WalletStyle::Create::kPointsSpacing);
    }
    body->addStretch(1);
    auto *button = walletPillButton(wt(u"understood"), WalletStyle::Create::kPageAction);
    button->setObjectName(QStringLiteral("create-guide-understood"));
    m_button = button;
    auto *bottom = new QWidget;
    auto *bottomRow = new QHBoxLayout(bottom);
    bottomRow->setContentsMargins(WalletStyle::Create::kBottomMargins);
    bottomRow->addWidget(button);
    frame->addBottom(bottom);
    // Each click builds a fresh flow from the current members. No phrase is made yet; that waits
    // for Next on the checklist.
    connect(button, &QAbstractButton::clicked, this, [this] {
        pushWalletPage(this, new BackupMnemonicGuidePage(BackupFlow::create(m_host, m_network)));
    });
}

// Fills m_rows and m_next before the closing sync(), which uses them without a null check. Code
// that calls sync() or toggle() earlier in the constructor would hit unset pointers.
BackupMnemonicGuidePage::BackupMnemonicGuidePage(BackupFlow flow, QWidget *parent)
    : QWidget(parent), m_flow(std::move(flow))
{
    setObjectName(QStringLiteral("backup-mnemonic-guide"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *frame = new WalletPageFrame(m_flow.title.isEmpty() ? wt(u"backup_mnemonic") : m_flow.title,
                                      MobileTone::color(&MobileTone::fill), this);
    layout->addWidget(frame);
    QVBoxLayout *body = frame->body();
    body->addWidget(plainLabel(wt(u"backup_mnemonic_guide"), WalletStyle::Create::kChecksGuide));
    body->addSpacing(WalletStyle::Create::kChecksGap);
    const char16_t *checks[] = {u"export_mnemonic_security_check_1", u"export_mnemonic_security_check_2",
                                u"export_mnemonic_security_check_3"};
    for (int i = 0; i < 3; ++i) {
        auto *row = tapCard(frame->bodyWidget());
        row->setObjectName(QStringLiteral("backup-check-%1").arg(i + 1));
        // A checkable button flips its own state before it emits clicked. toggle() then flips
        // m_checked to the same value, so the setChecked() in sync() finds both in agreement.
        row->setCheckable(true); // the row is the statement's check box
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(WalletStyle::Create::kCheckPadding);
        line->setSpacing(WalletStyle::Create::kCheckSpacing);
        auto *tick = new AppIconView(QStringLiteral("radio_button_unchecked"), WalletStyle::Create::kCheckIcon,
                                     MobileTone::color(&MobileTone::textSecondary), row);
        tick->setObjectName(QStringLiteral("tick"));
        line->addWidget(tick);
        line->addWidget(plainLabel(wt(checks[i]), WalletStyle::Create::kCheckText, row), 1);
        row->letChildrenClickThrough();
        connect(row, &QAbstractButton::clicked, this, [this, i] { toggle(i); });
        m_rows[i] = row;
        body->addWidget(row);
        body->addSpacing(WalletStyle::Create::kChecksSpacing);
    }
    body->addStretch(1);
    // Starts with no label and no action; sync() installs the action once the statements are all
    // ticked.
    m_next = nextBottomButton(QString(), {});
    frame->addBottom(m_next);
    sync();
}

// The range check keeps an outside caller from indexing past the three-element arrays; other
// values are ignored. Going through sync() means that a call from code updates the row as fully as
// a click does.
void BackupMnemonicGuidePage::toggle(int statement)
{
    if (statement < 0 || statement > 2)
        return;
    m_checked[statement] = !m_checked[statement];
    sync();
}

// Copies m_checked, the one source of truth, into the rows, their icons and the Next button.
// Anything that changes m_checked has to call this afterwards, or the page shows an old state.
void BackupMnemonicGuidePage::sync()
{
    for (int i = 0; i < 3; ++i) {
        if (auto *row = qobject_cast<QAbstractButton *>(m_rows[i]))
            row->setChecked(m_checked[i]);
        if (auto *tick = m_rows[i]->findChild<AppIconView *>(QStringLiteral("tick")))
            tick->setIcon(m_checked[i] ? QStringLiteral("check_circle") : QStringLiteral("radio_button_unchecked"),
                          m_checked[i] ? MobileTone::color(&MobileTone::accent) : MobileTone::color(&MobileTone::textSecondary));
    }
    // The action depends on the three flags together: with true, true, false it is empty; ticking
    // the third installs it, and unticking any one removes it again.
    if (allChecked())
        setBottomAction(m_next, [this] {
            // The page is a parameter and not a capture, so the pointer lives in the coroutine
            // frame. The surrounding closure can then be replaced by another setBottomAction() or
            // destroyed with the button while the coroutine is still waiting.
            [](QPointer<BackupMnemonicGuidePage> self) -> QCoro::Task<void> {
                if (self)
                    co_await self->onNextPressed();
            }(this);
        });
    else
        setBottomAction(m_next, {});
}

// Asks for the phrase anew on each press and opens the phrase page only if words came back and
// this page still exists.
QCoro::Task<void> BackupMnemonicGuidePage::onNextPressed()
{
    QPointer<BackupMnemonicGuidePage> self(this);
    if (!m_flow.getMnemonic)
        co_return;
    // A local copy keeps the function object, and with it the captures of its coroutine, alive if
    // the page and its m_flow are deleted during the wait.
    const MnemonicSource source = m_flow.getMnemonic;
    const std::optional<QStringList> words = co_await source(this);
    // `self` must be tested before `this` or m_flow is touched again, as the page may have been
    // closed while the source was waiting.
    if (!words || !self)
        co_return;
    pushWalletPage(this, new BackupMnemonicPage(*words, m_flow));
}

namespace {

// The phrase grid: columns of numbered words; a cover hides it until tapped.
class PhraseCard : public QWidget
{
public:
    // The card draws itself without a layout, so its height is fixed here from the word count.
    PhraseCard(const QStringList &words, const BackupMnemonicPage *page, QWidget *parent)
        : QWidget(parent), m_words(words), m_page(page)
    {
        setObjectName(QStringLiteral("phrase-card"));
        setCursor(Qt::PointingHandCursor);
        const int columns = WalletStyle::Create::kGridColumns;
        // Rounds up so that a partly filled last row gets its space: with 3 columns, 12 words give
        // (12 + 2) / 3 = 4 rows and 13 words give 5. Spacing is counted between rows only, hence
        // rows - 1 below.
        const int rows = int((words.size() + columns - 1) / columns);
        setFixedHeight(rows * WalletStyle::Create::kCellHeight + (rows - 1) * WalletStyle::Create::kCellSpacing);
    }

protected:
    // Draws the numbered words in either state and then, unless the page says they are revealed,
    // the cover on top. The order matters: words drawn after the cover would show through it.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const int columns = WalletStyle::Create::kGridColumns;
        const int gap = WalletStyle::Create::kCellSpacing;
        // Integer division can leave a few pixels unused at the right edge: a width of 322 with 3
        // columns and a gap of 10 gives cells of 100 and 2 pixels over.
        const int cellW = (width() - (columns - 1) * gap) / columns;
        for (int i = 0; i < m_words.size(); ++i) {
            // Fills row by row: with 3 columns, index 4 lands in column 1 of row 1 and is labelled
            // 5, since the numbers shown start at one.
            const QRect cell((i % columns) * (cellW + gap), (i / columns) * (WalletStyle::Create::kCellHeight + gap), cellW,
                             WalletStyle::Create::kCellHeight);
            p.setPen(Qt::NoPen);
            p.setBrush(MobileTone::color(&MobileTone::fillMuted));
            p.drawRoundedRect(cell, WalletStyle::Create::kCellRadius, WalletStyle::Create::kCellRadius);
            p.setPen(WalletStyle::Create::kCellNumber.ink());
            p.setFont(WalletStyle::Create::kCellNumber.font());
            p.drawText(QRect(cell.left() + WalletStyle::Create::kCellNumberLeft, cell.top(), WalletStyle::Create::kCellNumberWidth,
                             cell.height()),
                       Qt::AlignLeft | Qt::AlignVCenter, QString::number(i + 1));
            p.setPen(WalletStyle::Create::kCellWord.ink());
            p.setFont(WalletStyle::Create::kCellWord.font());
            // The right side keeps the same inset as the number has on the left, so a long word is
            // cut with an ellipsis before it reaches the edge.
            const QRect text(cell.left() + WalletStyle::Create::kCellWordLeft, cell.top(),
                             cell.width() - WalletStyle::Create::kCellWordLeft - WalletStyle::Create::kCellNumberLeft, cell.height());
            // fontMetrics() follows the painter's current font, so the word font has to be set
            // before the text is elided.
            p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                       p.fontMetrics().elidedText(m_words[i], Qt::ElideRight, text.width()));
        }
        if (m_page->revealed())
            return;
        // Only bounds the two text lines; the cover itself is painted over the full rectangle.
        const QRect cover = rect().adjusted(WalletStyle::Create::kCoverInset, 0, -WalletStyle::Create::kCoverInset, 0);
        p.setPen(Qt::NoPen);
        p.setBrush(MobileTone::color(&MobileTone::fillMuted));
        p.drawRoundedRect(rect(), WalletStyle::Create::kCoverRadius, WalletStyle::Create::kCoverRadius);
        // Icon, title and hint form a block that ends 78 pixels below `top`, so starting 40 above
        // the middle roughly centres it. At a height of 200, `top` is 60, the title starts at 94
        // and the hint runs from 118 to 138.
        const int top = height() / 2 - 40;
        p.drawPixmap(width() / 2 - WalletStyle::Create::kCoverIcon / 2, top,
                     AppIcons::namedPixmap(QStringLiteral("visibility_off"), WalletStyle::Create::kCoverIcon,
                                           MobileTone::color(&MobileTone::textSecondary)));
        p.setPen(WalletStyle::Create::kCoverTitle.ink());
        p.setFont(WalletStyle::Create::kCoverTitle.font());
        p.drawText(QRect(cover.left(), top + 34, cover.width(), 22), Qt::AlignCenter, wt(u"click_to_view_mnemonic"));
        p.setPen(WalletStyle::Create::kCoverHint.ink());
        p.setFont(WalletStyle::Create::kCoverHint.font());
        p.drawText(QRect(cover.left(), top + 58, cover.width(), 20), Qt::AlignCenter, wt(u"ensure_no_one_around"));
    }
    // A press works both ways, so a second one hides the words again. The const_cast is needed
    // because the card keeps a const pointer to the page, which it otherwise only reads.
    void mousePressEvent(QMouseEvent *event) override
    {
        event->accept();
        const_cast<BackupMnemonicPage *>(m_page)->toggleRevealed();
    }

private:
    QStringList m_words;
    // Not owned: the page creates the card inside its own frame and holds the revealed state that
    // painting reads.
    const BackupMnemonicPage *m_page;
};

} // namespace

// Builds the page from words it already has and never fetches a phrase itself. The bottom buttons
// exist only if the flow asks for confirmation; otherwise verifyButton() and laterButton() return
// null.
BackupMnemonicPage::BackupMnemonicPage(QStringList words, BackupFlow flow, QWidget *parent)
    : QWidget(parent), m_words(std::move(words)), m_flow(std::move(flow))
{
    setObjectName(QStringLiteral("backup-mnemonic"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *frame = new WalletPageFrame(wt(u"backup_mnemonic"), MobileTone::color(&MobileTone::surface), this);
    layout->addWidget(frame);
    QVBoxLayout *body = frame->body();
    auto *warning = new AppCard({&MobileTone::warnSoft, WalletStyle::Create::kWarningRadius});
    auto *warnBox = new QVBoxLayout(warning);
    warnBox->setContentsMargins(WalletStyle::Create::kWarningPadding);
    auto *hint = plainLabel(QString(), WalletStyle::Create::kWarningText, warning);
    hint->setTextFormat(Qt::RichText);
    // A space after a run only where the language spaces its sentences: the
    // Chinese runs end in full-width punctuation or characters and join
    // without one ("地点， 切勿" showed a gap).
    const auto run = [](const QString &text, bool last) {
        // U+3000 is where the CJK punctuation block starts. A run ending in "." (U+002E) gets a
        // space, one ending in "，" (U+FF0C) gets none, and an empty or last run is left as it is.
        const bool closed = last || text.isEmpty() || text.back().unicode() >= 0x3000;
        // The label shows rich text, so a "<" or "&" in a translation has to be escaped or it
        // would be read as markup.
        return (closed ? text : text + u' ').toHtmlEscaped();
    };
    // All five values go into one arg() call, which substitutes them in a single pass, so a
    // percent sign followed by a digit in a translation is not taken for a placeholder. The middle
    // run alone uses the danger colour.
    hint->setText(QStringLiteral("<span style=\"color:%4\">%1</span><span style=\"color:%5\">%2</span>"
                                 "<span style=\"color:%4\">%3</span>")
                      .arg(run(wt(u"backup_hint_1"), false), run(wt(u"backup_hint_2"), false),
                           run(wt(u"backup_hint_3"), true), MobileTone::color(&MobileTone::textSecondary).name(),
                           MobileTone::color(&MobileTone::danger).name()));
    warnBox->addWidget(hint);
    body->addWidget(warning);
    body->addSpacing(WalletStyle::Create::kGridGap);
    m_grid = new PhraseCard(m_words, this, frame->bodyWidget());
    body->addWidget(m_grid);
    body->addSpacing(WalletStyle::Create::kCopyGap);
    auto *copyButton = walletPillButton(wt(u"copy_mnemonic"), WalletStyle::Create::kCopyPhrase);
    copyButton->setObjectName(QStringLiteral("copy-mnemonic"));
    connect(copyButton, &QAbstractButton::clicked, this, &BackupMnemonicPage::copy);
    body->addWidget(copyButton);
    body->addSpacing(WalletStyle::Create::kCopyGap);
    body->addWidget(plainLabel(wt(u"remember"), WalletStyle::Create::kRememberTitle));
    for (const char16_t *key : {u"remember_1", u"remember_2", u"remember_3", u"remember_4"}) {
        body->addSpacing(WalletStyle::Create::kRememberSpacing);
        body->addWidget(plainLabel(QStringLiteral("\u00B7 ") + wt(key), WalletStyle::Create::kRememberLine));
    }
    body->addStretch(1);
    if (m_flow.isConfirm) {
        auto *verify = nextBottomButton(wt(u"backup_complete_verify"), [this] { onVerifyPressed(); });
        verify->setObjectName(QStringLiteral("backup-verify"));
        auto *later = textBottomButton(wt(u"backup_later"), [this] {
            // As on the checklist, the page goes in as a parameter so that the guard lives in the
            // coroutine frame and not in the button's closure.
            [](QPointer<BackupMnemonicPage> self) -> QCoro::Task<void> {
                if (self)
                    co_await self->onBackupLaterPressed();
            }(this);
        });
        later->setObjectName(QStringLiteral("backup-later"));
        m_verify = verify;
        m_later = later;
        frame->addBottom(verify);
        frame->addBottom(later);
    }
}

// The card keeps no state of its own, so it has to be told to repaint; it then reads revealed().
void BackupMnemonicPage::toggleRevealed()
{
    m_revealed = !m_revealed;
    m_grid->update();
}

// Works on m_words directly and so does not depend on whether the card is covered. Without a host
// around the page the copy still happens and only the toast is left out.
void BackupMnemonicPage::copy()
{
    copySecretToClipboard(m_words.join(u' '));
    if (WalletHost *host = WalletHost::of(this))
        host->toast().baseToast(wt(u"mnemonic_copied"));
}

// Only the confirm callback goes along; skipping stays with this page.
void BackupMnemonicPage::onVerifyPressed()
{
    pushWalletPage(this, new ConfirmMnemonicPage(m_words, m_flow.onConfirm));
}

// Leaves the page only after an explicit skip and, where there is a callback, only if that
// callback reports success.
QCoro::Task<void> BackupMnemonicPage::onBackupLaterPressed()
{
    QPointer<BackupMnemonicPage> self(this);
    const bool skip = co_await BackupTipDialog::show(this);
    if (!skip || !self)
        co_return;
    // Three cases are kept apart: no value means there was nothing to store, true means stored,
    // false means failed. The first two go home; the last stays here with the words still on the
    // page, so the user can try again.
    std::optional<bool> outcome;
    if (m_flow.onLater) {
        // Copied for the same reason as the phrase source: the callback's captures must survive if
        // the page goes away while it runs.
        const BackupCallback later = m_flow.onLater;
        outcome = co_await later(this, m_words);
        if (!self)
            co_return;
    }
    if (!outcome || *outcome)
        pageUntil(this, QString::fromLatin1(WalletRoutes::kHomeMain));
}

namespace {

// The card shared by both dialogs below: icon, title and centred text, with the space for buttons
// left at the end. Callers append their buttons through box() before showing it.
class TipCardDialog : public QWidget
{
public:
    TipCardDialog(QString icon, QString title, QString text, QWidget *parent = nullptr) : QWidget(parent)
    {
        auto *box = new QVBoxLayout(this);
        box->setContentsMargins(WalletStyle::Create::kTipCardMargins);
        box->setSpacing(0);
        box->addWidget(new AppIconView(icon, WalletStyle::Create::kTipCardIcon, MobileTone::color(&MobileTone::accent), this), 0,
                       Qt::AlignHCenter);
        box->addSpacing(WalletStyle::Create::kTipCardTitleGap);
        auto *t = plainLabel(title, WalletStyle::Create::kTipCardTitle, this);
        t->setAlignment(Qt::AlignCenter);
        box->addWidget(t);
        box->addSpacing(WalletStyle::Create::kTipCardTextGap);
        auto *c = plainLabel(text, WalletStyle::Create::kTipCardText, this);
        c->setAlignment(Qt::AlignCenter);
        box->addWidget(c);
        box->addSpacing(WalletStyle::Create::kTipCardActionsGap);
    }
    // The cast holds because the constructor installs a QVBoxLayout; replacing the layout with
    // another kind would break it.
    QVBoxLayout *box() const { return static_cast<QVBoxLayout *>(layout()); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override { return layout()->totalHeightForWidth(w); }
    // Wrapped text makes the height depend on the width, so the hint fixes the width and asks the
    // layout for the height. As this is worked out on each call, buttons added after construction
    // are included.
    QSize sizeHint() const override
    {
        return {WalletStyle::Create::kTipCardWidth, heightForWidth(WalletStyle::Create::kTipCardWidth)};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(MobileTone::color(&MobileTone::surface));
        p.drawRoundedRect(rect(), WalletStyle::Create::kTipCardRadius, WalletStyle::Create::kTipCardRadius);
    }
};

} // namespace

QCoro::Task<bool> BackupTipDialog::show(QWidget *context)
{
    auto *dialog = new TipCardDialog(QStringLiteral("warning_amber"), wt(u"backup_tip_title"), wt(u"backup_tip_content"));
    dialog->setObjectName(QStringLiteral("backup-tip-dialog"));
    auto *now = walletPillButton(wt(u"backup_now_btn"), WalletStyle::Create::kTipCardAction, dialog);
    now->setObjectName(QStringLiteral("backup-now"));
    auto *skip = walletPillButton(wt(u"confirm_skip"), WalletStyle::Create::kTipCardSkip, dialog);
    skip->setObjectName(QStringLiteral("confirm-skip"));
    dialog->box()->addWidget(now);
    dialog->box()->addSpacing(WalletStyle::Create::kTipCardActionsSpacing);
    dialog->box()->addWidget(skip);
    // Closing without a value is what marks "back up now"; only the skip button below passes true.
    QObject::connect(now, &QAbstractButton::clicked, dialog, [dialog] { closeWalletRoute(dialog); });
    QObject::connect(skip, &QAbstractButton::clicked, dialog, [dialog] { closeWalletRoute(dialog, true); });
    WalletDialogOptions options;
    options.barrier = 0x99000000;
    const QVariant answer = co_await showWalletDialog(context, dialog, options);
    // The type is checked first, so an answer without a bool in it counts as not skipping and the
    // caller stays on the phrase page.
    co_return answer.typeId() == QMetaType::Bool && answer.toBool();
}

// Returns without waiting for the dialog to be answered; `onConfirm` is kept by the button's
// connection until then. An empty function is accepted, and the button then does nothing.
void BackupSuccessDialog::show(QWidget *context, std::function<void()> onConfirm)
{
    auto *dialog =
        new TipCardDialog(QStringLiteral("task_alt"), wt(u"backup_success_title"), wt(u"backup_success_content"));
    dialog->setObjectName(QStringLiteral("backup-success-dialog"));
    auto *complete = walletPillButton(wt(u"complete"), WalletStyle::Create::kTipCardAction, dialog);
    complete->setObjectName(QStringLiteral("backup-complete"));
    dialog->box()->addWidget(complete);
    QObject::connect(complete, &QAbstractButton::clicked, dialog, [onConfirm] {
        if (onConfirm)
            onConfirm();
    });
    WalletDialogOptions options;
    options.barrier = 0x99000000;
    options.dismissible = false;
    // A coroutine started and left to run. It captures nothing and takes its values as parameters,
    // because the temporary lambda is gone as soon as this statement ends, while the dialog is
    // still open.
    [](QWidget *ctx, QWidget *d, WalletDialogOptions o) -> QCoro::Task<void> {
        co_await showWalletDialog(ctx, d, o);
    }(context, dialog, options);
}

} // namespace qv::wallet
