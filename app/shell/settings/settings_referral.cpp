/*
 * Shows a user's own referral code and lets them bind one referrer, with a modal dialog that asks
 * for the code. The section keeps its state in a profile and two flags, and after each change it
 * throws its content away and builds it anew from them. Fetching and binding run as coroutines on
 * the session; they hold the section and the session through guarded pointers, since either may be
 * destroyed during a wait. The bind button opens the dialog, whose answer goes to bindWith, and a
 * successful bind fetches the profile again before the section is redrawn.
 */
#include "app/shell/settings/settings_referral.h"

#include "app/core/async/signal_wait.h"
#include "app/core/l10n/app_strings.h"
#include "app/ui/app_button.h"
#include "app/ui/app_label.h"
#include "app/ui/app_overlay.h"
#include "app/ui/app_snack_bar.h"
#include "app/shell/session/session_port.h"
#include "app/shell/settings/settings_style.h"
#include "app/ui/app_spinner.h"
#include "app/ui/app_text_field.h"

#include <QApplication>
#include <QClipboard>
#include <QCoroSignal>
#include <QHBoxLayout>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A 16 px (or given) ring, drawn still when animations are off.
class Ring : public QWidget
{
public:
    explicit Ring(int size = 20)
    {
        setFixedSize(size, size);
        AppSpinner::addCentred(this, size, 2, &AppTheme::accent);
    }
};

// Upper-cases what is typed; the validator keeps whitespace out.
class CodeValidator : public QRegularExpressionValidator
{
public:
    // The pattern also accepts an empty string, so a blank code is turned down on submit, not
    // here.
    CodeValidator(QObject *parent)
        : QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\S{0,32}")), parent)
    {
    }
    // Changes the input in place before matching, so "ab1" is judged and kept as "AB1". The length
    // limit therefore counts the upper-cased text: 32 characters of which one is "ß" become 33, as
    // it turns into "SS", and are refused.
    State validate(QString &input, int &pos) const override
    {
        input = input.toUpper();
        return QRegularExpressionValidator::validate(input, pos);
    }
};

} // namespace

ReferralSection::ReferralSection(SessionPort *session, QWidget *parent)
    : QWidget(parent)
    , m_session(session)
    , m_column(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("settings-referral"));
    m_column->setContentsMargins(0, 0, 0, 0);
    // m_loading starts true, so this first build shows just the ring until loadProfile ends.
    rebuild();
    // After the first frame.
    QTimer::singleShot(0, this, [this] { loadProfile(); });
}

void ReferralSection::loadProfile()
{
    // The lambda captures nothing and takes the section as a parameter: parameters are copied into
    // the coroutine's frame, while captures would die with the temporary lambda at the first
    // suspension.
    [](QPointer<ReferralSection> self) -> QCoro::Task<void> {
        QPointer<SessionPort> session = self->m_session;
        if (!session)
            co_return;
        std::optional<HalventoProfile> profile = co_await session->fetchQvVizoProfile();
        if (!self)
            co_return;
        // An absent profile is stored too and still ends the loading state; the section then shows
        // no own code and an unbound referrer.
        self->m_profile = std::move(profile);
        self->m_loading = false;
        self->rebuild();
    }(this);
}

// Builds the whole content from m_loading, m_profile and m_binding, so set these first and call
// this afterwards.
void ReferralSection::rebuild()
{
    // Destroys the old buttons at once and takes the widget out of m_column. Don't call this from
    // inside a signal of one of those buttons.
    delete m_content;
    m_content = new QWidget(this);
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_column->addWidget(m_content);
    if (m_loading) {
        column->addWidget(new Ring(ShellStyle::Settings::kReferralRing), 0, Qt::AlignHCenter);
        return;
    }
    using namespace ShellStyle::Settings;
    // Without a profile, or with an empty code, the own-code row is left out together with its
    // gap.
    const QString code = m_profile ? m_profile->referralCode : QString();
    if (!code.isEmpty()) {
        auto *own = new QHBoxLayout;
        auto *texts = new QVBoxLayout;
        texts->setSpacing(kReferralTextsSpacing);
        texts->addWidget(AppLabel::key(QStringLiteral("settings.myReferralCode"), kReferralLabel));
        auto *codeLabel = AppLabel::plain(code, kReferralCode);
        codeLabel->setObjectName(QStringLiteral("settings-referral-code"));
        texts->addWidget(codeLabel);
        own->addLayout(texts, 1);
        auto *copy = new AppButton(AppButton::Kind::Text, [] { return AppStrings::s(QStringLiteral("settings.copyReferral")); });
        copy->setObjectName(QStringLiteral("settings-copy-referral"));
        connect(copy, &QAbstractButton::clicked, this, [this, code] {
            QApplication::clipboard()->setText(code);
            AppSnackBar::show(this, AppStrings::s(QStringLiteral("settings.referralCopied")));
        });
        own->addWidget(copy);
        column->addLayout(own);
        column->addSpacing(kReferralGap);
    }
    // A missing profile counts as unbound, so the bind button is offered then as well.
    const bool bound = m_profile && m_profile->hasReferrer();
    auto *bindRow = new QHBoxLayout;
    bindRow->addWidget(AppLabel::key(QStringLiteral("settings.bindReferrer"), kReferralLabel), 1);
    auto *state = AppLabel::key(bound ? QStringLiteral("settings.referrerBound") : QStringLiteral("settings.referrerUnbound"),
                                kReferrerState);
    state->setObjectName(QStringLiteral("settings-referrer-state"));
    bindRow->addWidget(state);
    column->addLayout(bindRow);
    column->addSpacing(kReferralHintGap);
    auto *hint = AppLabel::key(bound ? QStringLiteral("settings.referrerOnce") : QStringLiteral("settings.referralHint"),
                               kReferralHint);
    hint->setWordWrap(true);
    column->addWidget(hint);
    if (!bound) {
        column->addSpacing(kReferralHintGap);
        auto *bind = new AppButton(AppButton::Kind::Text, [] { return AppStrings::s(QStringLiteral("settings.bindReferrer")); });
        bind->setObjectName(QStringLiteral("settings-bind-referrer"));
        bind->setHorizontalPadding(kTextButtonPadding);
        // Read only while building, which is why bindWith rebuilds right after it changes
        // m_binding.
        bind->setEnabled(!m_binding);
        connect(bind, &QAbstractButton::clicked, this, &ReferralSection::askAndBind);
        column->addWidget(bind, 0, Qt::AlignLeft);
    }
}

void ReferralSection::askAndBind()
{
    if (m_binding)
        return;
    [](QPointer<ReferralSection> self) -> QCoro::Task<void> {
        // The wait lasts as long as the dialog is open, so the section is checked again before its
        // answer is used.
        std::optional<QString> code = co_await showBindReferralDialog(self);
        if (self)
            self->bindWith(std::move(code));
    }(this);
}

// Does nothing while another bind runs, for a cancelled dialog or for a blank code. Otherwise the
// trimmed code is sent, so " AB1 " goes out as "AB1".
void ReferralSection::bindWith(std::optional<QString> code)
{
    if (m_binding || !code || code->trimmed().isEmpty())
        return;
    [](QPointer<ReferralSection> self, QString code) -> QCoro::Task<void> {
        QPointer<SessionPort> session = self->m_session;
        if (!session)
            co_return;
        // Set before the first wait, so that a second call returns early and the rebuilt button is
        // disabled.
        self->m_binding = true;
        self->rebuild();
        const HalventoBindReferralResult result = co_await session->bindQvVizoReferral(code);
        if (!self || !session)
            co_return;
        // An existing binding is handled like a new one. m_binding stays true through the second
        // fetch, so the button remains disabled until the new profile is in place.
        if (result.success || result.alreadyBound) {
            std::optional<HalventoProfile> profile = co_await session->fetchQvVizoProfile();
            if (!self)
                co_return;
            self->m_profile = std::move(profile);
            self->m_binding = false;
            self->rebuild();
            AppSnackBar::show(self, AppStrings::s(QStringLiteral("settings.referralBindOk")));
            co_return;
        }
        // A refused bind keeps the old profile and enables the button again for another try.
        self->m_binding = false;
        self->rebuild();
        AppSnackBar::show(self, session->describeReferralBind(result));
    }(this, code->trimmed());
}

// ---------------------------------------------------------------------------

BindReferralDialog::BindReferralDialog(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("settings-bind-dialog"));
    using namespace ShellStyle::Settings;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(kDialogPadding);
    column->setSpacing(kDialogSpacing);
    column->addWidget(AppLabel::key(QStringLiteral("settings.bindReferrer"), kDialogTitle));
    auto *hint = AppLabel::key(QStringLiteral("settings.referralHint"), kDialogHint);
    hint->setWordWrap(true);
    column->addWidget(hint);
    AppTextFieldLook look;
    look.height = kDialogFieldHeight;
    m_field = new AppTextField(look, this);
    m_field->setObjectName(QStringLiteral("settings-bind-code"));
    m_field->setHint([] { return AppStrings::s(QStringLiteral("login.referralCode")); });
    m_field->setValidator(new CodeValidator(m_field));
    m_field->setMaxLength(32);
    connect(m_field, &AppTextField::submitted, this, &BindReferralDialog::submit);
    column->addWidget(m_field);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancelButton = new AppButton(AppButton::Kind::Text, [] { return AppStrings::s(QStringLiteral("common.cancel")); }, this);
    cancelButton->setForeground(&AppTheme::textPrimary);
    connect(cancelButton, &QAbstractButton::clicked, this, &BindReferralDialog::cancel);
    buttons->addWidget(cancelButton);
    auto *ok = new AppButton(AppButton::Kind::Filled, [] { return AppStrings::s(QStringLiteral("common.confirm")); }, this);
    ok->setObjectName(QStringLiteral("settings-bind-confirm"));
    connect(ok, &QAbstractButton::clicked, this, &BindReferralDialog::submit);
    buttons->addWidget(ok);
    column->addLayout(buttons);
}

// The dialog is a child of the overlay and goes with it, so the returned pointer is valid only
// until the overlay is deleted after the answer.
BindReferralDialog *BindReferralDialog::open(QWidget *context)
{
    using namespace ShellStyle::Settings;
    auto *overlay = new AppOverlay(context, kDialogScrim);
    auto *dialog = new BindReferralDialog(overlay);
    dialog->m_overlay = overlay;
    overlay->setContent(dialog);
    const auto place = [dialog, overlay] {
        // An overlay 460 wide gives 460 - 80 = 380; one of 1000 is capped at 400, with x = 300;
        // one of 360 would give 280 and is raised to 320, which leaves margins of 20.
        const int width = std::clamp(overlay->width() - 2 * kDialogMargin, kDialogMinWidth, kDialogMaxWidth);
        // heightForWidth accounts for the wrapped hint; the size hint serves when it gives no
        // positive height.
        const int height = dialog->heightForWidth(width) > 0 ? dialog->heightForWidth(width) : dialog->sizeHint().height();
        dialog->setGeometry((overlay->width() - width) / 2, (overlay->height() - height) / 2, width, height);
    };
    place();
    connect(overlay, &AppOverlay::resized, dialog, place);
    connect(overlay, &AppOverlay::dismissed, dialog, &BindReferralDialog::cancel);
    overlay->show();
    overlay->raise();
    dialog->m_field->setFocus();
    return dialog;
}

void BindReferralDialog::submit()
{
    const QString code = m_field->text().trimmed();
    if (code.isEmpty())
        return; // the dialog stays
    end(true, code);
}

void BindReferralDialog::cancel()
{
    end(false, {});
}

// Ends the dialog once: confirm, cancel and the overlay's dismissal all arrive here, and the first
// one wins.
void BindReferralDialog::end(bool entered, const QString &code)
{
    if (m_done)
        return;
    // Set before emitting, so a slot that leads back here can't send a second answer.
    m_done = true;
    emit finished(entered, code);
    // Deferred because this may run inside a signal of a button or field that the overlay owns.
    if (m_overlay)
        m_overlay->deleteLater();
}

void BindReferralDialog::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(AppTheme::surface()));
    p.drawRoundedRect(QRectF(rect()), AppTheme::dialogRadius(), AppTheme::dialogRadius());
}

QCoro::Task<std::optional<QString>> showBindReferralDialog(QWidget *context)
{
    BindReferralDialog *dialog = BindReferralDialog::open(context);
    auto signalled = qv::signalOrGone(dialog, &BindReferralDialog::finished);
    // No result at all and a cancelled dialog both come out as nullopt, so the caller needs just
    // one check.
    const auto result = co_await signalled;
    if (!result || !std::get<0>(*result))
        co_return std::nullopt;
    co_return std::get<1>(*result);
}
