/*
 * Takes an existing phrase or private key and makes a wallet from it on the chosen network.
 * ImportMethodPage offers the two ways and pushes the matching page with a suggested name; both
 * pages get their fields from buildImportForm() and show counters and errors through
 * ImportFieldCard. Each accepted edit runs sync(), which refreshes these notes and enables the
 * button by canImport(). The button starts importWallet(), which parses the secret, passes it to a
 * WalletManager, shows the resulting notice and, on success, pops back to the first page.
 */
#include "app/wallet/pages/create/import_pages.h"

#include "app/wallet/pages/create/create_style.h"

#include "app/core/l10n/app_strings.h"
#include "app/ui/app_card.h"
#include "app/ui/app_icons.h"
#include "app/ui/app_navigator.h"
#include "app/ui/app_tap_area.h"
#include "app/ui/mobile_tones.h"
#include "app/ui/theme_look.h"
#include "app/wallet/pages/base/wallet_host.h"
#include "app/wallet/pages/base/wallet_navigation.h"
#include "app/wallet/pages/create/import_rules.h"
#include "app/wallet/pages/widgets/manage_util.h"
#include "app/wallet/pages/widgets/wallet_buttons.h"
#include "app/wallet/pages/widgets/wallet_page_frame.h"
#include "app/wallet/pages/widgets/wallet_text.h"
#include "app/wallet/services/data/data_service.h"
#include "app/wallet/services/data/wallet_books.h"
#include "app/wallet/services/data/wallet_manager.h"
#include "app/wallet/services/l10n/app_localizations.h"
#include "app/wallet/services/utils/wallet_kit.h"
#include "app/wallet/storage/keys/core_mnemonic.h"
#include "app/wallet/storage/keys/core_private_key.h"
#include "app/wallet/storage/keys/hex_codec.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace qv::wallet {

namespace {

// An import method: its icon on a soft square, title and hint, on a card
// that darkens to the page colour while pressed.
AppTapArea *entryCard(const QString &icon, const QString &title, const QString &subtitle, QWidget *parent)
{
    AppTapArea *card = AppTapArea::holder({}, parent, WalletStyle::Create::kMethodCard);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(WalletStyle::Create::kMethodPadding);
    row->setSpacing(WalletStyle::Create::kMethodSpacing);
    auto *square = new AppCard({&MobileTone::accentSoft, WalletStyle::Create::kMethodIconRadius}, card);
    square->setFixedSize(WalletStyle::Create::kMethodIconBox, WalletStyle::Create::kMethodIconBox);
    auto *sq = new QHBoxLayout(square);
    // Centres the icon in its square: (44 - 22) / 2 leaves 11 on each side.
    const int inset = (WalletStyle::Create::kMethodIconBox - WalletStyle::Create::kMethodIcon) / 2;
    sq->setContentsMargins(inset, inset, inset, inset);
    sq->addWidget(new AppIconView(icon, WalletStyle::Create::kMethodIcon, MobileTone::color(&MobileTone::accent), square));
    row->addWidget(square);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(WalletStyle::Create::kMethodTextsSpacing);
    texts->addWidget(plainLabel(title, WalletStyle::Create::kMethodTitle, card));
    texts->addWidget(plainLabel(subtitle, WalletStyle::Create::kMethodHint, card));
    row->addLayout(texts, 1);
    // Lets a click on the icon or a label count as a click on the card, whose clicked signal opens
    // the next page.
    card->letChildrenClickThrough();
    return card;
}

// The fields sit in an ImportFieldCard, which draws their box.
AppTextFieldLook importFieldLook()
{
    // Starts from the shared field look and clears its fill and focus border, so that only the
    // card's outline is seen around the text.
    AppTextFieldLook look = walletFieldLook(WalletStyle::Create::kImportFieldHeight);
    look.fill = {};
    look.focusBorder = {};
    look.padding = 0;
    look.paddingV = WalletStyle::Create::kImportFieldPaddingV;
    look.hint = &MobileTone::hint;
    return look;
}

AppTextArea *fourLineField(QWidget *parent)
{
    auto *field = new AppTextArea(importFieldLook(), parent);
    field->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Fixes the field at four lines, enough to see a long secret wrapped rather than on a single
    // line.
    field->setLines(4);
    return field;
}

AppTextField *makeNameField(const QString &text, QWidget *parent)
{
    auto *field = new AppTextField(importFieldLook(), parent);
    field->setMaxLength(ImportRules::kMaxNameLength);
    // A suggested name is cut to the same limit that typing has. The text is set before the pages
    // connect to the field, so their constructors must call sync() themselves to show the first
    // count.
    field->setText(text.left(ImportRules::kMaxNameLength));
    return field;
}

// Both pages use this button; whether it is enabled is left to their sync().
AppButton *makeImportButton(QWidget *parent)
{
    auto *b = walletPillButton(wt(u"import_wallet"), WalletStyle::Create::kPageAction, parent);
    setDisabledLook(b, &MobileTone::border, &MobileTone::textSecondary);
    b->setObjectName(QStringLiteral("import-wallet-button"));
    return b;
}

QWidget *bottomOf(QWidget *button)
{
    auto *box = new QWidget;
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(WalletStyle::Create::kBottomMargins);
    // Adding the button to this row moves it from the page, its first parent, into the box.
    row->addWidget(button);
    return box;
}

// The two import pages' shared form: the hint, the secret's four-line field
// in its card, the wallet name in its card and the import button at the bottom.
struct ImportForm
{
    // These pointers own nothing: the widgets belong to the page's widget tree. The page copies
    // them into its members, after which the struct can go.
    QPlainTextEdit *secret;
    ImportFieldCard *secretCard;
    QLineEdit *name;
    ImportFieldCard *nameCard;
    AppButton *button;
};

// Fills an empty page, since it installs the page's layout. The title, hint and label are text
// keys translated here, while secretKey is only the object name of the secret's field and has
// nothing to do with the secret. Signals are left to the caller because the two pages validate
// differently.
ImportForm buildImportForm(QWidget *page, QStringView title, QStringView hint, QStringView secretLabel,
                           const char *secretKey, const QString &defaultName)
{
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *frame = new WalletPageFrame(wt(title), MobileTone::color(&MobileTone::fill), page);
    layout->addWidget(frame);
    QVBoxLayout *body = frame->body();
    body->addWidget(plainLabel(wt(hint), WalletStyle::Create::kImportHint));
    body->addSpacing(WalletStyle::Create::kImportHintGap);
    ImportForm form{};
    form.secret = fourLineField(frame->bodyWidget());
    form.secret->setObjectName(QLatin1String(secretKey));
    form.secretCard = new ImportFieldCard(wt(secretLabel), form.secret, frame->bodyWidget());
    body->addWidget(form.secretCard);
    body->addSpacing(WalletStyle::Create::kImportFieldsGap);
    form.name = makeNameField(defaultName, frame->bodyWidget());
    form.name->setObjectName(QStringLiteral("import-name"));
    form.nameCard = new ImportFieldCard(wt(u"wallet_name"), form.name, frame->bodyWidget());
    body->addWidget(form.nameCard);
    body->addStretch(1);
    form.button = makeImportButton(page);
    frame->addBottom(bottomOf(form.button));
    return form;
}

// Pops until the navigator reports that nothing more can go, and does nothing without a navigator.
// The given page can itself be removed on the way, so callers make this their last step.
void popToFirst(QWidget *page)
{
    if (AppNavigator *nav = walletNavigatorFor(page))
        while (nav->pop()) {
        }
}

} // namespace

ImportMethodPage::ImportMethodPage(WalletHost *host, NetworkData network, QWidget *parent)
    : QWidget(parent), m_host(host), m_network(std::move(network))
{
    setObjectName(QStringLiteral("import-method"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *frame = new WalletPageFrame(wt(u"import_method"), MobileTone::color(&MobileTone::fill), this);
    layout->addWidget(frame);
    AppTapArea *mnemonic = entryCard(QStringLiteral("notes"), wt(u"mnemonic"), wt(u"mnemonic_import_hint"),
                                     frame->bodyWidget());
    mnemonic->setObjectName(QStringLiteral("import-mnemonic-entry"));
    AppTapArea *key = entryCard(QStringLiteral("key"), wt(u"private_key"), wt(u"private_key_import_hint"),
                                frame->bodyWidget());
    key->setObjectName(QStringLiteral("import-key-entry"));
    frame->body()->addWidget(mnemonic);
    frame->body()->addSpacing(WalletStyle::Create::kMethodsSpacing);
    frame->body()->addWidget(key);
    frame->body()->addStretch(1);
    m_mnemonic = mnemonic;
    m_key = key;
    connect(mnemonic, &QAbstractButton::clicked, this, &ImportMethodPage::openMnemonic);
    connect(key, &QAbstractButton::clicked, this, &ImportMethodPage::openPrivateKey);
}

// Counts the accounts on the chosen chain, read afresh on each call. Without a host or its data
// the answer is 0, so a name can still be suggested.
qint64 ImportMethodPage::accountCount() const
{
    DataService *data = m_host ? m_host->data() : nullptr;
    if (!data)
        return 0;
    return AccountBook(*data).accountCountOn(m_network.chainType, m_network.chainid);
}

void ImportMethodPage::openMnemonic()
{
    // Counted at the click and not when this page was built, so the suggested name takes account
    // of wallets added since.
    const qint64 count = accountCount();
    pushWalletPage(this, new MnemonicImportPage(m_host, m_network,
                                                ImportRules::defaultPhraseName(m_network.symbol, count)));
}

// The same path as for the phrase, but with the naming rule for keys.
void ImportMethodPage::openPrivateKey()
{
    const qint64 count = accountCount();
    pushWalletPage(this,
                   new PrikeyImportPage(m_host, m_network, ImportRules::defaultKeyName(m_network.symbol, count)));
}

// Frames a field with a label and a trailing note above it and an error line under it. Both notes
// start empty and are filled by the owning page through setTrailing() and setError().
ImportFieldCard::ImportFieldCard(const QString &label, QWidget *child, QWidget *parent) : QWidget(parent)
{
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(WalletStyle::Create::kFieldCardPadding);
    box->setSpacing(WalletStyle::Create::kFieldCardSpacing);
    auto *top = new QHBoxLayout;
    top->addWidget(plainLabel(label, WalletStyle::Create::kFieldCardLabel, this, false));
    top->addStretch(1);
    m_trailing = plainLabel(QString(), WalletStyle::Create::kFieldCardTrailing, this, false);
    m_trailing->setObjectName(QStringLiteral("import-trailing"));
    top->addWidget(m_trailing);
    box->addLayout(top);
    // The layout makes the field a child of this card, so from here on the card owns it.
    box->addWidget(child);
    m_error = plainLabel(QString(), WalletStyle::Create::kFieldCardError, this, true);
    m_error->setObjectName(QStringLiteral("import-error"));
    // A long message wraps in the card's width instead of widening it.
    m_error->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // A hidden label takes no room in the layout, so the card grows only when there is an error to
    // show.
    m_error->hide();
    box->addWidget(m_error);
}

// An empty text clears the error and hides its line. The repaint is needed because paintEvent()
// chooses the border's colour by this text.
void ImportFieldCard::setError(const QString &text)
{
    m_error->setText(text);
    m_error->setVisible(!text.isEmpty());
    update();
}

QString ImportFieldCard::errorText() const
{
    return m_error->text();
}

// The text colour goes to the label's palette, while the border colour is kept for paintEvent().
// It shows only while there is no error.
void ImportFieldCard::setTrailing(const QString &text, QColor color, QColor border)
{
    m_trailing->setText(text);
    QPalette pal = m_trailing->palette();
    pal.setColor(QPalette::WindowText, color);
    m_trailing->setPalette(pal);
    m_border = border;
    update();
}

QString ImportFieldCard::trailingText() const
{
    return m_trailing->text();
}

void ImportFieldCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // An error takes precedence over the border colour given to setTrailing().
    p.setPen(QPen(m_error->text().isEmpty() ? m_border : MobileTone::color(&MobileTone::danger), 1));
    p.setBrush(MobileTone::color(&MobileTone::surface));
    // The pen is 1 wide and centred on its path, so half a pixel of inset keeps the line inside
    // the widget: at a width of 100 the path runs from 0.5 to 99.5 and the stroke covers 0 to 100.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), WalletStyle::Create::kFieldCardRadius,
                      WalletStyle::Create::kFieldCardRadius);
}

MnemonicImportPage::MnemonicImportPage(WalletHost *host, NetworkData network, QString defaultName, QWidget *parent)
    : QWidget(parent), m_host(host), m_network(std::move(network))
{
    setObjectName(QStringLiteral("mnemonic-import"));
    const ImportForm form =
        buildImportForm(this, u"import_mnemonic", u"mnemonic_space_hint", u"mnemonic", "import-phrase", defaultName);
    m_phrase = form.secret;
    m_phraseCard = form.secretCard;
    m_name = form.name;
    m_nameCard = form.nameCard;
    m_button = form.button;
    // Phrase edits pass through a filter that can undo them, whereas name edits go straight to
    // sync().
    connect(m_phrase, &QPlainTextEdit::textChanged, this, &MnemonicImportPage::onPhraseEdited);
    connect(m_name, &QLineEdit::textChanged, this, &MnemonicImportPage::sync);
    connect(m_button, &QAbstractButton::clicked, this, [this] {
        [](QPointer<MnemonicImportPage> self) -> QCoro::Task<void> {
            if (self)
                co_await self->importWallet();
        }(this);
    });
    // Shows the counts and the button's state for the initial contents, before any edit has sent a
    // signal.
    sync();
}

// Keeps m_accepted as the last text that passed the rules, and restores it when an edit fails
// them. A refused edit skips sync(), as the notes already describe the restored text.
void MnemonicImportPage::onPhraseEdited()
{
    const QString text = m_phrase->toPlainText();
    // The signal can also come without a change in the text, and then there is nothing to check.
    if (text == m_accepted)
        return;
    if (!ImportRules::acceptsPhraseEdit(text)) {
        // The refused edit leaves the field as it was.
        const QSignalBlocker block(m_phrase);
        QTextCursor cursor = m_phrase->textCursor();
        // Read before the text is replaced, and limited to the restored length: with 10 accepted
        // characters and 5 refused ones pasted at the end, the cursor is at 15 and goes back to
        // 10.
        const int position = std::min(int(m_accepted.size()), cursor.position());
        // Replacing the text resets the cursor, so a new one is fetched and placed below. The
        // field's signals are blocked here, so this does not call the method again.
        m_phrase->setPlainText(m_accepted);
        cursor = m_phrase->textCursor();
        cursor.setPosition(position);
        m_phrase->setTextCursor(cursor);
        return;
    }
    m_accepted = text;
    sync();
}

// Reads the fields directly, so sync() and importWallet() apply the same test to the current text.
bool MnemonicImportPage::canImport() const
{
    return ImportRules::phraseInputsValid(m_phrase->toPlainText(), m_name->text());
}

QWidget *MnemonicImportPage::importButton() const
{
    return m_button;
}

// Refreshes all that depends on the two fields. The error line and the button are decided
// separately: the messages explain the phrase, while canImport() also takes the name into account.
void MnemonicImportPage::sync()
{
    const QString text = m_phrase->toPlainText();
    m_phraseCard->setTrailing(walletStrings()->wordCountTemplate(ImportRules::wordCount(text)),
                              MobileTone::color(&MobileTone::hint), MobileTone::color(&MobileTone::divider));
    // One message at a time: an error in the words or their number comes before the checksum, and
    // an empty text clears an earlier message. The first kind is a text key, so it is translated
    // here.
    if (const std::optional<QString> error = ImportRules::mnemonicError(text))
        m_phraseCard->setError(wt(*error));
    else if (ImportRules::checksumFails(text))
        m_phraseCard->setError(AppStrings::s(QStringLiteral("walletImport.phraseChecksum")));
    else
        m_phraseCard->setError(QString());
    // Shows the used length against the limit, so a name of 6 characters reads as 6, a slash and
    // the maximum.
    m_nameCard->setTrailing(QStringLiteral("%1/%2").arg(m_name->text().size()).arg(ImportRules::kMaxNameLength),
                            MobileTone::color(&MobileTone::hint), MobileTone::color(&MobileTone::divider));
    m_button->setEnabled(canImport());
}

QCoro::Task<void> MnemonicImportPage::importWallet()
{
    // The method can be called without the button, so the inputs are tested again here.
    if (!canImport())
        co_return;
    QPointer<MnemonicImportPage> self(this);
    // The host is held apart from the page because the notice is shown after the wait, when the
    // page and its member may be gone.
    QPointer<WalletHost> host = m_host;
    // Takes the keyboard focus away from the text fields while the import runs.
    setFocus();
    const QString phrase = m_phrase->toPlainText().trimmed();
    Result<CoreMnemonic> mnemonic = CoreMnemonic::importWords(phrase.toStdString());
    // A phrase that cannot be parsed, a host that is gone and missing data all end here with the
    // same message, which needs the host to be shown. Past this point both the phrase and the data
    // are present.
    if (!mnemonic || !host || !host->data()) {
        if (host)
            host->toast().baseToast(AppStrings::s(QStringLiteral("wallet.importFailed")));
        co_return;
    }
    // Held in the coroutine's frame, so the manager stays alive until the awaited call has
    // finished.
    auto manager = std::make_unique<WalletManager>(*host->data(), host->chainData());
    // The mnemonic is moved into the call and must not be used afterwards. The network and the
    // name are read from the page before the wait begins, while it still exists.
    const Outcome created = co_await manager->createFirstWalletFromMnemonicForChain(
        m_network.chainType, m_network.chainid, true, std::move(mnemonic).value(), WalletType::importMnemonic,
        m_name->text().trimmed());
    // Shown for success and failure alike, and without the page, which may have been closed in the
    // meantime.
    showNotice(nullptr, created.notice, host);
    // After a failure the page stays open with its text, so the user can correct it and try again.
    if (created && self)
        popToFirst(this);
}

PrikeyImportPage::PrikeyImportPage(WalletHost *host, NetworkData network, QString defaultName, QWidget *parent)
    : QWidget(parent), m_host(host), m_network(std::move(network))
{
    setObjectName(QStringLiteral("prikey-import"));
    const ImportForm form = buildImportForm(this, u"import_private_key", u"import_private_key_hint", u"private_key",
                                            "import-key", defaultName);
    m_key = form.secret;
    m_keyCard = form.secretCard;
    m_name = form.name;
    m_nameCard = form.nameCard;
    m_button = form.button;
    // There is no filter here as there is for the phrase: any text may stand in the field, and
    // keyInputsValid() alone decides whether it can be imported.
    connect(m_key, &QPlainTextEdit::textChanged, this, &PrikeyImportPage::sync);
    connect(m_name, &QLineEdit::textChanged, this, &PrikeyImportPage::sync);
    connect(m_button, &QAbstractButton::clicked, this, [this] {
        [](QPointer<PrikeyImportPage> self) -> QCoro::Task<void> {
            if (self)
                co_await self->importWallet();
        }(this);
    });
    sync();
}

bool PrikeyImportPage::canImport() const
{
    return ImportRules::keyInputsValid(m_key->toPlainText(), m_name->text());
}

void PrikeyImportPage::sync()
{
    // Counts the text as typed, including surrounding spaces and a prefix that importWallet()
    // removes later.
    m_keyCard->setTrailing(walletStrings()->characterCountTemplate(int(m_key->toPlainText().size())), MobileTone::color(&MobileTone::hint),
                           MobileTone::color(&MobileTone::divider));
    m_nameCard->setTrailing(QStringLiteral("%1/%2").arg(m_name->text().size()).arg(ImportRules::kMaxNameLength),
                            MobileTone::color(&MobileTone::hint), MobileTone::color(&MobileTone::divider));
    m_button->setEnabled(canImport());
}

// Turns the hexadecimal text into a key and creates a wallet from it, with the same guards around
// the wait as the phrase import.
QCoro::Task<void> PrikeyImportPage::importWallet()
{
    if (!canImport())
        co_return;
    QPointer<PrikeyImportPage> self(this);
    QPointer<WalletHost> host = m_host;
    setFocus();
    QString text = m_key->toPlainText().trimmed();
    // The prefix is notation and not part of the digits, so "0x1a2b" goes to the decoder as
    // "1a2b", which stands for the two bytes 1a and 2b.
    if (text.startsWith(QLatin1String("0x")))
        text = text.mid(2);
    std::optional<Bytes> bytes = hex::decode(text);
    // Text that does not decode becomes a failed Result, so one test below covers both a bad text
    // and a key that was refused.
    Result<CorePrivateKey> key = bytes ? CorePrivateKey::importPrivateKey(ByteView(bytes->data(), bytes->size()))
                                       : Result<CorePrivateKey>(fail(QStringLiteral("bad key")));
    // Overwrites the decoded bytes once the key has been made. The view passed above points into
    // this buffer, so clearing it any earlier would import zeros.
    if (bytes)
        std::fill(bytes->begin(), bytes->end(), 0);
    if (!key || !host || !host->data()) {
        if (host)
            host->toast().baseToast(AppStrings::s(QStringLiteral("wallet.importFailed")));
        co_return;
    }
    auto manager = std::make_unique<WalletManager>(*host->data(), host->chainData());
    // The key is moved into the manager's call and is not to be used after it; the name and
    // network are read before the coroutine suspends.
    const Outcome created = co_await manager->importPrivateKeyCreateWallet(
        m_name->text().trimmed(), m_network.chainType, m_network.chainid, std::move(key).value());
    showNotice(nullptr, created.notice, host);
    // Leaves the import pages only if the wallet was made and this page still exists to find its
    // navigator.
    if (created && self)
        popToFirst(this);
}

} // namespace qv::wallet
