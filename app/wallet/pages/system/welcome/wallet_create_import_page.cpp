/*
 * Draws the welcome page, where the user picks import or create, and the risk statement sheet.
 * Consent is one flag on the page, m_selected: the box, the text beside it and an agreed dialog
 * all change it through setSelected(). Both cards lead to handleClick(), which asks for consent
 * while the flag is off and then hands the chosen type to WalletFlows. The statement sheet shares
 * no state with the page: it shows fixed paragraphs and closes its own route.
 */
#include "app/wallet/pages/system/welcome/wallet_create_import_page.h"

#include "app/ui/theme_look.h"
#include "app/wallet/pages/host/wallet_host.h"
#include "app/wallet/pages/kit/wallet_icons.h"
#include "app/wallet/pages/kit/wallet_page.h"
#include "app/wallet/pages/kit/wallet_routes.h"
#include "app/wallet/pages/kit/wallet_text.h"
#include "app/wallet/pages/system/wallet_flows.h"
#include "app/wallet/pages/widgets/dialog/common_tip_dialog.h"
#include "app/wallet/pages/widgets/wallet_buttons.h"
#include "app/wallet/services/config/config_service.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qv::wallet {

namespace {

// A clickable row with an icon, two texts and a chevron. It is a button made of child widgets, so
// it paints just its rounded background and leaves the rest to the children.
class Card : public QAbstractButton
{
public:
    Card(const QString &icon, const QString &title, const QString &subtitle, QWidget *parent) : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(16, 16, 16, 16);
        row->setSpacing(12);
        row->addWidget(new WalletIconView(icon, 36, QColor(0x2980FE), this));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(4);
        texts->addWidget(walletLabel(title, 15, 500, Qt::black, this));
        texts->addWidget(walletLabel(subtitle, 12, 400, QColor(0x999999), this));
        row->addLayout(texts, 1);
        row->addWidget(new WalletIconView(QStringLiteral("chevron_right"), 20, QColor(0xBBBBBB), this));
        // Made transparent to the mouse, the labels and icons let a press fall through to the
        // button. The loop has to come last: a child added after it would not get the attribute.
        for (QWidget *w : findChildren<QWidget *>())
            w->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    QSize sizeHint() const override { return layout()->sizeHint(); }
    // The subtitle wraps: the card grows with its lines.
    bool hasHeightForWidth() const override { return true; }
    // In a card 328 wide, 2 * 16 of margins, 2 * 12 of spacing and icons of 36 and 20 leave 216
    // for the texts. A narrower card breaks the subtitle into more lines, and this height tells
    // the outer layout to make room for them.
    int heightForWidth(int width) const override { return layout()->totalHeightForWidth(width); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xF7F8FA));
        p.drawRoundedRect(rect(), 8, 8);
    }
};

// The consent mark. It keeps no state of its own: it reads the page's flag when it paints, and its
// click is connected in the page's constructor. A raw pointer is enough because the box is a
// descendant of the page and is destroyed with it.
class Box : public QAbstractButton
{
public:
    explicit Box(const WalletCreateImportPage *page, QWidget *parent) : QAbstractButton(parent), m_page(page)
    {
        setFixedSize(18, 18);
        setCursor(Qt::PointingHandCursor);
        setObjectName(QStringLiteral("welcome-terms-box"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const bool on = m_page->isSelected();
        // A 16-wide icon at offset 1 leaves 1 free on each side of the 18-wide box.
        p.drawPixmap(1, 1, walletIcon(on ? QStringLiteral("check_circle") : QStringLiteral("radio_button_unchecked"), 16,
                                      on ? QColor(0x2980FE) : QColor(0x999999)));
    }

private:
    const WalletCreateImportPage *m_page;
};

} // namespace

WalletCreateImportPage::WalletCreateImportPage(WalletHost *host, QWidget *parent) : QWidget(parent), m_host(host)
{
    setObjectName(QStringLiteral("wallet-create-import"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xF9F9F9));
    setPalette(pal);
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *content = new QWidget;
    content->setAutoFillBackground(true);
    content->setPalette(pal);
    auto *box = new QVBoxLayout(content);
    box->setContentsMargins(16, 16, 16, 16);
    box->setSpacing(12);
    auto *banner = new WalletCard(QColor(0x2980FE), 12);
    banner->setFixedHeight(120);
    auto *bannerRow = new QHBoxLayout(banner);
    bannerRow->addStretch(1);
    bannerRow->addWidget(new WalletIconView(QStringLiteral("account_balance_wallet"), 64, Qt::white, banner));
    bannerRow->addStretch(1);
    box->addWidget(banner);
    auto *import = new Card(QStringLiteral("download"), wt(u"import_wallet"), wt(u"import_wallet_subtitle"), content);
    import->setObjectName(QStringLiteral("welcome-import"));
    auto *create = new Card(QStringLiteral("add_circle_outline"), wt(u"create_wallet"), wt(u"create_wallet_subtitle"),
                            content);
    create->setObjectName(QStringLiteral("welcome-create"));
    m_import = import;
    m_create = create;
    box->addWidget(import);
    box->addWidget(create);
    auto *line = new QFrame(content);
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QString());
    box->addWidget(line);
    auto *terms = new QHBoxLayout;
    terms->setSpacing(4);
    m_box = new Box(this, content);
    terms->addWidget(m_box);
    auto *agree = walletLabel(QStringLiteral("如果选择继续，表示您同意"), 12, 400, QColor(0x666666), content, false);
    agree->setObjectName(QStringLiteral("welcome-terms-text"));
    agree->setCursor(Qt::PointingHandCursor);
    // A label has no signal for a plain click, so the page watches its events and eventFilter()
    // recognises it by m_agree.
    agree->installEventFilter(this);
    m_agree = agree;
    terms->addWidget(agree);
    // A button of its own beside the label, so opening the terms does not flip the box.
    auto *link = new WalletPillButton(wt(u"terms_of_service"), Qt::transparent, QColor(0xFF8A00), 0, 20, content);
    link->setTextSize(12, 400);
    link->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    link->setObjectName(QStringLiteral("welcome-terms-link"));
    connect(link, &QAbstractButton::clicked, this, &WalletCreateImportPage::goToTerms);
    terms->addWidget(link);
    terms->addStretch(1);
    box->addLayout(terms);
    auto *tips = new WalletCard(QColor(0xF7F8FA), 10);
    auto *tipsBox = new QVBoxLayout(tips);
    tipsBox->setContentsMargins(12, 12, 12, 12);
    for (const char16_t *key : {u"security_notice_1", u"security_notice_2", u"security_notice_3"})
        tipsBox->addWidget(walletLabel(wt(key), 12, 400, QColor(0x666666), tips));
    box->addWidget(tips);
    box->addStretch(1);
    // Comes after the content has its layout, which QScrollArea needs in order to size and show
    // it.
    scroll->setWidget(content);
    page->addWidget(scroll, 1);
    auto *footer = walletLabel(versionText(), 12, 400, QColor(0x888888), this, false);
    footer->setObjectName(QStringLiteral("welcome-version"));
    footer->setAlignment(Qt::AlignCenter);
    footer->setContentsMargins(0, 8, 0, 12);
    // Added to the outer layout, not to the scrolled content, so the version stays in view while
    // the rest scrolls.
    page->addWidget(footer);

    connect(m_box, &QAbstractButton::clicked, this, [this] { setSelected(!m_selected); });
    // The inner coroutine takes the page as a parameter instead of capturing it: parameters are
    // kept in its frame, while captures would vanish with the temporary lambda. The task is not
    // awaited, as a click has no use for a result.
    connect(import, &QAbstractButton::clicked, this, [this] {
        [](QPointer<WalletCreateImportPage> self) -> QCoro::Task<void> {
            if (self)
                co_await self->handleClick(QStringLiteral("import"));
        }(this);
    });
    connect(create, &QAbstractButton::clicked, this, [this] {
        [](QPointer<WalletCreateImportPage> self) -> QCoro::Task<void> {
            if (self)
                co_await self->handleClick(QStringLiteral("create"));
        }(this);
    });
}

bool WalletCreateImportPage::eventFilter(QObject *watched, QEvent *event)
{
    // The text beside the box flips it too.
    if (watched == m_agree && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        // Goes through setSelected() like the box does, so both ways of ticking stay in step.
        // Returning true ends the event here.
        setSelected(!m_selected);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

QString WalletCreateImportPage::versionText() const
{
    QString version;
    QString build;
    if (m_host && m_host->config()) {
        version = m_host->config()->packageInfo().version;
        build = m_host->config()->packageInfo().buildNumber;
    }
    return wt(u"version") + QStringLiteral(" v") + version + u'.' + build;
}

// The box has no checked state that would repaint it, so it must be told to paint again after the
// flag changes.
void WalletCreateImportPage::setSelected(bool selected)
{
    m_selected = selected;
    m_box->update();
}

// With the flag set this goes straight to the flow. Otherwise it asks first: a refusal stops here
// and leaves the flag off, while an agreement ticks the box, so the next click is not asked again.
QCoro::Task<void> WalletCreateImportPage::handleClick(QString type)
{
    QPointer<WalletCreateImportPage> self(this);
    if (!m_selected) {
        const bool agreed = co_await CommonTipDialog::show(this, QStringLiteral("我已阅读并同意《服务条款》"));
        // The page may be destroyed while the dialog is open. The QPointer lives in the
        // coroutine's frame, so it can still be tested then, and it has to be before setSelected()
        // and the flow use the page.
        if (!agreed || !self)
            co_return;
        setSelected(true);
    }
    co_await WalletFlows::chooseNetworkAndStart(this, type);
}

void WalletCreateImportPage::goToTerms()
{
    WalletFlows::openTerms(this);
}

// The heading and the button stay in place while the paragraphs scroll between them. The scroll
// area has the only stretch, so it takes up the extra height when a caller sets a larger minimum,
// as the DApp check sheet does.
StatementDialog::StatementDialog(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("statement-dialog"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(20, 20, 20, 16);
    box->addWidget(walletLabel(QStringLiteral("Qv.Vuru 钱包风险声明"), 17, 700, QColor(0x222222), this));
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *text = new QWidget;
    auto *column = new QVBoxLayout(text);
    for (const QString &p : paragraphs())
        column->addWidget(walletLabel(p, 13, 400, QColor(0x444444), text));
    scroll->setWidget(text);
    box->addWidget(scroll, 1);
    auto *ok = new WalletPillButton(QStringLiteral("已知晓"), QColor(0x2980FE), Qt::white, 8, 46, this);
    // The sheet just informs, so false carries no decision; the DApp check sheet opens it without
    // waiting for a result.
    connect(ok, &QAbstractButton::clicked, this, [this] { closeWalletRoute(this, false); });
    box->addWidget(ok);
}

// One string for each paragraph, in reading order: the constructor turns each into a label of its
// own.
QStringList StatementDialog::paragraphs()
{
    return {
        QStringLiteral("通过使用或投资第三方平台时(下称\"DApp\")，您同意对DApp的任何使用都将受到DApp条款的约束，并且您向DApp提供的任何信息也将受到DApp条款的约束，这些约束包括但不限于：用户协议，保密，数据隐私和安全相关的条款。"),
        QStringLiteral("除非以书面形式明确说明，Qv.Vuru 钱包及其关联方与DApp的所有者或运营商没有任何关联。您同意 Qv.Vuru 钱包对因您使用DApp而直接或间接产生的任何损失，损害及任何其他后果不承担任何责任。Qv.Vuru 钱包不认可或审批DApp的内容，商品和服务，对此也不做出任何保证，陈述或承诺。"),
        QStringLiteral("使用 Qv.Vuru 钱包服务时，您可能在各种情况下面临第三方风险。通过 Qv.Vuru 钱包服务界面，您可以与包括DApp在内的各种第三方服务互动，并通过空投等活动进行互动。第三方服务提供商独立运营，可能有不同的安全标准、运营规范和合规性。Qv.Vuru 钱包不控制或保证这些第三方的性能、安全性或可靠性。用户需自行进行独立调研，确保 Qv.Vuru 钱包上的第三方服务适合其目标，并能接受相应风险。"),
        QStringLiteral("您认可，连接到DApp，您的资产可能将面临的风险：DApp本身或犯罪分子利用DApp进行的恶意欺诈行为。这些欺诈行为包括但不限于市场操纵，DApp预留的开发者后门，拒绝服务攻击，旁氏骗局，高额返利诱骗，网络钓鱼。"),
        QStringLiteral("在与DApps交互时，您可以授权某些DApp及其第三方服务，这些服务授权某些智能合约、协议或第三方服务移动或以其他方式与您的区块链地址和数字资产交互。你应定期审查，如有必要，定期撤销此类授权。Qv.Vuru 钱包不控制或管理第三方智能合约，也无法逆转交易。您明确了解并接受上述风险，并同意自行承担因此可能产生的一切责任和后果。Qv.Vuru 钱包对于因使用 DApp而导致的任何损失或损害概不负责。"),
    };
}

} // namespace qv::wallet
