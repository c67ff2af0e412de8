/*
 * Two wallet pages built around showing a private key: a guide that holds the user back until
 * three statements are ticked, and a page that covers or reveals the key. Each keeps a small piece
 * of state (the ticks, or the shown flag), and taps change that state and then call the page's
 * sync(), which redraws everything that depends on it. The constructors end with the same sync(),
 * so the first display follows the path of later ones. The guide finishes in a callback supplied
 * by its caller, while the key page receives the key as a constructor argument, so neither page
 * refers to the other.
 */
#include "app/wallet/pages/wallets/export_prikey_pages.h"

#include "app/wallet/pages/wallets/wallets_style.h"

#include "app/ui/app_card.h"
#include "app/ui/app_icons.h"
#include "app/ui/app_tap_area.h"
#include "app/ui/mobile_tones.h"
#include "app/ui/theme_look.h"
#include "app/wallet/pages/base/wallet_navigation.h"
#include "app/wallet/pages/widgets/common_app_bar.h"
#include "app/wallet/pages/widgets/manage_util.h"
#include "app/wallet/pages/widgets/wallet_buttons.h"
#include "app/wallet/pages/widgets/wallet_list_row.h"
#include "app/wallet/pages/widgets/wallet_page_frame.h"
#include "app/wallet/pages/widgets/wallet_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTextEdit>
#include <QVBoxLayout>

namespace qv::wallet {

namespace {

// Looked up on each call instead of held in a static, so a page takes the tone in force when it is
// built.
QColor kPageBackground() { return MobileTone::color(&MobileTone::fill); }

} // namespace

// The callback is stored and runs only from next(). The widgets that change later, the three marks
// and the button, are kept in members for sync().
ExportPrikeyGuidePage::ExportPrikeyGuidePage(OnConfirm onConfirm, QWidget *parent)
    : QWidget(parent), m_onConfirm(std::move(onConfirm))
{
    setObjectName(QStringLiteral("export-prikey-guide"));
    auto *frame = new WalletPageFrame(wt(QStringLiteral("export_private_key")), kPageBackground(), this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);
    QVBoxLayout *body = frame->body();
    body->setContentsMargins(WalletStyle::Wallets::kGuideMargins);
    body->addSpacing(WalletStyle::Wallets::kGuideTop);
    body->addWidget(new AppIconView(QStringLiteral("key"), WalletStyle::Wallets::kGuideIcon, MobileTone::color(&MobileTone::accentText), frame),
                    0, Qt::AlignHCenter);
    body->addSpacing(WalletStyle::Wallets::kGuideTextGap);
    auto *guide = plainLabel(wt(QStringLiteral("export_private_key_guide")), WalletStyle::Wallets::kGuideText, frame);
    guide->setAlignment(Qt::AlignCenter);
    guide->setContentsMargins(WalletStyle::Wallets::kGuideTextPadding);
    body->addWidget(guide);
    body->addSpacing(WalletStyle::Wallets::kGuideChecksGap);
    const char16_t *keys[3] = {u"export_private_key_security_check_1", u"export_private_key_security_check_2",
                               u"export_private_key_security_check_3"};
    // The lambda captures i by value, so each row keeps its own zero-based index for toggle(),
    // while the object names count from one: row 0 is "export-prikey-check-1".
    for (int i = 0; i < 3; ++i) {
        AppTapArea *row = walletListRow([this, i] { toggle(i); }, frame, i > 0, WalletStyle::Wallets::kRuleInset);
        row->setObjectName(QStringLiteral("export-prikey-check-%1").arg(i + 1));
        row->setMinimumHeight(WalletStyle::Wallets::kGuideCheckHeight);
        auto *r = new QHBoxLayout(row);
        r->setContentsMargins(WalletStyle::Wallets::kGuideCheckPadding);
        r->setSpacing(WalletStyle::Wallets::kGuideCheckSpacing);
        // Created with no icon name and no valid colour; sync() supplies both from the tick state.
        auto *mark = new AppIconView(QString(), WalletStyle::Wallets::kGuideCheckMark, QColor(), row);
        m_marks[size_t(i)] = mark;
        r->addWidget(mark, 0, Qt::AlignTop);
        auto *text = plainLabel(wt(keys[i]), WalletStyle::Wallets::kGuideCheckText, row);
        // Lets a press on the wording fall through to the row, so the text toggles the tick as
        // well.
        text->setAttribute(Qt::WA_TransparentForMouseEvents);
        r->addWidget(text, 1);
        body->addWidget(row);
    }
    body->addStretch(1);
    m_next = nextBottomButton();
    m_next->setObjectName(QStringLiteral("export-prikey-next"));
    frame->addBottom(m_next);
    // Has to come after the loop and the button, because sync() uses all three marks and m_next.
    sync();
}

// Flips one tick, so a second tap takes it back and sync() withdraws the button's action again.
// The row must be 0 to 2.
void ExportPrikeyGuidePage::toggle(int row)
{
    m_checked.at(size_t(row)) = !m_checked.at(size_t(row));
    sync();
}

void ExportPrikeyGuidePage::next()
{
    // The ticks are tested here too, so a direct call before they are complete does nothing, as
    // does an empty callback. The page does not close itself: it passes itself to the callback,
    // which decides what happens to it.
    if (allChecked() && m_onConfirm)
        m_onConfirm(this);
}

void ExportPrikeyGuidePage::sync()
{
    for (size_t i = 0; i < 3; ++i) {
        // The cast relies on the constructor having stored nothing but AppIconView objects in
        // m_marks.
        static_cast<AppIconView *>(m_marks[i])
            ->setIcon(m_checked[i] ? QStringLiteral("check_circle") : QStringLiteral("radio_button_unchecked"),
                      MobileTone::color(m_checked[i] ? &MobileTone::accentText : &MobileTone::hint));
    }
    // The action is replaced on every change. With a tick missing the button gets an empty action,
    // so it cannot lead to next().
    if (allChecked())
        setBottomAction(m_next, [this] { next(); });
    else
        setBottomAction(m_next, {});
}

void ExportPrikeyGuidePage::show(QWidget *context, OnConfirm onConfirm)
{
    // The page is created without a parent and handed straight to pushWalletPage; no pointer to it
    // is kept here.
    pushWalletPage(context, new ExportPrikeyGuidePage(std::move(onConfirm)));
}

ExportPrikeyPage::ExportPrikeyPage(QString privateKey, QWidget *parent) : QWidget(parent), m_key(std::move(privateKey))
{
    setObjectName(QStringLiteral("export-prikey-page"));
    auto *frame = new WalletPageFrame(wt(QStringLiteral("export_private_key")), kPageBackground(), this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);
    QVBoxLayout *body = frame->body();
    body->setContentsMargins(WalletStyle::Wallets::kKeyMargins);

    auto *warning = new AppCard({&MobileTone::warnSoft, WalletStyle::Wallets::kKeyWarningRadius}, frame);
    auto *wr = new QHBoxLayout(warning);
    wr->setContentsMargins(WalletStyle::Wallets::kKeyWarningPadding);
    wr->setSpacing(WalletStyle::Wallets::kKeyWarningSpacing);
    wr->addWidget(new AppIconView(QStringLiteral("error_outline"), WalletStyle::Wallets::kKeyWarningIcon,
                                  MobileTone::color(&MobileTone::warning), warning),
                  0, Qt::AlignTop);
    // One label holds all three runs so that they wrap as a single paragraph although their
    // colours differ.
    auto *runs = new QLabel(warning);
    runs->setTextFormat(Qt::RichText);
    runs->setWordWrap(true);
    runs->setFont(WalletStyle::Wallets::kKeyWarningText.font());
    // The three runs follow each other as sentences: a run that does not end in
    // full-width punctuation (the English texts) gets a space after it, so that
    // "risks." and "Do not" do not run together.
    const auto run = [](const QString &text, bool last) {
        // Testing for empty text first keeps back() from being called on an empty string. For
        // example, "." is 0x2E, below 0x3000, so a space is added, while the ideographic full
        // stop, 0x3002, gets none. The last run never needs one.
        const bool closed = last || text.isEmpty() || text.back().unicode() >= 0x3000;
        return (closed ? text : text + u' ').toHtmlEscaped();
    };
    // All five values go into one arg() call, so a percent sign followed by a digit in a
    // translated text is not taken for a placeholder. %4 colours the outer runs and %5 the middle
    // one. The texts are already HTML-escaped by run(), which rich text requires.
    runs->setText(QStringLiteral("<span style='color:%4'>%1</span><span style='color:%5'>%2</span>"
                                 "<span style='color:%4'>%3</span>")
                      .arg(run(wt(QStringLiteral("export_private_key_hint")), false), run(wt(QStringLiteral("backup_hint_2")), false),
                           run(wt(QStringLiteral("backup_hint_3")), true), MobileTone::color(&MobileTone::textSecondary).name(),
                           MobileTone::color(&MobileTone::danger).name()));
    wr->addWidget(runs, 1);
    body->addWidget(warning);
    body->addSpacing(WalletStyle::Wallets::kKeyCardGap);

    AppTapArea *card = AppTapArea::holder([this] { toggleShown(); }, frame);
    card->setObjectName(QStringLiteral("export-prikey-card"));
    m_card = card;
    auto *cardBox = new QVBoxLayout(card);
    cardBox->setContentsMargins(0, 0, 0, 0);
    auto *inner = new AppCard({&MobileTone::fillMuted, WalletStyle::Wallets::kKeyCardRadius}, card);
    // Applies to the inner card and everything inside it, so a tap on the cover or on the key text
    // reaches the tap area behind and toggles the page.
    inner->setAttribute(Qt::WA_TransparentForMouseEvents);
    inner->setMinimumHeight(WalletStyle::Wallets::kKeyCardHeight);
    auto *ib = new QVBoxLayout(inner);
    ib->setContentsMargins(WalletStyle::Wallets::kKeyCardPadding);
    m_hidden = new QWidget(inner);
    auto *hb = new QVBoxLayout(m_hidden);
    hb->setContentsMargins(0, 0, 0, 0);
    hb->setSpacing(0);
    hb->addWidget(new AppIconView(QStringLiteral("visibility_off"), WalletStyle::Wallets::kKeyCoverIcon,
                                  MobileTone::color(&MobileTone::text), m_hidden),
                  0, Qt::AlignHCenter);
    hb->addSpacing(WalletStyle::Wallets::kKeyCoverTitleGap);
    auto *tap = plainLabel(wt(QStringLiteral("click_to_view_private_key")), WalletStyle::Wallets::kKeyCoverTitle, m_hidden);
    tap->setAlignment(Qt::AlignCenter);
    hb->addWidget(tap);
    hb->addSpacing(WalletStyle::Wallets::kKeyCoverHintGap);
    auto *nobody = plainLabel(wt(QStringLiteral("ensure_no_one_around")), WalletStyle::Wallets::kKeyCoverHint, m_hidden);
    nobody->setAlignment(Qt::AlignCenter);
    hb->addWidget(nobody);
    m_visible = new QWidget(inner);
    auto *vb = new QVBoxLayout(m_visible);
    vb->setContentsMargins(0, 0, 0, 0);
    vb->setSpacing(WalletStyle::Wallets::kKeyShownSpacing);
    // A hex key has no word breaks: wrapped anywhere, selectable, centred.
    m_keyLabel = new QTextEdit(m_visible);
    m_keyLabel->setObjectName(QStringLiteral("export-prikey-key"));
    m_keyLabel->setReadOnly(true);
    m_keyLabel->setFrameShape(QFrame::NoFrame);
    m_keyLabel->setWordWrapMode(QTextOption::WrapAnywhere);
    m_keyLabel->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_keyLabel->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_keyLabel->setFont(WalletStyle::Wallets::kKeyText.font());
    m_keyLabel->viewport()->setAutoFillBackground(false);
    QPalette keyPalette = m_keyLabel->palette();
    // With a transparent base and no viewport fill, the card's own colour shows behind the key.
    keyPalette.setColor(QPalette::Base, Qt::transparent);
    keyPalette.setColor(QPalette::Text, WalletStyle::Wallets::kKeyText.ink());
    m_keyLabel->setPalette(keyPalette);
    // Measured after setFont(), since the line spacing must be that of the key's font. Both scroll
    // bars are off, so this height has to hold the whole wrapped key.
    m_keyLabel->setFixedHeight(m_keyLabel->fontMetrics().lineSpacing() * WalletStyle::Wallets::kKeyLines + WalletStyle::Wallets::kKeyTextPadding);
    vb->addWidget(m_keyLabel);
    auto *hide = plainLabel(wt(QStringLiteral("tap_to_hide")), WalletStyle::Wallets::kKeyCoverHint, m_visible);
    hide->setAlignment(Qt::AlignCenter);
    vb->addWidget(hide);
    // The stretches above and below centre whichever panel is visible; a hidden widget takes no
    // room in the layout.
    ib->addStretch(1);
    ib->addWidget(m_hidden);
    ib->addWidget(m_visible);
    ib->addStretch(1);
    cardBox->addWidget(inner);
    body->addWidget(card);
    body->addSpacing(WalletStyle::Wallets::kKeyCardGap);
    // Placed outside the tap card, so copying does not also toggle the key.
    auto *copy = walletPillButton(wt(QStringLiteral("copy_private_key")), WalletStyle::Wallets::kCopyKey, frame);
    copy->setObjectName(QStringLiteral("export-prikey-copy"));
    connect(copy, &QAbstractButton::clicked, this, &ExportPrikeyPage::copyKey);
    body->addWidget(copy, 0, Qt::AlignHCenter);
    body->addStretch(1);
    // Runs last because it touches both panels, the key field and the card.
    sync();
}

ExportPrikeyPage::~ExportPrikeyPage()
{
    // Overwrite the key's characters before the memory goes back.
    m_key.fill(u'0');
    // The field still exists at this point: child widgets are deleted by the QWidget destructor,
    // which runs after this body.
    m_keyLabel->clear();
}

void ExportPrikeyPage::toggleShown()
{
    m_shown = !m_shown;
    sync();
}

void ExportPrikeyPage::copyKey()
{
    // Takes the key from m_key and not from the field, which is empty while the key is covered, so
    // copying works in either state.
    copySecretToClipboard(m_key);
    manageToast(this, wt(QStringLiteral("private_key_copied")));
}

void ExportPrikeyPage::sync()
{
    m_hidden->setVisible(!m_shown);
    m_visible->setVisible(m_shown);
    // The field holds the key only while it is shown; covering it removes the text as well as
    // hiding the panel.
    m_keyLabel->setPlainText(m_shown ? m_key : QString());
    // Alignment belongs to the paragraph, not to the widget, so it is applied again after each
    // text replacement. Moving it before setPlainText() could lose the centring.
    m_keyLabel->setAlignment(Qt::AlignCenter);
    // m_card is created as an AppTapArea in the constructor, which makes the cast valid. The
    // covered state returns to the default tap style.
    static_cast<AppTapArea *>(m_card)->setTapStyle(m_shown ? WalletStyle::Wallets::kKeyCardShown : AppTapArea::Style{});
}

} // namespace qv::wallet
