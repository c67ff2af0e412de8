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

QColor c(QRgb rgba)
{
    return QColor::fromRgba(rgba);
}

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
        ThemeLook::follow(this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(4, 0, -4, -8);
        DappPaint::softShadow(p, r, 14);
        p.setPen(QPen(c(DappTheme::divider()), 1));
        p.setBrush(c(DappTheme::panel()));
        p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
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
        QColor border = c(DappTheme::kAccent);
        border.setAlphaF(0.25);
        QColor fill = c(DappTheme::kAccent);
        fill.setAlphaF(0.06);
        p.setPen(QPen(border, 1));
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    }
};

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

// A link-like action in the accent colour: a 16 px glyph, then the label (12.5 / 600), 28 high.
AppButton *accentTextButton(const QString &glyph, const QString &labelKey, QWidget *parent)
{
    AppButton::Style style;
    style.foreground = &DappTheme::accentInk;
    style.radius = 6;
    style.textSize = 12.5;
    style.weight = 600;
    style.iconGap = 4;
    auto *button = new AppButton(style, [labelKey] { return AppStrings::s(labelKey); }, parent);
    button->setIconName(glyph, 16);
    button->setHorizontalPadding(4);
    button->setMinimumExtent(QSize(0, 28));
    button->setFixedHeight(28);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return button;
}

} // namespace

QString DappTimeText::friendly(const std::optional<QDateTime> &time, const QDateTime &now)
{
    if (!time || !time->isValid())
        return AppStrings::s(QStringLiteral("dapp.none"));
    const QDateTime t = time->toLocalTime();
    const qint64 days = t.date().daysTo(now.toLocalTime().date());
    const QString hm = two(t.time().hour()) + QLatin1Char(':') + two(t.time().minute());
    if (days <= 0)
        return AppStrings::f(QStringLiteral("dapp.today"), {{QStringLiteral("time"), hm}});
    if (days == 1)
        return AppStrings::f(QStringLiteral("dapp.yesterday"), {{QStringLiteral("time"), hm}});
    if (days < 7)
        return AppStrings::f(QStringLiteral("dapp.daysAgo"), {{QStringLiteral("n"), QString::number(days)}});
    if (days < 30)
        return AppStrings::f(QStringLiteral("dapp.weeksAgo"), {{QStringLiteral("n"), QString::number(days / 7)}});
    const QString m = QString::number(t.date().month());
    const QString d = QString::number(t.date().day());
    if (days < 365)
        return AppStrings::f(QStringLiteral("dapp.md"), {{QStringLiteral("m"), m}, {QStringLiteral("d"), d}});
    return AppStrings::f(QStringLiteral("dapp.ymd"),
                         {{QStringLiteral("y"), QString::number(t.date().year())}, {QStringLiteral("m"), m},
                          {QStringLiteral("d"), d}});
}

QString DappTimeText::absolute(const std::optional<QDateTime> &time)
{
    if (!time || !time->isValid())
        return AppStrings::s(QStringLiteral("dapp.none"));
    const QDateTime t = time->toLocalTime();
    return QString::number(t.date().year()) + QLatin1Char('-') + two(t.date().month()) + QLatin1Char('-')
           + two(t.date().day()) + QLatin1Char(' ') + two(t.time().hour()) + QLatin1Char(':')
           + two(t.time().minute());
}

DappAuthPage::DappAuthPage(DappCenterPort &port, QList<DappAuthorization> initial, QWidget *parent)
    : QWidget(parent), m_port(port), m_list(std::move(initial))
{
    setObjectName(QStringLiteral("dappAuthPage"));
    setFocusPolicy(Qt::StrongFocus);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto *title = dappLabel(QStringLiteral("dapp.authManage"), 16, 600, &DappTheme::textPrimary);
    auto *bar = new DappAppBar(title, this);
    connect(bar, &DappAppBar::back, this, &DappAuthPage::close);
    m_refresh = dappIconButton(QStringLiteral("refresh"), 20, bar);
    m_refresh->setObjectName(QStringLiteral("dappAuthRefresh"));
    m_refresh->setToolTip(AppStrings::s(QStringLiteral("common.refresh")));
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

QString DappAuthPage::bodyState() const
{
    if (m_list.isEmpty())
        return m_loading ? QStringLiteral("skeleton") : QStringLiteral("empty");
    return QStringLiteral("list");
}

void DappAuthPage::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void DappAuthPage::close()
{
    if (m_closed)
        return;
    m_closed = true;
    emit closed(m_changed);
}

QCoro::Task<void> DappAuthPage::reload()
{
    QPointer<DappAuthPage> self(this);
    m_loading = true;
    m_refresh->setEnabled(false);
    rebuild();
    QList<DappAuthorization> list = co_await m_port.listMyAuthorizations();
    if (!self)
        co_return;
    m_list = std::move(list);
    m_loading = false;
    m_refresh->setEnabled(true);
    rebuild();
}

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
    if (!self || answer != std::optional<bool>(true))
        co_return;
    const QString id = a.id;
    const bool ok = co_await m_port.revokeAuthorization(id);
    if (!self)
        co_return;
    if (ok) {
        m_changed = true;
        m_list.removeIf([&a](const DappAuthorization &x) { return x.id == a.id; });
        rebuild();
        AppSnackBar::show(this, AppStrings::f(QStringLiteral("dapp.revoked"), {{QStringLiteral("name"), a.dappName}}));
    } else {
        AppSnackBar::show(this, AppStrings::s(QStringLiteral("dapp.revokeFailed")));
    }
}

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
    if (!result) {
        AppSnackBar::show(this, AppStrings::s(QStringLiteral("dapp.cancelSubFailed")));
        co_return;
    }
    rebuild();
    AppSnackBar::show(this, AppStrings::f(QStringLiteral("dapp.cancelledSub"), {{QStringLiteral("name"), name}}));
}

void DappAuthPage::rebuild()
{
    ++m_generation;
    const QString state = bodyState();
    QWidget *content = nullptr;
    if (state == QLatin1String("skeleton")) {
        content = new QWidget;
        auto *col = new QVBoxLayout(content);
        col->setContentsMargins(12, 16, 12, 0);
        col->addWidget(new DappResultsSkeleton(content));
        col->addStretch();
    } else if (state == QLatin1String("empty")) {
        content = new QWidget;
        content->setObjectName(QStringLiteral("dappAuthEmpty"));
        auto *col = new QVBoxLayout(content);
        col->setContentsMargins(32, 60, 32, 24);
        col->setSpacing(10);
        auto *tile = new GlyphBox(QStringLiteral("verified_user"), 76, &DappTheme::textMuted, content);
        col->addWidget(tile, 0, Qt::AlignHCenter);
        auto *t = dappLabel(QStringLiteral("dapp.noAuth"), 16, 600, &DappTheme::textPrimary, content);
        t->setAlignment(Qt::AlignHCenter);
        col->addWidget(t);
        TextLook hintLook;
        hintLook.size = 13;
        hintLook.lineHeight = 1.45;
        hintLook.color = &DappTheme::textMuted;
        auto *h = AppLabel::key(QStringLiteral("dapp.noAuthHint"), hintLook, content);
        h->setAlignment(Qt::AlignHCenter);
        h->setWordWrap(true);
        col->addWidget(h);
        col->addStretch();
    } else {
        content = new QWidget;
        content->setObjectName(QStringLiteral("dappAuthList"));
        auto *col = new QVBoxLayout(content);
        col->setContentsMargins(16, 12, 16, 24);
        col->setSpacing(0);
        // Summary.
        auto *summary = new Card(content);
        summary->setObjectName(QStringLiteral("dappAuthSummary"));
        auto *srow = new QHBoxLayout(summary);
        srow->setContentsMargins(20, 14, 20, 22);
        srow->setSpacing(12);
        srow->addWidget(new GlyphBox(QStringLiteral("verified_user"), 42, &DappTheme::heroStart, summary), 0,
                        Qt::AlignTop);
        auto *stexts = new QVBoxLayout;
        stexts->addWidget(dappPlainLabel(
            AppStrings::f(QStringLiteral("dapp.authCount"), {{QStringLiteral("n"), QString::number(m_list.size())}}),
            15, 600, &DappTheme::textPrimary, summary));
        auto *hint = dappLabel(QStringLiteral("dapp.authHint"), 12, 400, &DappTheme::textMuted, summary);
        hint->setWordWrap(true);
        stexts->addWidget(hint);
        srow->addLayout(stexts, 1);
        col->addWidget(summary);
        col->addSpacing(4);
        for (const DappAuthorization &a : std::as_const(m_list)) {
            col->addWidget(buildCard(a));
            col->addSpacing(2);
        }
        col->addStretch();
        DappFadeIn::apply(content);
    }
    if (QWidget *old = m_body->takeWidget())
        old->deleteLater();
    m_body->setWidget(content);
    content->setAutoFillBackground(false); // setWidget() turned it on
}

QWidget *DappAuthPage::buildCard(const DappAuthorization &a)
{
    auto *card = new Card;
    card->setObjectName(QStringLiteral("dappAuthCard"));
    auto *col = new QVBoxLayout(card);
    col->setContentsMargins(20, 14, 20, 22);
    col->setSpacing(10);
    auto *head = new QHBoxLayout;
    head->setSpacing(12);
    head->addWidget(dappIcon(a.dappIcon, 50, true, card), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto *nameRow = new QHBoxLayout;
    nameRow->setSpacing(8);
    auto *name = dappPlainLabel(a.dappName.isEmpty() ? AppStrings::s(QStringLiteral("dapp.unknownApp")) : a.dappName,
                                15, 600, &DappTheme::textPrimary, card);
    nameRow->addWidget(name);
    nameRow->addWidget(new DappPill(AppStrings::s(QStringLiteral("dapp.active")), &DappTheme::successSoft,
                                    &DappTheme::success, card));
    nameRow->addStretch();
    texts->addLayout(nameRow);
    auto *when = dappPlainLabel(AppStrings::f(QStringLiteral("dapp.authAt"),
                                              {{QStringLiteral("created"), DappTimeText::friendly(a.createdAt)},
                                               {QStringLiteral("used"), DappTimeText::friendly(a.lastUsedAt)}}),
                                12, 400, &DappTheme::textMuted, card);
    when->setObjectName(QStringLiteral("dappAuthTimes"));
    texts->addWidget(when);
    head->addLayout(texts, 1);
    col->addLayout(head);

    auto *scopes = new DappFlow(6, card);
    if (a.scopes.isEmpty()) {
        scopes->add(new DappPill(AppStrings::s(QStringLiteral("dapp.noScopes")), &DappTheme::brandSoft,
                                 &DappTheme::textPrimary));
    } else {
        for (const QString &s : a.scopes)
            scopes->add(new DappPill(DappScopes::title(s), &DappTheme::brandSoft, &DappTheme::textPrimary));
    }
    col->addWidget(scopes);

    auto *detailRow = new QHBoxLayout;
    detailRow->setSpacing(12);
    QStringList descriptions;
    for (const QString &s : a.scopes)
        descriptions.append(DappScopes::description(s));
    auto *detail =
        dappPlainLabel(a.scopes.isEmpty() ? AppStrings::s(QStringLiteral("dapp.noScopeDetail"))
                                          : descriptions.join(AppStrings::s(QStringLiteral("common.clauseSeparator"))),
                       12, 400, &DappTheme::textSecondary, card);
    detail->setWordWrap(true);
    detail->setMaximumHeight(QFontMetrics(ThemeLook::font(12)).lineSpacing() * 2 + 2);
    detailRow->addWidget(detail, 1);
    auto *revokeButton = dappPrimaryButton(QStringLiteral("dapp.revoke"), 32, card);
    revokeButton->setObjectName(QStringLiteral("dappRevoke"));
    revokeButton->setFixedWidth(revokeButton->sizeHint().width());
    connect(revokeButton, &QAbstractButton::clicked, this, [this, a] { QCoro::connect(revoke(a), this, [] {}); });
    detailRow->addWidget(revokeButton, 0, Qt::AlignVCenter);
    col->addLayout(detailRow);

    // The DApp's own subscription, looked up each time the card is built.
    auto *subscriptionSlot = new QVBoxLayout;
    subscriptionSlot->setContentsMargins(0, 0, 0, 0);
    col->addLayout(subscriptionSlot);
    QPointer<QWidget> cardGuard(card);
    QPointer<DappAuthPage> self(this);
    const int generation = m_generation;
    auto lookup = [](QPointer<DappAuthPage> self, QPointer<QWidget> card, QVBoxLayout *slot, DappAuthorization a,
                     int generation) -> QCoro::Task<void> {
        if (!self)
            co_return;
        const QString home = co_await self->homeOf(a);
        if (!self || home.isEmpty())
            co_return;
        const std::optional<DappExternalSubscription> s = co_await self->m_port.fetchExternalSubscription(home);
        if (!self || !card || !s || generation != self->m_generation)
            co_return;
        auto *panel = new Tint(card);
        panel->setObjectName(QStringLiteral("dappSubscriptionPanel"));
        auto *pcol = new QVBoxLayout(panel);
        pcol->setContentsMargins(12, 10, 12, 10);
        pcol->setSpacing(6);
        auto *top = new QHBoxLayout;
        top->setSpacing(8);
        top->addWidget(new GlyphBox(QStringLiteral("workspace_premium"), 19, &DappTheme::textPrimary, panel));
        top->addWidget(dappLabel(QStringLiteral("dapp.subscription"), 13, 600, &DappTheme::textPrimary, panel));
        top->addWidget(s->active ? new DappPill(AppStrings::s(QStringLiteral("dapp.active")), &DappTheme::successSoft,
                                                &DappTheme::success, panel)
                                 : new DappPill(AppStrings::s(QStringLiteral("dapp.inactive")), &DappTheme::mutedSoft,
                                                &DappTheme::textMuted, panel));
        top->addStretch();
        pcol->addLayout(top);
        const QString days = s->periodDays ? QString::number(*s->periodDays) : QString();
        pcol->addWidget(dappPlainLabel(
            AppStrings::f(QStringLiteral("dapp.perDays"), {{QStringLiteral("price"), s->price},
                                                            {QStringLiteral("currency"), s->currency},
                                                            {QStringLiteral("days"), days}})
                + QStringLiteral(" · ") + DappTimeText::absolute(s->expiresAt),
            12, 400, &DappTheme::textSecondary, panel));
        if (s->cancelAt) {
            auto *cancelled = dappPlainLabel(
                AppStrings::f(QStringLiteral("dapp.cancelledAt"),
                              {{QStringLiteral("time"), DappTimeText::absolute(s->cancelAt)}}),
                12, 400, &DappTheme::textMuted, panel);
            cancelled->setObjectName(QStringLiteral("dappCancelledAt"));
            pcol->addWidget(cancelled);
        }
        if (s->active && !s->cancelAt) {
            auto *cancel = accentTextButton(QStringLiteral("cancel"), QStringLiteral("dapp.cancelSubBtn"), panel);
            cancel->setObjectName(QStringLiteral("dappCancelSub"));
            QPointer<DappAuthPage> page = self;
            QObject::connect(cancel, &QAbstractButton::clicked, page, [page, a] {
                if (page)
                    QCoro::connect(page->cancelExternalSubscription(a), page.data(), [] {});
            });
            pcol->addWidget(cancel);
        }
        slot->addWidget(panel);
    };
    QCoro::connect(lookup(self, cardGuard, subscriptionSlot, a, generation), card, [] {});
    return card;
}
