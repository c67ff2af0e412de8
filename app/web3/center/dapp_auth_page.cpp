/*
 * Shows the signed-in user's DApp authorizations as cards, and lets them revoke one or cancel the
 * subscription a DApp runs itself. State lives in the list, the loading flag and a generation
 * counter; after a change to them the body is thrown away and built anew from bodyState() instead
 * of being patched. Work that waits on the port or on a dialog runs in coroutines, which hold a
 * QPointer to the page and test it after a wait before they touch members. The cards appear at
 * once, and each then looks up its subscription and adds a panel if the card is still current. On
 * closing, the page reports whether an authorization was revoked.
 */
#include "app/web3/center/dapp_auth_page.h"

#include "app/core/l10n/app_strings.h"
#include "app/ui/app_confirm_dialog.h"
#include "app/ui/app_icon_button.h"
#include "app/ui/app_snack_bar.h"
#include "app/ui/theme_look.h"
#include "app/web3/center/dapp_auth_sheet.h"
#include "app/web3/center/dapp_center_port.h"
#include "app/web3/center/dapp_center_widgets.h"
#include "app/ui/dapp_theme.h"
#include "app/web3/center/center_style.h"
#include "app/web3/center/dapp_visual_kit.h"
#include "app/web3/dapp/dapp_network_icon.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// fromRgba() keeps the alpha byte, which the QColor(QRgb) constructor would drop, so translucent
// theme colours stay translucent.
QColor c(QRgb rgba)
{
    return QColor::fromRgba(rgba);
}

// Pads with zeros to two digits, so 7 gives "07"; a longer number is not cut.
QString two(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// A card on the panel colour with a divider border and the soft shadow.
class Card : public QWidget
{
public:
    explicit Card(QWidget *parent = nullptr) : QWidget(parent)
    {
        // paintEvent() reads the theme's colours afresh, so a repaint is all that the callback has
        // to ask for.
        ThemeLook::follow(this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The card is smaller than its widget: 4 pixels free on the left and right and 8 below,
        // where the shadow falls. A widget of 300 by 100 draws a card of 292 by 92 at (4, 0).
        const QRectF r = QRectF(rect()).marginsRemoved(Web3Style::AuthPage::kCardInset);
        DappPaint::softShadow(p, r, Web3Style::AuthPage::kCardRadius);
        p.setPen(QPen(c(DappTheme::divider()), 1));
        p.setBrush(c(DappTheme::panel()));
        // A 1-pixel pen is centred on its path; moving the path in by half a pixel puts the border
        // on whole pixels and keeps it inside the rectangle.
        p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), Web3Style::AuthPage::kCardRadius, Web3Style::AuthPage::kCardRadius);
    }
};

// The tinted subscription box.
class Tint : public QWidget
{
public:
    explicit Tint(QWidget *parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The accent is a plain value here, not a theme function as in Card, so this box registers
        // no theme callback. The same colour serves twice, at 25 % for the border and 6 % for the
        // fill.
        QColor border = c(DappTheme::kAccent);
        border.setAlphaF(Web3Style::AuthPage::kTintBorderAlpha);
        QColor fill = c(DappTheme::kAccent);
        fill.setAlphaF(Web3Style::AuthPage::kTintFillAlpha);
        p.setPen(QPen(border, 1));
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Web3Style::AuthPage::kTintRadius, Web3Style::AuthPage::kTintRadius);
    }
};

// A fixed square with one glyph. It keeps the colour as a function, not as a value, so each paint
// asks the theme for the colour of that moment.
class GlyphBox : public QWidget
{
public:
    GlyphBox(QString glyph, int size, QRgb (*color)(), QWidget *parent)
        : QWidget(parent), m_glyph(std::move(glyph)), m_color(color)
    {
        setFixedSize(size, size);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        DappPaint::glyph(p, rect(), m_glyph, m_color());
    }

private:
    QString m_glyph;
    QRgb (*m_color)();
};

// A link-like action in the accent colour: a glyph, then the label.
AppButton *accentTextButton(const QString &glyph, const QString &labelKey, QWidget *parent)
{
    using namespace Web3Style::AuthPage;
    // The key is captured by copy, because the label function may be called after the caller's
    // string is gone.
    auto *button = new AppButton(kCancelLink, [labelKey] { return AppStrings::s(labelKey); }, parent);
    button->setIconName(glyph, kCancelGlyph);
    button->setHorizontalPadding(kCancelPadding);
    button->setMinimumExtent(QSize(0, kCancelHeight));
    button->setFixedHeight(kCancelHeight);
    // Keeps the button at its hinted width; the column it is put into would otherwise stretch it
    // across the panel.
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return button;
}

} // namespace

// Turns a time into a short phrase relative to now, both in local time. A missing or invalid time
// gives the "none" text. The steps are today, yesterday, days, weeks, month and day, then the full
// date; each test relies on the earlier ones having returned.
QString DappTimeText::friendly(const std::optional<QDateTime> &time, const QDateTime &now)
{
    if (!time || !time->isValid())
        return AppStrings::s(QStringLiteral("dapp.none"));
    const QDateTime t = time->toLocalTime();
    // Counts calendar days, not spans of 24 hours: 23:50 seen at 00:10 the next morning is 1 day,
    // hence "yesterday".
    const qint64 days = t.date().daysTo(now.toLocalTime().date());
    const QString hm = two(t.time().hour()) + QLatin1Char(':') + two(t.time().minute());
    // A time in the future gives a negative count and is shown as today too, for example when the
    // server's clock runs ahead.
    if (days <= 0)
        return AppStrings::f(QStringLiteral("dapp.today"), {{QStringLiteral("time"), hm}});
    if (days == 1)
        return AppStrings::f(QStringLiteral("dapp.yesterday"), {{QStringLiteral("time"), hm}});
    if (days < 7)
        return AppStrings::f(QStringLiteral("dapp.daysAgo"), {{QStringLiteral("n"), QString::number(days)}});
    // Whole weeks, rounded down: 7 to 13 days give 1, 20 days give 2, and 28 or 29 give 4.
    if (days < 30)
        return AppStrings::count(QStringLiteral("dapp.weeksAgo"), days / 7);
    const QString m = QString::number(t.date().month());
    const QString d = QString::number(t.date().day());
    // The year is left out by distance, not by calendar year, so a date from last December still
    // shows only month and day in January.
    if (days < 365)
        return AppStrings::f(QStringLiteral("dapp.md"), {{QStringLiteral("m"), m}, {QStringLiteral("d"), d}});
    return AppStrings::f(QStringLiteral("dapp.ymd"),
                         {{QStringLiteral("y"), QString::number(t.date().year())}, {QStringLiteral("m"), m},
                          {QStringLiteral("d"), d}});
}

// The exact local time to the minute in a fixed order, such as "2031-03-07 09:05", independent of
// the language; a missing or invalid time gives the "none" text.
QString DappTimeText::absolute(const std::optional<QDateTime> &time)
{
    if (!time || !time->isValid())
        return AppStrings::s(QStringLiteral("dapp.none"));
    const QDateTime t = time->toLocalTime();
    return QString::number(t.date().year()) + QLatin1Char('-') + two(t.date().month()) + QLatin1Char('-')
           + two(t.date().day()) + QLatin1Char(' ') + two(t.time().hour()) + QLatin1Char(':')
           + two(t.time().minute());
}

// Starts with the list the caller already has, so that cards can show before the port answers. The
// refresh button and the scroll area must exist before rebuild() and reload() run, since these use
// them without a check.
DappAuthPage::DappAuthPage(DappCenterPort &port, QList<DappAuthorization> initial, QWidget *parent)
    : QWidget(parent), m_port(port), m_list(std::move(initial))
{
    setObjectName(QStringLiteral("dappAuthPage"));
    // Without a focus policy the page could not take the keyboard focus, and keyPressEvent() would
    // miss the Escape key.
    setFocusPolicy(Qt::StrongFocus);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto *title = dappLabel(QStringLiteral("dapp.authManage"), Web3Style::AuthPage::kTitle);
    auto *bar = new DappAppBar(title, this);
    connect(bar, &DappAppBar::back, this, &DappAuthPage::close);
    m_refresh = dappIconButton(QStringLiteral("refresh"), Web3Style::AuthPage::kRefreshGlyph, bar);
    m_refresh->setObjectName(QStringLiteral("dappAuthRefresh"));
    m_refresh->setToolTip(AppStrings::s(QStringLiteral("common.refresh")));
    // The task is started and left to run; the empty callback is there because nobody needs its
    // result.
    connect(m_refresh, &QAbstractButton::clicked, this, [this] { QCoro::connect(reload(), this, [] {}); });
    bar->addTrailing(m_refresh);
    col->addWidget(bar);
    m_body = new QScrollArea(this);
    m_body->setWidgetResizable(true);
    m_body->setFrameShape(QFrame::NoFrame);
    m_body->viewport()->setAutoFillBackground(false);
    col->addWidget(m_body, 1);
    rebuild();
    QCoro::connect(reload(), this, [] {});
}

// A list with entries wins over the loading flag, so a refresh keeps the cards on screen. The
// skeleton shows only when there is nothing else to show and a load is under way.
QString DappAuthPage::bodyState() const
{
    if (m_list.isEmpty())
        return m_loading ? QStringLiteral("skeleton") : QStringLiteral("empty");
    return QStringLiteral("list");
}

void DappAuthPage::keyPressEvent(QKeyEvent *event)
{
    // Key_Back is the back button of Android devices. Returning without the base class leaves the
    // event accepted, so it does not go on to the parent widget.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Emits closed() at most once, however often the bar's back button and the keys ask for it. It
// neither hides nor deletes the page; the flag it passes on is true once a revocation has
// succeeded.
void DappAuthPage::close()
{
    if (m_closed)
        return;
    m_closed = true;
    emit closed(m_changed);
}

// Fetches the list and replaces the old one whole. The refresh button stays disabled meanwhile, so
// a second click cannot start a load that overlaps this one.
QCoro::Task<void> DappAuthPage::reload()
{
    QPointer<DappAuthPage> self(this);
    m_loading = true;
    m_refresh->setEnabled(false);
    // Needed before the wait: with an empty list it swaps the empty block for the skeleton.
    rebuild();
    QList<DappAuthorization> list = co_await m_port.listMyAuthorizations();
    // The page may have been destroyed during the wait, and the coroutine resumes all the same, so
    // this test has to come before any member is used.
    if (!self)
        co_return;
    m_list = std::move(list);
    m_loading = false;
    m_refresh->setEnabled(true);
    rebuild();
}

// Finds the DApp's home URL: the one in the authorization if it has one, else the one from the
// DApp's details. The result is empty when neither knows it. The authorization is taken by value
// because a reference could dangle across the wait. No member is used after the wait, so no guard
// is needed here; callers check the page themselves.
QCoro::Task<QString> DappAuthPage::homeOf(DappAuthorization a)
{
    QString home = a.homeUrl.value_or(QString());
    if (home.isEmpty() && !a.dappId.isEmpty()) {
        const QString id = a.dappId;
        const std::optional<DappInfo> detail = co_await m_port.getDetail(id);
        home = detail ? detail->homeUrl.value_or(QString()) : QString();
    }
    co_return home;
}

// Asks for confirmation, revokes through the port, then removes the card without loading the list
// again. It works on its own copy of the authorization, since a reload or rebuild may replace the
// list and the clicked card while it waits.
QCoro::Task<void> DappAuthPage::revoke(DappAuthorization a)
{
    QPointer<DappAuthPage> self(this);
    AppConfirmOptions options;
    options.cancelLabel = AppStrings::s(QStringLiteral("dapp.thinkAgain"));
    options.confirmLabel = AppStrings::s(QStringLiteral("dapp.confirmRevoke"));
    options.confirmKey = QStringLiteral("dappConfirmRevoke");
    options.tone = AppConfirmTone::Danger;
    const QString title = AppStrings::s(QStringLiteral("dapp.revokeAuth"));
    const QString message = AppStrings::f(QStringLiteral("dapp.revokeHint"), {{QStringLiteral("name"), a.dappName}});
    QWidget *context = this;
    QCoro::Task<std::optional<bool>> confirm = showAppConfirmDialog(context, title, message, options);
    const std::optional<bool> answer = co_await confirm;
    // The answer is empty when the dialog gave none, and false is a refusal; just an explicit true
    // goes on.
    if (!self || answer != std::optional<bool>(true))
        co_return;
    const QString id = a.id;
    const bool ok = co_await m_port.revokeAuthorization(id);
    if (!self)
        co_return;
    if (ok) {
        m_changed = true;
        // Matches by id instead of a position kept from before, because a reload may have replaced
        // the list during the waits. If the entry is already gone, nothing is removed.
        m_list.removeIf([&a](const DappAuthorization &x) { return x.id == a.id; });
        rebuild();
        AppSnackBar::show(this, AppStrings::f(QStringLiteral("dapp.revoked"), {{QStringLiteral("name"), a.dappName}}));
    } else {
        AppSnackBar::show(this, AppStrings::s(QStringLiteral("dapp.revokeFailed")));
    }
}

// Cancels the subscription at the DApp's own home URL, not the authorization: the list and the
// changed flag stay as they are. There are three waits, for the answer, the home URL and the
// cancellation, and the page is tested after each.
QCoro::Task<void> DappAuthPage::cancelExternalSubscription(DappAuthorization a)
{
    QPointer<DappAuthPage> self(this);
    const QString name = a.dappName.isEmpty() ? AppStrings::s(QStringLiteral("dapp.unknownApp")) : a.dappName;
    AppConfirmOptions options;
    options.cancelLabel = AppStrings::s(QStringLiteral("dapp.thinkAgain"));
    options.confirmLabel = AppStrings::s(QStringLiteral("dapp.confirmCancel"));
    options.confirmKey = QStringLiteral("dappConfirmCancelSub");
    options.tone = AppConfirmTone::Danger;
    const QString title = AppStrings::s(QStringLiteral("dapp.cancelSub"));
    const QString message = AppStrings::f(QStringLiteral("dapp.cancelSubHint"), {{QStringLiteral("name"), name}});
    QWidget *context = this;
    QCoro::Task<std::optional<bool>> confirm = showAppConfirmDialog(context, title, message, options);
    const std::optional<bool> answer = co_await confirm;
    if (!self || answer != std::optional<bool>(true))
        co_return;
    const QString home = co_await homeOf(a);
    if (!self)
        co_return;
    const QString openId = a.openId;
    const std::optional<DappExternalSubscription> result = co_await m_port.cancelExternalSubscription(home, openId);
    if (!self)
        co_return;
    // An empty result means the cancellation failed; the panel is left as it was and the user is
    // told.
    if (!result) {
        AppSnackBar::show(this, AppStrings::s(QStringLiteral("dapp.cancelSubFailed")));
        co_return;
    }
    // The content of the result is not used. Building the cards again repeats their lookups, and
    // these bring the subscription's new state.
    rebuild();
    AppSnackBar::show(this, AppStrings::f(QStringLiteral("dapp.cancelledSub"), {{QStringLiteral("name"), name}}));
}

// Replaces the whole body with one that fits the present state. The cards built here start new
// subscription lookups, so each call also costs requests to the port.
void DappAuthPage::rebuild()
{
    // Must come before the cards are built, as they remember this number. Lookups begun for
    // earlier cards then hold an older one and drop their results.
    ++m_generation;
    const QString state = bodyState();
    QWidget *content = nullptr;
    if (state == QLatin1String("skeleton")) {
        content = new QWidget;
        auto *col = new QVBoxLayout(content);
        col->setContentsMargins(Web3Style::AuthPage::kLoadingPadding);
        col->addWidget(new DappResultsSkeleton(content));
        col->addStretch();
    } else if (state == QLatin1String("empty")) {
        content = buildEmpty();
    } else {
        content = buildList();
    }
    // takeWidget() hands the old content over, so that it can be deleted later from the event
    // loop. setWidget() alone would delete it on the spot, perhaps while a signal of one of its
    // buttons is still being handled.
    if (QWidget *old = m_body->takeWidget())
        old->deleteLater();
    // The content was built without a parent; the scroll area becomes its owner here.
    m_body->setWidget(content);
    content->setAutoFillBackground(false); // setWidget() turned it on
}

// No authorization yet: a glyph, a title and a hint.
QWidget *DappAuthPage::buildEmpty()
{
    using namespace Web3Style::AuthPage;
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("dappAuthEmpty"));
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(kEmptyPadding);
    col->setSpacing(kEmptySpacing);
    auto *tile = new GlyphBox(QStringLiteral("verified_user"), kEmptyGlyph, &DappTheme::textMuted, content);
    col->addWidget(tile, 0, Qt::AlignHCenter);
    auto *t = dappLabel(QStringLiteral("dapp.noAuth"), kEmptyTitle, content);
    t->setAlignment(Qt::AlignHCenter);
    col->addWidget(t);
    auto *h = dappLabel(QStringLiteral("dapp.noAuthHint"), kEmptyHint, content);
    h->setAlignment(Qt::AlignHCenter);
    h->setWordWrap(true);
    col->addWidget(h);
    col->addStretch();
    return content;
}

// The summary card with the count, then a card per authorization.
QWidget *DappAuthPage::buildList()
{
    using namespace Web3Style::AuthPage;
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("dappAuthList"));
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(kListPadding);
    // The gaps are set by hand below. What the eye sees also includes the 8 pixels for the shadow
    // under each card: 8 + 4 = 12 after the summary, 8 + 2 = 10 between cards.
    col->setSpacing(0);
    auto *summary = new Card(content);
    summary->setObjectName(QStringLiteral("dappAuthSummary"));
    auto *srow = new QHBoxLayout(summary);
    // Measured from the widget's edge, not the drawn card's. Less the inset of 4 at the sides and
    // 8 at the bottom, the padding of 20, 14, 20, 22 leaves 16 at the sides and 14 above and
    // below.
    srow->setContentsMargins(kCardPadding);
    srow->setSpacing(kSummarySpacing);
    srow->addWidget(new GlyphBox(QStringLiteral("verified_user"), kSummaryGlyph, &DappTheme::heroStart, summary), 0,
                    Qt::AlignTop);
    auto *stexts = new QVBoxLayout;
    stexts->addWidget(dappPlainLabel(
        AppStrings::f(QStringLiteral("dapp.authCount"), {{QStringLiteral("n"), QString::number(m_list.size())}}),
        kSummaryTitle, summary));
    auto *hint = dappLabel(QStringLiteral("dapp.authHint"), kSummaryHint, summary);
    hint->setWordWrap(true);
    stexts->addWidget(hint);
    srow->addLayout(stexts, 1);
    col->addWidget(summary);
    col->addSpacing(kSummaryGap);
    for (const DappAuthorization &a : std::as_const(m_list)) {
        col->addWidget(buildCard(a));
        col->addSpacing(kCardGap);
    }
    // Takes the spare height, so a short list stays at the top with its cards at their natural
    // size.
    col->addStretch();
    DappFadeIn::apply(content);
    return content;
}

// Builds one authorization's card and returns it at once, with an empty slot at the end that a
// coroutine fills when the subscription is known. The card has no parent yet; the list's layout
// gives it one.
QWidget *DappAuthPage::buildCard(const DappAuthorization &a)
{
    using namespace Web3Style::AuthPage;
    auto *card = new Card;
    card->setObjectName(QStringLiteral("dappAuthCard"));
    auto *col = new QVBoxLayout(card);
    col->setContentsMargins(kCardPadding);
    col->setSpacing(kCardSpacing);
    auto *head = new QHBoxLayout;
    head->setSpacing(kHeadSpacing);
    head->addWidget(dappIcon(a.dappIcon, kIcon, true, card), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(kTextsSpacing);
    auto *nameRow = new QHBoxLayout;
    nameRow->setSpacing(kNameRowSpacing);
    auto *name = dappPlainLabel(a.dappName.isEmpty() ? AppStrings::s(QStringLiteral("dapp.unknownApp")) : a.dappName,
                                kName, card);
    nameRow->addWidget(name);
    nameRow->addWidget(new DappPill(AppStrings::s(QStringLiteral("dapp.active")), &DappTheme::successSoft,
                                    &DappTheme::success, card));
    nameRow->addStretch();
    texts->addLayout(nameRow);
    auto *when = dappPlainLabel(AppStrings::f(QStringLiteral("dapp.authAt"),
                                              {{QStringLiteral("created"), DappTimeText::friendly(a.createdAt)},
                                               {QStringLiteral("used"), DappTimeText::friendly(a.lastUsedAt)}}),
                                kTimes, card);
    when->setObjectName(QStringLiteral("dappAuthTimes"));
    texts->addWidget(when);
    head->addLayout(texts, 1);
    col->addLayout(head);

    auto *scopes = new DappFlow(kScopeSpacing, card);
    if (a.scopes.isEmpty()) {
        scopes->add(new DappPill(AppStrings::s(QStringLiteral("dapp.noScopes")), &DappTheme::brandSoft,
                                 &DappTheme::textPrimary));
    } else {
        for (const QString &s : a.scopes)
            scopes->add(new DappPill(DappScopes::title(s), &DappTheme::brandSoft, &DappTheme::textPrimary));
    }
    col->addWidget(scopes);

    auto *detailRow = new QHBoxLayout;
    detailRow->setSpacing(kDetailSpacing);
    // One description per scope in the order of the pills, joined to a single text below.
    QStringList descriptions;
    for (const QString &s : a.scopes)
        descriptions.append(DappScopes::description(s));
    auto *detail =
        dappPlainLabel(a.scopes.isEmpty() ? AppStrings::s(QStringLiteral("dapp.noScopeDetail"))
                                          : descriptions.join(AppStrings::s(QStringLiteral("common.clauseSeparator"))),
                       kDetail, card);
    detail->setWordWrap(true);
    // Room for two lines and 2 pixels: with a line spacing of 16 that is 34. Longer text is
    // clipped, so a DApp with many scopes does not make its card grow.
    detail->setMaximumHeight(QFontMetrics(kDetail.font()).lineSpacing() * kDetailLines + kDetailSlack);
    detailRow->addWidget(detail, 1);
    auto *revokeButton = dappPrimaryButton(QStringLiteral("dapp.revoke"), kRevokeHeight, card);
    revokeButton->setObjectName(QStringLiteral("dappRevoke"));
    // Fixed at its hinted width, so the description, which has the stretch, gets the rest of the
    // row.
    revokeButton->setFixedWidth(revokeButton->sizeHint().width());
    // The authorization is captured by copy: the reference points into the list, which a reload
    // replaces while the button may still exist.
    connect(revokeButton, &QAbstractButton::clicked, this, [this, a] { QCoro::connect(revoke(a), this, [] {}); });
    detailRow->addWidget(revokeButton, 0, Qt::AlignVCenter);
    col->addLayout(detailRow);

    // The DApp's own subscription, looked up each time the card is built.
    auto *subscriptionSlot = new QVBoxLayout;
    subscriptionSlot->setContentsMargins(0, 0, 0, 0);
    col->addLayout(subscriptionSlot);
    QPointer<QWidget> cardGuard(card);
    QPointer<DappAuthPage> self(this);
    // The page's counter as it stands for this card; the lookup compares it with the current one
    // after its waits.
    const int generation = m_generation;
    // Captures nothing on purpose. Captures live in the lambda object, which is gone when
    // buildCard() returns, while the coroutine may still be waiting; parameters are copied into
    // the coroutine's frame and last as long as it does.
    auto lookup = [](QPointer<DappAuthPage> self, QPointer<QWidget> card, QVBoxLayout *slot, DappAuthorization a,
                     int generation) -> QCoro::Task<void> {
        if (!self)
            co_return;
        const QString home = co_await self->homeOf(a);
        // Without a home URL there is nowhere to ask, and the card stays without a panel.
        if (!self || home.isEmpty())
            co_return;
        const std::optional<DappExternalSubscription> s = co_await self->m_port.fetchExternalSubscription(home);
        // The slot is a bare pointer owned by the card's layout, so the card must be alive before
        // it is used. The generation is tested as well because a replaced card lives on until its
        // deferred deletion runs. No result means no panel.
        if (!self || !card || !s || generation != self->m_generation)
            co_return;
        auto *panel = new Tint(card);
        panel->setObjectName(QStringLiteral("dappSubscriptionPanel"));
        auto *pcol = new QVBoxLayout(panel);
        pcol->setContentsMargins(kTintPadding);
        pcol->setSpacing(kTintSpacing);
        auto *top = new QHBoxLayout;
        top->setSpacing(kTintTopSpacing);
        top->addWidget(new GlyphBox(QStringLiteral("workspace_premium"), kTintGlyph, &DappTheme::textPrimary, panel));
        top->addWidget(dappLabel(QStringLiteral("dapp.subscription"), kTintTitle, panel));
        top->addWidget(s->active ? new DappPill(AppStrings::s(QStringLiteral("dapp.active")), &DappTheme::successSoft,
                                                &DappTheme::success, panel)
                                 : new DappPill(AppStrings::s(QStringLiteral("dapp.inactive")), &DappTheme::mutedSoft,
                                                &DappTheme::textMuted, panel));
        top->addStretch();
        pcol->addLayout(top);
        // Empty when the period is unknown; the count passed below is then 0, while the text
        // inserted for the days stays blank.
        const QString days = s->periodDays ? QString::number(*s->periodDays) : QString();
        pcol->addWidget(dappPlainLabel(
            AppStrings::count(QStringLiteral("dapp.perDays"), s->periodDays.value_or(0),
                              {{QStringLiteral("price"), s->price},
                               {QStringLiteral("currency"), s->currency},
                               {QStringLiteral("days"), days}})
                + QStringLiteral(" · ") + DappTimeText::absolute(s->expiresAt),
            kTintLine, panel));
        if (s->cancelAt) {
            auto *cancelled = dappPlainLabel(
                AppStrings::f(QStringLiteral("dapp.cancelledAt"),
                              {{QStringLiteral("time"), DappTimeText::absolute(s->cancelAt)}}),
                kTintCancelled, panel);
            cancelled->setObjectName(QStringLiteral("dappCancelledAt"));
            pcol->addWidget(cancelled);
        }
        // Offered just for a subscription that runs and has not been cancelled. One that is
        // cancelled but still active shows the line with the date instead.
        if (s->active && !s->cancelAt) {
            auto *cancel = accentTextButton(QStringLiteral("cancel"), QStringLiteral("dapp.cancelSubBtn"), panel);
            cancel->setObjectName(QStringLiteral("dappCancelSub"));
            QPointer<DappAuthPage> page = self;
            // The page is the connection's context, so the connection ends with it. The handler
            // keeps its own copy of the authorization, since the lookup's frame is gone by the
            // time of a click.
            QObject::connect(cancel, &QAbstractButton::clicked, page, [page, a] {
                if (page)
                    QCoro::connect(page->cancelExternalSubscription(a), page.data(), [] {});
            });
            pcol->addWidget(cancel);
        }
        slot->addWidget(panel);
    };
    // The card as context ties only the callback to the card's life. It does not stop the
    // coroutine, which is why the lookup makes its own checks.
    QCoro::connect(lookup(self, cardGuard, subscriptionSlot, a, generation), card, [] {});
    return card;
}
