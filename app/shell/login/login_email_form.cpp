/*
 * Runs sign-in by e-mail code: the user picks a provider, asks for a code, types it and may add an
 * invite or referral code. The form's members hold the state; handlers change them and then call
 * sync, which writes them to the widgets and ends with synced(). Sending and logging in are
 * coroutines that wait for the session, so form and session are held through QPointer across the
 * wait. Switching the provider drops the code, the cooldown and the invite, which belonged to the
 * former choice.
 */
#include "app/shell/login/login_email_form.h"

#include "app/shell/login/login_style.h"
#include "app/core/l10n/app_strings.h"
#include "app/ui/app_icons.h"
#include "app/ui/app_label.h"
#include "app/ui/app_snack_bar.h"
#include "app/shell/login/login_page_widgets.h"
#include "app/shell/login/product_switcher.h"
#include "app/shell/session/session_port.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <optional>

namespace {

constexpr uint kIconEmail = 0xF89B;
constexpr uint kIconCode = 0xF2AA;
constexpr uint kIconInfo = 0xF888;
constexpr uint kIconInvite = 0xEF75;
constexpr uint kIconChevronOpen = 0xF82E;
constexpr uint kIconChevronClosed = 0xF82B;
constexpr uint kIconChecking = 0xE325;
constexpr uint kIconReady = 0xE15A;
constexpr uint kIconError = 0xE238;

// The invite section's toggle row: icon, label, chevron.
class InviteToggle : public LoginPressable
{
public:
    // Asked at each paint, so the text follows the form's state without being set again. Left
    // unset, it draws as an empty label.
    std::function<QString()> label;
    bool open = false;

    explicit InviteToggle(QWidget *parent = nullptr)
        : LoginPressable(parent)
    {
        setObjectName(QStringLiteral("login-invite-toggle"));
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The height comes from the font, so a change of look has to reach the layout as well as
        // the painting.
        ThemeLook::follow(this, [this] {
            updateGeometry();
            update();
        });
    }
    QSize sizeHint() const override
    {
        // The font's height is rounded up before 12 is added, so a height of 15.2 gives 16 + 12 =
        // 28.
        return {200, int(std::ceil(QFontMetricsF(ShellStyle::Login::kInviteToggle.font()).height())) + 12};
    }

protected:
    void paintContent(QPainter &p) override
    {
        const QColor colour = QColor::fromRgba(hovered() ? LoginTone::textStrong() : LoginTone::textMuted());
        const qreal mid = height() / 2.0;
        AppIcons::paint(p, QRectF(0, mid - 7.5, 15, 15), kIconInvite, colour);
        const QFont font = ShellStyle::Login::kInviteToggle.font();
        const QString shown = label ? label() : QString();
        const qreal textWidth = QFontMetricsF(font).horizontalAdvance(shown);
        p.setFont(font);
        p.setPen(colour);
        // The text starts at 21, which is 6 past the 15 wide icon, and the chevron stands 6 past
        // the text: a label 100 wide puts it at 21 + 100 + 6 = 127.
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
    // A function and not a fixed colour: it is called in each paint, so the line takes the tone of
    // the theme in force at that time.
    QRgb (*colour)() = &LoginTone::textMuted;

    InviteStatusLine()
    {
        setObjectName(QStringLiteral("login-invite-status"));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // At least 16, so the 14 high icon fits beside a small font. A font height of 17.4 is cut to
    // 17 and gives 19.
    QSize sizeHint() const override { return {200, std::max(16, int(QFontMetricsF(ShellStyle::Login::kInviteStatus.font()).height()) + 2)}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor c = QColor::fromRgba(colour());
        AppIcons::paint(p, QRectF(0, (height() - 14) / 2.0, 14, 14), icon, c);
        p.setFont(ShellStyle::Login::kInviteStatus.font());
        p.setPen(c);
        p.drawText(QRectF(20, 0, width() - 20, height()), Qt::AlignVCenter | Qt::AlignLeft, text);
    }
};

// The note under the submit button: one line as long as it fits, wrapped
// (and centred) in a narrower form instead of being cut at the window's edge.
class FooterNote : public AppLabel
{
public:
    explicit FooterNote(TextLook look)
        : AppLabel(std::move(look), [] { return AppStrings::s(QStringLiteral("login.subtitle")); })
    {
        setObjectName(QStringLiteral("login-footer-note"));
        setWordWrap(true);
        setAlignment(Qt::AlignCenter);
    }
    QSize sizeHint() const override
    {
        // Asks for room to hold the whole text on one line, with 2 pixels to spare, and for the
        // height that goes with that width.
        const int w = QFontMetrics(font()).horizontalAdvance(plainText()) + 2;
        return {w, heightForWidth(w)};
    }
    // A zero minimum lets the layout squeeze the note below its one-line width, and that is when
    // it wraps. Otherwise the label's own minimum would count.
    QSize minimumSizeHint() const override { return {0, 0}; }
};

AppLabel *fieldLabel(const QString &key)
{
    return AppLabel::key(key, ShellStyle::Login::kFieldLabel);
}

} // namespace

// The session may be null: the form still shows, but sending and logging in then make no request.
LoginEmailForm::LoginEmailForm(SessionPort *session, bool reduceMotion, QWidget *parent)
    : QWidget(parent)
    , m_session(session)
    , m_reduceMotion(reduceMotion)
    , m_countdown(m_sendGate)
{
    setObjectName(QStringLiteral("login-form"));
    // Both timers fire once per start: one after a pause in typing the invite, the other to end
    // the just-sent state of the send button.
    m_inviteDebounce.setSingleShot(true);
    m_justSentTimer.setSingleShot(true);
    connect(&m_inviteDebounce, &QTimer::timeout, this, &LoginEmailForm::checkInvite);
    connect(&m_justSentTimer, &QTimer::timeout, this, [this] {
        m_codeJustSent = false;
        sync();
    });
    connect(&m_countdown, &LoginCountdown::changed, this, &LoginEmailForm::sync);
    build();
}

void LoginEmailForm::build()
{
    setMaximumWidth(ShellStyle::Login::kFormMaxWidth);
    setMinimumWidth(ShellStyle::Login::kFormMinWidth);
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(ShellStyle::Login::kFormPadding);
    box->setSpacing(0);
    box->addWidget(AppLabel::key(QStringLiteral("login.welcome"), ShellStyle::Login::kWelcome));
    box->addSpacing(ShellStyle::Login::kProviderTitleGap);
    // The text is chosen when the label is refreshed, so after a provider change the title is
    // right only once sync has called refresh.
    m_providerTitle = new AppLabel(ShellStyle::Login::kProviderTitle, [this] {
        return AppStrings::s(m_provider == kProviderQuorvex ? QStringLiteral("login.subtitleQuorvex")
                                                           : QStringLiteral("login.subtitleHalvento"));
    });
    m_providerTitle->setObjectName(QStringLiteral("login-provider-title"));
    box->addWidget(m_providerTitle);
    // Starts out equal, so the first sync does not take the initial provider for a change and fade
    // the title.
    m_shownProvider = m_provider;
    m_titleFade = new QVariantAnimation(m_providerTitle);
    m_titleFade->setDuration(280);
    m_titleFade->setStartValue(0.0);
    m_titleFade->setEndValue(1.0);
    // The effect is there only during a fade, so the cast may give null and the value is then
    // dropped.
    connect(m_titleFade, &QVariantAnimation::valueChanged, m_providerTitle, [this](const QVariant &v) {
        if (auto *effect = qobject_cast<QGraphicsOpacityEffect *>(m_providerTitle->graphicsEffect()))
            effect->setOpacity(v.toReal());
    });
    // Taking the effect off also deletes it, and the title paints directly again. The next fade
    // makes a new one.
    connect(m_titleFade, &QVariantAnimation::finished, m_providerTitle,
            [this] { m_providerTitle->setGraphicsEffect(nullptr); });

    m_switcherBox = new QWidget;
    auto *switcherBox = new QVBoxLayout(m_switcherBox);
    switcherBox->setContentsMargins(ShellStyle::Login::kSwitcherPadding);
    m_switcher = new ProductSwitcher(m_provider, [this](const QString &p) { switchProvider(p); });
    m_switcher->setReduceMotion(m_reduceMotion);
    switcherBox->addWidget(m_switcher);
    box->addWidget(m_switcherBox);

    box->addSpacing(ShellStyle::Login::kFieldsGap);
    box->addWidget(fieldLabel(QStringLiteral("login.email")));
    box->addSpacing(ShellStyle::Login::kLabelGap);
    m_email = new LoginField(kIconEmail, QStringLiteral("name@example.com"));
    m_email->setObjectName(QStringLiteral("login-email"));
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    // The send lock depends on the address as well as on the seconds left, so the button has to be
    // worked out again at each change of the text.
    connect(m_email, &QLineEdit::textChanged, this, &LoginEmailForm::sync);
    connect(m_email, &AppTextField::submitted, this, &LoginEmailForm::submitEmail);
    // textEdited comes only from the user's editing, not from setText, so keepAddress can fill the
    // field without losing its selection on focus. synced() is sent because the field's height
    // changes when the message goes.
    connect(m_email, &QLineEdit::textEdited, this, [this] {
        // Typing ends the kept address's selection on focus and the old message.
        m_email->setSelectAllOnFocus(false);
        if (!m_email->error().isEmpty()) {
            m_email->setError(QString());
            emit synced();
        }
    });
    box->addWidget(m_email);
    box->addSpacing(ShellStyle::Login::kFieldGap);
    box->addWidget(fieldLabel(QStringLiteral("login.code")));
    box->addSpacing(ShellStyle::Login::kLabelGap);
    auto *codeRow = new QHBoxLayout;
    codeRow->setSpacing(ShellStyle::Login::kCodeRowSpacing);
    m_code = new LoginField(kIconCode, AppStrings::s(QStringLiteral("login.codeHint")));
    m_code->setObjectName(QStringLiteral("login-code"));
    // The pattern takes digits or nothing at all, so the field can be emptied again.
    m_code->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), m_code));
    m_code->setInputMethodHints(Qt::ImhDigitsOnly);
    connect(m_code, &AppTextField::submitted, this, &LoginEmailForm::login);
    codeRow->addWidget(m_code, 1, Qt::AlignTop);
    m_sendButton = new SendCodeButton;
    connect(m_sendButton, &LoginPressable::clicked, this, &LoginEmailForm::sendCode);
    codeRow->addWidget(m_sendButton, 0, Qt::AlignTop);
    box->addLayout(codeRow);
    box->addSpacing(ShellStyle::Login::kInviteGap);
    box->addWidget(buildInviteSection());

    // The padding belongs to this box, so hiding it removes the gap together with the banner. The
    // switcher's box works the same way.
    m_bannerBox = new QWidget;
    auto *bannerBox = new QVBoxLayout(m_bannerBox);
    bannerBox->setContentsMargins(ShellStyle::Login::kBannerPadding);
    m_banner = new LoginErrorBanner;
    bannerBox->addWidget(m_banner);
    box->addWidget(m_bannerBox);

    box->addSpacing(ShellStyle::Login::kSubmitGap);
    m_submit = new SubmitButton;
    connect(m_submit, &LoginPressable::clicked, this, &LoginEmailForm::login);
    box->addWidget(m_submit);
    box->addSpacing(ShellStyle::Login::kFooterGap);
    auto *footer = new QHBoxLayout;
    footer->setSpacing(ShellStyle::Login::kFooterSpacing);
    footer->addStretch(1);
    footer->addWidget(new AppIconView(kIconInfo, 13, &LoginTone::textMuted));
    footer->addWidget(new FooterNote(ShellStyle::Login::kFooterText));
    footer->addStretch(1);
    box->addLayout(footer);

    // The code field was given its hint as a finished string, so it has to be read again here.
    // sync does the same for the invite field and the title.
    ThemeLook::follow(this, [this] {
        m_code->setPlaceholderText(AppStrings::s(QStringLiteral("login.codeHint")));
        sync();
    });
}

// The toggle and the status line are kept in members of a wider type, because their classes are
// local to this file. syncInvite casts them back without a check, so these members must hold
// exactly these classes.
QWidget *LoginEmailForm::buildInviteSection()
{
    auto *section = new QWidget;
    auto *box = new QVBoxLayout(section);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    auto *toggle = new InviteToggle;
    // Reads provider and open state at paint time, so syncInvite needs only to repaint the toggle
    // for the wording to change.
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
    body->setContentsMargins(ShellStyle::Login::kInviteBodyPadding);
    body->setSpacing(0);
    m_invite = new LoginField(kIconInvite, QString());
    m_invite->setObjectName(QStringLiteral("login-invite"));
    m_invite->setTextLook(1.2, true);
    connect(m_invite, &QLineEdit::textChanged, this, &LoginEmailForm::onInviteChanged);
    body->addWidget(m_invite);
    m_inviteStatus = new InviteStatusLine;
    // syncInvite shows and hides this wrapper through parentWidget(), so the padding goes with the
    // line. Another layer between the two would break that.
    auto *statusBox = new QWidget;
    auto *statusLayout = new QVBoxLayout(statusBox);
    statusLayout->setContentsMargins(ShellStyle::Login::kInviteStatusPadding);
    statusLayout->addWidget(m_inviteStatus);
    body->addWidget(statusBox);
    box->addWidget(m_inviteBody);
    m_inviteBody->hide();
    return section;
}

void LoginEmailForm::setProvidersAvailable(bool halvento, bool quorvex)
{
    m_bothProviders = halvento && quorvex;
    // The user has begun once a provider was picked, a countdown runs or the code field holds
    // text. With "12" typed in, untouched is false, and the rules are told so before they choose
    // the provider.
    const bool untouched = !m_userPickedProvider && !m_countdown.running() && m_code->text().isEmpty();
    m_provider = LoginRules::providerAfterProbe(m_provider, untouched, halvento, quorvex);
    sync();
}

void LoginEmailForm::switchProvider(const QString &provider)
{
    // Picking the current provider again must not wipe what has been typed or end a running
    // cooldown.
    if (provider == m_provider)
        return;
    m_userPickedProvider = true;
    // The cooldown and the address remembered for it came from the former provider; if kept, they
    // could lock the send button for the new one.
    m_countdown.cancel();
    m_sendGate.reset();
    // Set before the fields are cleared: clearing the invite runs onInviteChanged, which filters
    // by provider and calls sync, and both have to see the new one.
    m_provider = provider;
    m_code->clear();
    m_justSentTimer.stop();
    m_codeJustSent = false;
    m_inviteDebounce.stop();
    m_invite->clear();
    m_inviteExpanded = false;
    m_inviteHint = LoginRules::InviteHint::Idle;
    sync();
}

void LoginEmailForm::setInviteExpanded(bool expanded)
{
    if (expanded == m_inviteExpanded)
        return;
    // Folding only hides the field. A code typed before stays in it and is still sent with the
    // login.
    m_inviteExpanded = expanded;
    sync();
}

void LoginEmailForm::onInviteChanged()
{
    // What cannot be typed for an invite code never reaches the field.
    const QString typed = m_invite->text();
    const QString allowed = LoginRules::filterInviteInput(m_provider, typed);
    if (allowed != typed) {
        // Without the blocker, setText would emit textChanged and run this handler again from
        // inside itself.
        const QSignalBlocker block(m_invite);
        m_invite->setText(allowed);
    }
    // Each change ends the wait in progress, so a check comes only after inviteCheckMs without
    // typing. An empty or blank field has nothing to check and returns to Idle.
    m_inviteDebounce.stop();
    if (allowed.trimmed().isEmpty()) {
        m_inviteHint = LoginRules::InviteHint::Idle;
        sync();
        return;
    }
    m_inviteHint = LoginRules::InviteHint::Checking;
    m_inviteDebounce.start(inviteCheckMs);
    sync();
}

void LoginEmailForm::checkInvite()
{
    // Decided from provider and text alone, without asking the session, so Checking lasts only as
    // long as the timer's wait.
    m_inviteHint = LoginRules::inviteHintFor(m_provider, m_invite->text());
    sync();
}

void LoginEmailForm::sendCode()
{
    // The returned task is dropped on purpose of the slot's void signature: QCoro starts the
    // coroutine at once and it runs on to its end without a holder.
    runSendCode();
}

QCoro::Task<void> LoginEmailForm::runSendCode()
{
    QPointer<LoginEmailForm> guard(this);
    const QString email = m_email->text().trimmed();
    // Comes before the lock test, so a malformed address gets its message even during a cooldown.
    if (!LoginRules::isEmail(email)) {
        toast(AppStrings::s(QStringLiteral("login.enterValidEmail")));
        co_return;
    }
    // Returns without a word when the gate is locked for this address, when there is no session,
    // or when a request is already on its way.
    if (m_sendGate.isLocked(m_countdown.remaining(), email) || !m_session || m_session->sendingCode())
        co_return;
    QPointer<SessionPort> session = m_session;
    QCoro::Task<bool> task = session->sendEmailCode(email, m_provider);
    const bool ok = co_await task;
    // The form may have been destroyed during the wait, so from here on members are reached only
    // after this test.
    if (!guard)
        co_return;
    if (ok) {
        guard->toast(AppStrings::s(QStringLiteral("login.codeSent")));
        guard->m_codeJustSent = true;
        guard->m_justSentTimer.start(guard->codeJustSentMs);
        // The gate is given the address before the countdown starts, since the lock is worked out
        // from both. The trimmed address is kept, the same one the code was sent to.
        guard->m_sendGate.rememberSent(email);
        // The session can be gone while the form remains; the cooldown is then 0 seconds.
        guard->m_countdown.start(session ? session->codeCooldownSeconds() : 0);
    } else {
        // The session's own message is preferred. A missing or empty one, or a session that is
        // gone, leads to the general text.
        const std::optional<QString> error = session ? session->lastError() : std::nullopt;
        guard->toast(error && !error->isEmpty() ? *error : AppStrings::s(QStringLiteral("login.sendFailed")));
    }
    guard->sync();
}

void LoginEmailForm::submitEmail()
{
    if (!LoginRules::isEmail(m_email->text())) {
        sendCode(); // which says so and stays
        return;
    }
    // Focus moves before anything is sent, so the user lands in the code field even if sendCode
    // returns early because of the cooldown. A code already typed leads straight to the login.
    m_code->setFocus(Qt::TabFocusReason);
    if (!m_code->text().trimmed().isEmpty())
        login();
    else
        sendCode();
}

void LoginEmailForm::login()
{
    runLogin();
}

QCoro::Task<void> LoginEmailForm::runLogin()
{
    QPointer<LoginEmailForm> guard(this);
    // A second press during sign-in ends here, before the fields' messages are touched.
    if (!m_session || m_session->signingIn())
        co_return;
    const QString email = m_email->text().trimmed();
    const QString code = m_code->text().trimmed();
    // Both fields are judged before either can stop the login, so an empty form shows both
    // messages at once.
    checkEmail();
    m_code->setError(code.isEmpty() ? AppStrings::s(QStringLiteral("login.codeRequired")) : QString());
    if (!m_email->error().isEmpty() || !m_code->error().isEmpty())
        co_return;
    const QString invite = m_invite->text().trimmed();
    // Only Invalid stops the login. A code still at Checking, with the timer not yet fired, is
    // sent as typed.
    if (!invite.isEmpty() && m_inviteHint == LoginRules::InviteHint::Invalid) {
        toast(AppStrings::s(QStringLiteral("login.inviteInvalidFormat")));
        co_return;
    }
    // No code is passed as nullopt and not as an empty string, so the two stay distinct for the
    // session.
    const std::optional<QString> referral = invite.isEmpty() ? std::nullopt : std::optional<QString>(invite);
    QPointer<SessionPort> session = m_session;
    QCoro::Task<bool> task = session->loginWithEmailCode(code, email, referral, m_provider);
    const bool ok = co_await task;
    // Success leaves nothing to do here, and a form destroyed during the wait must not be touched.
    if (!guard || ok)
        co_return;
    const std::optional<QString> error = session ? session->lastError() : std::nullopt;
    guard->toast(error && !error->isEmpty() ? *error : AppStrings::s(QStringLiteral("login.loginFailed")));
}

bool LoginEmailForm::checkEmail()
{
    const bool valid = LoginRules::isEmail(m_email->text());
    // The result is left in the field as well as returned: runLogin reads it from the error text.
    m_email->setError(valid ? QString() : AppStrings::s(QStringLiteral("login.emailInvalid")));
    emit synced(); // the field's height changed with its message
    return valid;
}

void LoginEmailForm::keepAddress(const QString &address)
{
    m_email->setText(address);
    // Selecting the address on focus lets the first key typed replace it as a whole.
    m_email->setSelectAllOnFocus(true);
}

void LoginEmailForm::toast(const QString &text)
{
    AppSnackBar::show(this, text);
}

// Brings every widget in line with the members. It can run at any time and repeatedly, as the only
// member it changes is the record of which provider the title last showed.
void LoginEmailForm::sync()
{
    // Signals may arrive while build is still at work. The submit button is made after the other
    // widgets used here, so once it exists they all do.
    if (!m_submit)
        return;
    m_providerTitle->refresh();
    if (m_provider != m_shownProvider) {
        // Recorded even when no fade runs, so a change made while the form is hidden does not fade
        // in later.
        m_shownProvider = m_provider;
        if (animate() && m_providerTitle->isVisible()) {
            auto *effect = new QGraphicsOpacityEffect(m_providerTitle);
            effect->setOpacity(0);
            m_providerTitle->setGraphicsEffect(effect);
            // start has no effect on a running animation, so it is stopped first; a quick second
            // switch then fades from 0 again. Setting the new effect above has already deleted the
            // old one.
            m_titleFade->stop();
            m_titleFade->start();
        }
    }
    m_switcherBox->setVisible(m_bothProviders);
    m_switcher->setProvider(m_provider, isVisible());

    const int countdown = m_countdown.remaining();
    // The same gate that runSendCode asks, so the button's look and the request follow one rule.
    const bool locked = m_sendGate.isLocked(countdown, m_email->text());
    m_sendButton->setState(m_session && m_session->sendingCode(), locked, m_codeJustSent, countdown);
    m_sendButton->update();

    syncInvite();

    const std::optional<QString> error = m_session ? m_session->lastError() : std::nullopt;
    // An empty message counts as no error, which keeps a blank banner from showing.
    const bool hasError = error && !error->isEmpty();
    m_bannerBox->setVisible(hasError);
    m_banner->setText(hasError ? *error : QString());
    m_submit->setLoading(m_session && m_session->signingIn());
    emit synced();
}

void LoginEmailForm::syncInvite()
{
    auto *toggle = static_cast<InviteToggle *>(m_inviteToggle);
    toggle->open = m_inviteExpanded;
    toggle->update();
    m_inviteBody->setVisible(m_inviteExpanded);
    const bool referral = m_provider != kProviderQuorvex;
    m_invite->setPlaceholderText(
        AppStrings::s(referral ? QStringLiteral("login.referralCode") : QStringLiteral("login.inviteCode")));
    auto *status = static_cast<InviteStatusLine *>(m_inviteStatus);
    status->parentWidget()->setVisible(m_inviteHint != LoginRules::InviteHint::Idle);
    // Idle sets nothing: the line is hidden by then, and the next state writes icon, text and
    // colour together. Ready is the only state whose wording differs between a referral and an
    // invite.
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
}

bool LoginEmailForm::animate() const
{
    // With reduced motion, animations switched off or the form hidden, the new title appears at
    // once without a fade.
    return !m_reduceMotion && ThemeLook::animationsEnabled() && isVisible();
}
