// The login page's widgets: both layouts, the main column, the e-mail form,
// the provider status and the invite section, and sync(), which brings them in
// line with the page's state.
#include "app/core/l10n/app_strings.h"
#include "app/ui/app_icons.h"
#include "app/ui/app_label.h"
#include "app/ui/theme_fill.h"
#include "app/ui/window_chrome.h"
#include "app/shell/login/login_mode_link.h"
#include "app/shell/login/login_page.h"
#include "app/shell/login/login_page_widgets.h"
#include "app/shell/login/product_switcher.h"
#include "app/shell/login/qr_login_card.h"
#include "app/shell/session/session_port.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QGraphicsOpacityEffect>
#include <QStackedLayout>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace {

constexpr uint kIconConfigFailed = 0xF02BD;
constexpr uint kIconEmail = 0xF89B;
constexpr uint kIconCode = 0xF2AA;
constexpr uint kIconInfo = 0xF888;
constexpr uint kIconInvite = 0xEF75;
constexpr uint kIconChevronOpen = 0xF82E;
constexpr uint kIconChevronClosed = 0xF82B;
constexpr uint kIconChecking = 0xE325;
constexpr uint kIconReady = 0xE15A;
constexpr uint kIconError = 0xE238;

using LoginLook::text;

QScrollArea *scroller(QWidget *content)
{
    auto *area = new QScrollArea;
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->viewport()->setAutoFillBackground(false);
    area->setAutoFillBackground(false);
    area->setWidget(content);
    // (setWidget turns the content's background on.)
    content->setAutoFillBackground(false);
    return area;
}

// A text button of the page (the probe's retry).
class TextButton : public LoginPressable
{
public:
    TextButton(QString key, QWidget *parent = nullptr)
        : LoginPressable(parent)
        , m_key(std::move(key))
    {
        setCursor(Qt::PointingHandCursor);
        ThemeLook::follow(this, [this] {
            updateGeometry();
            update();
        });
    }
    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(ThemeLook::font(14, 600));
        return {int(std::ceil(metrics.horizontalAdvance(AppStrings::s(m_key)))) + 24, 36};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (hovered()) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor::fromRgba(LoginTone::hoverFill()));
            p.drawRoundedRect(QRectF(rect()), 8, 8);
        }
        p.setFont(ThemeLook::font(14, 600));
        p.setPen(QColor::fromRgba(LoginTone::accent()));
        p.drawText(QRectF(rect()), Qt::AlignCenter, AppStrings::s(m_key));
    }

private:
    QString m_key;
};

// The invite section's toggle row: icon, label, chevron.
class InviteToggle : public LoginPressable
{
public:
    std::function<QString()> label;
    bool open = false;

    explicit InviteToggle(QWidget *parent = nullptr)
        : LoginPressable(parent)
    {
        setObjectName(QStringLiteral("login-invite-toggle"));
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        ThemeLook::follow(this, [this] {
            updateGeometry();
            update();
        });
    }
    QSize sizeHint() const override
    {
        return {200, int(std::ceil(QFontMetricsF(ThemeLook::font(13, 500)).height())) + 12};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor colour = QColor::fromRgba(hovered() ? LoginTone::textStrong() : LoginTone::textMuted());
        const qreal mid = height() / 2.0;
        AppIcons::paint(p, QRectF(0, mid - 7.5, 15, 15), kIconInvite, colour);
        const QFont font = ThemeLook::font(13, 500);
        const QString shown = label ? label() : QString();
        const qreal textWidth = QFontMetricsF(font).horizontalAdvance(shown);
        p.setFont(font);
        p.setPen(colour);
        p.drawText(QRectF(21, 0, textWidth + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, shown);
        AppIcons::paint(p, QRectF(21 + textWidth + 6, mid - 9, 18, 18), open ? kIconChevronOpen : kIconChevronClosed,
                        colour);
    }
};

// The invite status line: an icon at 14 and the text at 12 in one colour.
class InviteStatusLine : public QWidget
{
public:
    uint icon = 0;
    QString text;
    QRgb (*colour)() = &LoginTone::textMuted;

    InviteStatusLine()
    {
        setObjectName(QStringLiteral("login-invite-status"));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override { return {200, std::max(16, int(QFontMetricsF(ThemeLook::font(12)).height()) + 2)}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor c = QColor::fromRgba(colour());
        AppIcons::paint(p, QRectF(0, (height() - 14) / 2.0, 14, 14), icon, c);
        p.setFont(ThemeLook::font(12));
        p.setPen(c);
        p.drawText(QRectF(20, 0, width() - 20, height()), Qt::AlignVCenter | Qt::AlignLeft, text);
    }
};

AppLabel *fieldLabel(const QString &key)
{
    return AppLabel::key(key, text(13, 600, &LoginTone::textStrong));
}

} // namespace

void LoginPage::build()
{
    m_content = new QStackedLayout(this);
    m_content->setContentsMargins(0, 0, 0, 0);

    // The main column: QR card, provider status or form; then the mode link.
    m_main = new QWidget;
    m_main->setObjectName(QStringLiteral("login-main-column"));
    auto *main = new QVBoxLayout(m_main);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);
    m_qrCard = new QrLoginCard(m_session, [this] {
        if (m_session)
            m_session->startQrLogin();
    });
    main->addWidget(m_qrCard);
    m_configStatus = buildConfigStatus();
    main->addWidget(m_configStatus, 0, Qt::AlignHCenter);
    m_form = buildForm();
    main->addWidget(m_form);
    main->addSpacing(20);
    m_modeLink = new LoginModeLink(m_qrMode, [this](bool qr) { setQrMode(qr); });
    main->addWidget(m_modeLink, 0, Qt::AlignHCenter);

    // Wide: identity pane | divider | the right pane with the main column.
    m_wideView = new QWidget;
    auto *wide = new QHBoxLayout(m_wideView);
    wide->setContentsMargins(0, 0, 0, 0);
    wide->setSpacing(0);
    wide->addWidget(buildIdentityPane(), 5);
    QWidget *divider = new ThemeFill(&LoginTone::border);
    divider->setFixedWidth(1);
    wide->addWidget(divider);
    QWidget *right = new ThemeFill(&LoginTone::surface);
    auto *rightBox = new QVBoxLayout(right);
    rightBox->setContentsMargins(0, 0, 0, 0);
    auto *rightContent = new QWidget;
    m_wideHost = new QVBoxLayout(rightContent);
    m_wideHost->setContentsMargins(40, 40, 40, 40);
    rightBox->addWidget(scroller(rightContent));
    wide->addWidget(right, 6);

    // Narrow: one centred column under the mark, name and tag line.
    auto *narrowContent = new QWidget;
    auto *narrowColumn = new QVBoxLayout(narrowContent);
    narrowColumn->setContentsMargins(28, 40, 28, 40);
    narrowColumn->setSpacing(0);
    narrowColumn->addStretch(1);
    narrowColumn->addWidget(buildNarrowHeader(), 0, Qt::AlignHCenter);
    m_narrowHost = new QVBoxLayout;
    m_narrowHost->setContentsMargins(0, 0, 0, 0);
    narrowColumn->addLayout(m_narrowHost);
    narrowColumn->addStretch(1);
    m_narrowView = scroller(narrowContent);

    m_content->addWidget(m_wideView);
    m_content->addWidget(m_narrowView);
    m_dragArea = WindowChrome::dragArea();
    m_dragArea->setParent(this);
    m_dragArea->setGeometry(0, 0, width(), 56);
    placeMainColumn();
}

void LoginPage::fitMainColumn()
{
    // Wrapped texts need their height at the column's width; a scroll area
    // would otherwise squeeze them together.
    // A layout without height-for-width answers -1: its own minimum then.
    QLayout *layout = m_main->layout();
    layout->activate();
    const int forWidth = layout->hasHeightForWidth() ? layout->heightForWidth(m_main->width()) : -1;
    m_main->setMinimumHeight(std::max(forWidth, layout->minimumSize().height()));
}

void LoginPage::placeMainColumn()
{
    const bool wide = width() >= kWideLayoutMinWidth;
    // The column takes up to 420 of the width its pane leaves.
    const int available = wide ? int(width() * 6.0 / 11.0) - 80 : width() - 56;
    m_main->setFixedWidth(std::clamp(available, 240, 420));
    fitMainColumn();
    if (m_main->parentWidget() && wide == m_wide)
        return;
    m_wide = wide;
    QVBoxLayout *host = wide ? m_wideHost : m_narrowHost;
    while (QLayoutItem *item = host->takeAt(0))
        delete item;
    if (wide)
        host->addStretch(1);
    host->addWidget(m_main, 0, Qt::AlignHCenter);
    if (wide)
        host->addStretch(1);
    m_content->setCurrentWidget(wide ? m_wideView : m_narrowView);
    if (m_dragArea)
        m_dragArea->raise();
}

QWidget *LoginPage::buildIdentityPane()
{
    auto *pane = new QWidget;
    pane->setObjectName(QStringLiteral("login-identity-pane"));
    auto *outer = new QVBoxLayout(pane);
    outer->setContentsMargins(64, 72, 48, 40);
    auto *column = new QWidget;
    column->setMaximumWidth(420);
    auto *box = new QVBoxLayout(column);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    box->addStretch(1);
    box->addWidget(new AppMark(56));
    box->addSpacing(28);
    box->addWidget(AppLabel::plain(QStringLiteral("Qv.Vuru"), text(40, 600, &LoginTone::textStrong, 0, -0.8)));
    box->addSpacing(14);
    auto *pitch = AppLabel::key(QStringLiteral("login.identityQvlife"), text(15, 400, &LoginTone::textMuted, 1.5));
    pitch->setWordWrap(true);
    box->addWidget(pitch);
    box->addStretch(1);
    box->addWidget(AppLabel::key(QStringLiteral("settings.copyright"),
                                 TextLook{12, 400, &LoginTone::textMuted}));
    outer->addWidget(column, 1);
    return pane;
}

QWidget *LoginPage::buildNarrowHeader()
{
    auto *header = new QWidget;
    auto *box = new QVBoxLayout(header);
    box->setContentsMargins(0, 0, 0, 28);
    box->setSpacing(0);
    box->addWidget(new AppMark(48), 0, Qt::AlignHCenter);
    box->addSpacing(16);
    box->addWidget(AppLabel::plain(QStringLiteral("Qv.Vuru"), text(26, 700, &LoginTone::textStrong, 0, -0.4)), 0,
                   Qt::AlignHCenter);
    box->addSpacing(6);
    box->addWidget(AppLabel::key(QStringLiteral("login.tagline"), text(13, 400, &LoginTone::textMuted, 1.4)), 0,
                   Qt::AlignHCenter);
    return header;
}

QWidget *LoginPage::buildConfigStatus()
{
    auto *status = new QWidget;
    status->setObjectName(QStringLiteral("login-config-status"));
    status->setMaximumWidth(400);
    auto *box = new QVBoxLayout(status);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    m_configRing = new AppSpinner(22, 2.2, &LoginTone::textMuted);
    box->addWidget(m_configRing, 0, Qt::AlignHCenter);
    m_configIcon = new AppIconView(kIconConfigFailed, 36, &LoginTone::textMuted);
    box->addWidget(m_configIcon, 0, Qt::AlignHCenter);
    box->addSpacing(16);
    m_configText = new AppLabel(text(14, 400, &LoginTone::textStrong, 1.5), [this] {
        return AppStrings::s(m_configFailed ? QStringLiteral("login.configFailed") : QStringLiteral("login.configLoading"));
    });
    m_configText->setAlignment(Qt::AlignCenter);
    box->addWidget(m_configText, 0, Qt::AlignHCenter);
    auto *retry = new TextButton(QStringLiteral("login.configRetry"));
    retry->setObjectName(QStringLiteral("login-config-retry"));
    connect(retry, &LoginPressable::clicked, this, &LoginPage::probeLoginEntries);
    m_configRetry = new QWidget;
    auto *retryBox = new QVBoxLayout(m_configRetry);
    retryBox->setContentsMargins(0, 12, 0, 0);
    retryBox->addWidget(retry, 0, Qt::AlignHCenter);
    box->addWidget(m_configRetry, 0, Qt::AlignHCenter);
    return status;
}

QWidget *LoginPage::buildForm()
{
    auto *form = new QWidget;
    form->setObjectName(QStringLiteral("login-form"));
    form->setMaximumWidth(400);
    form->setMinimumWidth(320);
    auto *box = new QVBoxLayout(form);
    box->setContentsMargins(8, 8, 8, 0);
    box->setSpacing(0);
    box->addWidget(AppLabel::key(QStringLiteral("login.welcome"), text(12, 500, &LoginTone::textMuted, 0, 0.2)));
    box->addSpacing(6);
    m_providerTitle = new AppLabel(text(20, 600, &LoginTone::textStrong, 1.3, -0.2), [this] {
        return AppStrings::s(m_provider == kProviderQuorvex ? QStringLiteral("login.subtitleQuorvex")
                                                           : QStringLiteral("login.subtitleHalvento"));
    });
    m_providerTitle->setObjectName(QStringLiteral("login-provider-title"));
    box->addWidget(m_providerTitle);
    m_shownProvider = m_provider;
    m_titleFade = new QVariantAnimation(m_providerTitle);
    m_titleFade->setDuration(280);
    m_titleFade->setStartValue(0.0);
    m_titleFade->setEndValue(1.0);
    connect(m_titleFade, &QVariantAnimation::valueChanged, m_providerTitle, [this](const QVariant &v) {
        if (auto *effect = qobject_cast<QGraphicsOpacityEffect *>(m_providerTitle->graphicsEffect()))
            effect->setOpacity(v.toReal());
    });
    connect(m_titleFade, &QVariantAnimation::finished, m_providerTitle,
            [this] { m_providerTitle->setGraphicsEffect(nullptr); });

    m_switcherBox = new QWidget;
    auto *switcherBox = new QVBoxLayout(m_switcherBox);
    switcherBox->setContentsMargins(0, 16, 0, 0);
    m_switcher = new ProductSwitcher(m_provider, [this](const QString &p) { switchProvider(p); });
    m_switcher->setReduceMotion(m_reduceMotion);
    switcherBox->addWidget(m_switcher);
    box->addWidget(m_switcherBox);

    box->addSpacing(28);
    box->addWidget(fieldLabel(QStringLiteral("login.email")));
    box->addSpacing(8);
    m_email = new LoginField(kIconEmail, QStringLiteral("name@example.com"));
    m_email->setObjectName(QStringLiteral("login-email"));
    m_email->edit()->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    connect(m_email->edit(), &QLineEdit::textChanged, this, &LoginPage::sync);
    box->addWidget(m_email);
    box->addSpacing(18);
    box->addWidget(fieldLabel(QStringLiteral("login.code")));
    box->addSpacing(8);
    auto *codeRow = new QHBoxLayout;
    codeRow->setSpacing(10);
    m_code = new LoginField(kIconCode, AppStrings::s(QStringLiteral("login.codeHint")));
    m_code->setObjectName(QStringLiteral("login-code"));
    m_code->edit()->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), m_code));
    m_code->edit()->setInputMethodHints(Qt::ImhDigitsOnly);
    connect(m_code->edit(), &QLineEdit::returnPressed, this, &LoginPage::login);
    codeRow->addWidget(m_code, 1, Qt::AlignTop);
    m_sendButton = new SendCodeButton;
    connect(m_sendButton, &LoginPressable::clicked, this, &LoginPage::sendCode);
    codeRow->addWidget(m_sendButton, 0, Qt::AlignTop);
    box->addLayout(codeRow);
    box->addSpacing(8);
    box->addWidget(buildInviteSection());

    m_bannerBox = new QWidget;
    auto *bannerBox = new QVBoxLayout(m_bannerBox);
    bannerBox->setContentsMargins(0, 12, 0, 0);
    m_banner = new LoginErrorBanner;
    bannerBox->addWidget(m_banner);
    box->addWidget(m_bannerBox);

    box->addSpacing(20);
    m_submit = new SubmitButton;
    connect(m_submit, &LoginPressable::clicked, this, &LoginPage::login);
    box->addWidget(m_submit);
    box->addSpacing(14);
    auto *footer = new QHBoxLayout;
    footer->setSpacing(6);
    footer->addStretch(1);
    footer->addWidget(new AppIconView(kIconInfo, 13, &LoginTone::textMuted));
    footer->addWidget(AppLabel::key(QStringLiteral("login.subtitle"), text(12, 400, &LoginTone::textMuted, 1.4)));
    footer->addStretch(1);
    box->addLayout(footer);

    ThemeLook::follow(form, [this] {
        m_code->edit()->setPlaceholderText(AppStrings::s(QStringLiteral("login.codeHint")));
        sync();
    });
    return form;
}

QWidget *LoginPage::buildInviteSection()
{
    auto *section = new QWidget;
    auto *box = new QVBoxLayout(section);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    auto *toggle = new InviteToggle;
    toggle->label = [this] {
        const bool referral = m_provider != kProviderQuorvex;
        if (m_inviteExpanded)
            return AppStrings::s(referral ? QStringLiteral("login.referralHide") : QStringLiteral("login.inviteHide"));
        return AppStrings::s(referral ? QStringLiteral("login.referralShow") : QStringLiteral("login.inviteShow"));
    };
    m_inviteToggle = toggle;
    connect(toggle, &LoginPressable::clicked, this, [this] { setInviteExpanded(!m_inviteExpanded); });
    box->addWidget(toggle);

    m_inviteBody = new QWidget;
    auto *body = new QVBoxLayout(m_inviteBody);
    body->setContentsMargins(0, 4, 0, 4);
    body->setSpacing(0);
    m_invite = new LoginField(kIconInvite, QString());
    m_invite->setObjectName(QStringLiteral("login-invite"));
    m_invite->setTextLook(1.2, true);
    connect(m_invite->edit(), &QLineEdit::textChanged, this, &LoginPage::onInviteChanged);
    body->addWidget(m_invite);
    m_inviteStatus = new InviteStatusLine;
    auto *statusBox = new QWidget;
    auto *statusLayout = new QVBoxLayout(statusBox);
    statusLayout->setContentsMargins(0, 8, 0, 0);
    statusLayout->addWidget(m_inviteStatus);
    body->addWidget(statusBox);
    box->addWidget(m_inviteBody);
    m_inviteBody->hide();
    return section;
}

void LoginPage::sync()
{
    if (!m_form)
        return;
    const bool showForm = !m_qrMode && !m_configLoading && !m_configFailed;
    m_qrCard->setVisible(m_qrMode);
    m_configStatus->setVisible(!m_qrMode && !showForm);
    m_form->setVisible(showForm);
    m_modeLink->setQrMode(m_qrMode);

    m_configRing->setVisible(m_configLoading);
    m_configIcon->setVisible(!m_configLoading);
    m_configRetry->setVisible(m_configFailed);
    m_configText->refresh();

    m_providerTitle->refresh();
    if (m_provider != m_shownProvider) {
        m_shownProvider = m_provider;
        if (animate() && m_providerTitle->isVisible()) {
            auto *effect = new QGraphicsOpacityEffect(m_providerTitle);
            effect->setOpacity(0);
            m_providerTitle->setGraphicsEffect(effect);
            m_titleFade->stop();
            m_titleFade->start();
        }
    }
    m_switcherBox->setVisible(m_halventoAvailable && m_quorvexAvailable);
    m_switcher->setProvider(m_provider, isVisible());

    const int countdown = m_countdown.remaining();
    const bool locked = m_sendGate.isLocked(countdown, m_email->text());
    m_sendButton->setState(m_session && m_session->sendingCode(), locked, m_codeJustSent, countdown);
    m_sendButton->update();

    auto *toggle = static_cast<InviteToggle *>(m_inviteToggle);
    toggle->open = m_inviteExpanded;
    toggle->update();
    m_inviteBody->setVisible(m_inviteExpanded);
    const bool referral = m_provider != kProviderQuorvex;
    m_invite->edit()->setPlaceholderText(
        AppStrings::s(referral ? QStringLiteral("login.referralCode") : QStringLiteral("login.inviteCode")));
    auto *status = static_cast<InviteStatusLine *>(m_inviteStatus);
    status->parentWidget()->setVisible(m_inviteHint != LoginRules::InviteHint::Idle);
    switch (m_inviteHint) {
    case LoginRules::InviteHint::Idle:
        break;
    case LoginRules::InviteHint::Checking:
        status->icon = kIconChecking;
        status->text = AppStrings::s(QStringLiteral("login.inviteChecking"));
        status->colour = &LoginTone::textMuted;
        break;
    case LoginRules::InviteHint::Ready:
        status->icon = kIconReady;
        status->text = AppStrings::s(referral ? QStringLiteral("login.referralReady") : QStringLiteral("login.inviteReady"));
        status->colour = &LoginTone::success;
        break;
    case LoginRules::InviteHint::Invalid:
        status->icon = kIconError;
        status->text = AppStrings::s(QStringLiteral("login.inviteInvalidFormat"));
        status->colour = &LoginTone::danger;
        break;
    }
    status->update();

    const std::optional<QString> error = m_session ? m_session->lastError() : std::nullopt;
    const bool hasError = error && !error->isEmpty();
    m_bannerBox->setVisible(hasError);
    m_banner->setText(hasError ? *error : QString());
    m_submit->setLoading(m_session && m_session->signingIn());
    fitMainColumn();
}

bool LoginPage::animate() const
{
    return !m_reduceMotion && ThemeLook::animationsEnabled() && isVisible();
}

