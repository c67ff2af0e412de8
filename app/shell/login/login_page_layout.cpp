// The login page's widgets: both layouts, the main column with the QR card,
// the provider status and the e-mail form, and sync(), which brings them in
// line with the page's state.
#include "app/core/l10n/app_strings.h"
#include "app/shell/login/login_style.h"
#include "app/ui/app_icons.h"
#include "app/ui/app_label.h"
#include "app/ui/theme_fill.h"
#include "app/ui/window_chrome.h"
#include "app/shell/login/login_email_form.h"
#include "app/shell/login/login_mode_link.h"
#include "app/shell/login/login_page.h"
#include "app/shell/login/login_page_widgets.h"
#include "app/shell/login/qr_login_card.h"
#include "app/shell/session/session_port.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

constexpr uint kIconConfigFailed = 0xF02BD;

// Wraps content in a vertical scroller and gives the area ownership of it. Backgrounds stay off so
// that the fill of the pane behind shows through.
QScrollArea *scroller(QWidget *content)
{
    auto *area = new QScrollArea;
    area->setFrameShape(QFrame::NoFrame);
    // Content stretches to the viewport while it fits, which lets the stretches inside centre the
    // column. Once its minimum height is larger, it scrolls instead.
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
        // The label is looked up at measuring and painting time, so both the size and the picture
        // are renewed here.
        ThemeLook::follow(this, [this] {
            updateGeometry();
            update();
        });
    }
    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(ShellStyle::Login::kTextButton.font());
        return {int(std::ceil(metrics.horizontalAdvance(AppStrings::s(m_key)))) + 24, 36};
    }

protected:
    void paintContent(QPainter &p) override
    {
        if (hovered()) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor::fromRgba(LoginTone::hoverFill()));
            p.drawRoundedRect(QRectF(rect()), 8, 8);
        }
        p.setFont(ShellStyle::Login::kTextButton.font());
        p.setPen(QColor::fromRgba(LoginTone::accent()));
        p.drawText(QRectF(rect()), Qt::AlignCenter, AppStrings::s(m_key));
    }

private:
    QString m_key;
};

} // namespace

// Creates the main column once and both views around it. m_main has no parent until
// placeMainColumn() puts it into one of the two hosts, so that call comes last, when hosts, views
// and drag area exist.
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
    // The session is tested when the callback runs, not now, because it may be gone by then.
    m_qrCard = new QrLoginCard(m_session, [this] {
        if (m_session)
            m_session->startQrLogin();
    });
    main->addWidget(m_qrCard);
    m_configStatus = buildConfigStatus();
    main->addWidget(m_configStatus, 0, Qt::AlignHCenter);
    m_form = new LoginEmailForm(m_session, m_reduceMotion);
    // The form can change height on its own, for instance when its invite section opens, so the
    // column is measured again after each of its syncs.
    connect(m_form, &LoginEmailForm::synced, this, &LoginPage::fitMainColumn);
    main->addWidget(m_form);
    main->addSpacing(ShellStyle::Login::kModeLinkGap);
    // The link only asks; setQrMode() changes the page's state and then sets the link's flag to
    // match.
    m_modeLink = new LoginModeLink(m_qrMode, [this](bool qr) { setQrMode(qr); });
    main->addWidget(m_modeLink, 0, Qt::AlignHCenter);

    // Wide: identity pane | divider | the right pane with the main column.
    m_wideView = new QWidget;
    auto *wide = new QHBoxLayout(m_wideView);
    wide->setContentsMargins(0, 0, 0, 0);
    wide->setSpacing(0);
    // The stretches 5 and 6 give the right pane 6/11 of the width. placeMainColumn() calculates
    // with the same fraction, so the two must change together.
    wide->addWidget(buildIdentityPane(), 5);
    QWidget *divider = new ThemeFill(&LoginTone::border);
    divider->setFixedWidth(1);
    wide->addWidget(divider);
    QWidget *right = new ThemeFill(&LoginTone::surface);
    auto *rightBox = new QVBoxLayout(right);
    rightBox->setContentsMargins(0, 0, 0, 0);
    auto *rightContent = new QWidget;
    m_wideHost = new QVBoxLayout(rightContent);
    m_wideHost->setContentsMargins(ShellStyle::Login::kWidePadding);
    rightBox->addWidget(scroller(rightContent));
    wide->addWidget(right, 6);

    // Narrow: one centred column under the mark, name and tag line.
    auto *narrowContent = new QWidget;
    auto *narrowColumn = new QVBoxLayout(narrowContent);
    narrowColumn->setContentsMargins(ShellStyle::Login::kNarrowPadding);
    narrowColumn->setSpacing(0);
    // This stretch and the one after the host centre header and column as a group. The narrow host
    // therefore needs no stretches of its own, unlike the wide one.
    narrowColumn->addStretch(1);
    narrowColumn->addWidget(buildNarrowHeader(), 0, Qt::AlignHCenter);
    m_narrowHost = new QVBoxLayout;
    m_narrowHost->setContentsMargins(0, 0, 0, 0);
    narrowColumn->addLayout(m_narrowHost);
    narrowColumn->addStretch(1);
    m_narrowView = scroller(narrowContent);

    m_content->addWidget(m_wideView);
    m_content->addWidget(m_narrowView);
    // The drag area lies over the views outside any layout, so resizeEvent() has to keep its width
    // and stacking up to date.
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
    // Applies pending layout changes first; otherwise the heights could be those from before a
    // widget was shown or hidden.
    layout->activate();
    const int forWidth = layout->hasHeightForWidth() ? layout->heightForWidth(m_main->width()) : -1;
    // The larger value wins: 510 for the width against a minimum of 480 gives 510, and -1 against
    // 480 gives 480.
    m_main->setMinimumHeight(std::max(forWidth, layout->minimumSize().height()));
}

// Sets the column's width on each call, but moves the column between the views only when the
// window crosses the wide limit. The width comes first because fitMainColumn() measures the height
// at that width.
void LoginPage::placeMainColumn()
{
    const bool wide = width() >= kWideLayoutMinWidth;
    // The column takes up to 420 of the width its pane leaves.
    const int available = wide ? int(width() * 6.0 / 11.0) - 80 : width() - 56;
    // At 880 wide the pane share is 480, which leaves 400 for the column. At 1000 it is 545,
    // leaving 465, which is cut to the maximum. A window 400 wide takes the narrow branch and gets
    // 344 before clamping.
    m_main->setFixedWidth(std::clamp(available, ShellStyle::Login::kColumnMinWidth, ShellStyle::Login::kColumnMaxWidth));
    fitMainColumn();
    // m_wide starts out false, so a narrow first call would look like no change. The parent test
    // makes that call place the column anyway.
    if (m_main->parentWidget() && wide == m_wide)
        return;
    m_wide = wide;
    QVBoxLayout *host = wide ? m_wideHost : m_narrowHost;
    // A host used before still holds its old stretches, which would pile up with each switch.
    // Deleting a layout item does not delete the widget it refers to.
    while (QLayoutItem *item = host->takeAt(0))
        delete item;
    if (wide)
        host->addStretch(1);
    // Adding the column gives it the new host's widget as parent and takes it out of the other
    // view. The same form and QR card therefore serve both layouts, and typed text survives a
    // resize.
    host->addWidget(m_main, 0, Qt::AlignHCenter);
    if (wide)
        host->addStretch(1);
    m_content->setCurrentWidget(wide ? m_wideView : m_narrowView);
    // Making a view current raises it, which would cover the drag area.
    if (m_dragArea)
        m_dragArea->raise();
}

QWidget *LoginPage::buildIdentityPane()
{
    auto *pane = new QWidget;
    pane->setObjectName(QStringLiteral("login-identity-pane"));
    auto *outer = new QVBoxLayout(pane);
    outer->setContentsMargins(ShellStyle::Login::kIdentityPadding);
    auto *column = new QWidget;
    column->setMaximumWidth(ShellStyle::Login::kColumnMaxWidth);
    auto *box = new QVBoxLayout(column);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    box->addStretch(1);
    box->addWidget(new AppMark(ShellStyle::Login::kIdentityMark));
    box->addSpacing(ShellStyle::Login::kIdentityNameGap);
    box->addWidget(AppLabel::plain(QStringLiteral("Qv.Vuru"), ShellStyle::Login::kIdentityName));
    box->addSpacing(ShellStyle::Login::kIdentityPitchGap);
    auto *pitch = AppLabel::key(QStringLiteral("login.identityQvlife"), ShellStyle::Login::kIdentityPitch);
    pitch->setWordWrap(true);
    box->addWidget(pitch);
    box->addStretch(1);
    box->addWidget(AppLabel::key(QStringLiteral("settings.copyright"), ShellStyle::Login::kCopyright));
    outer->addWidget(column, 1);
    return pane;
}

QWidget *LoginPage::buildNarrowHeader()
{
    auto *header = new QWidget;
    auto *box = new QVBoxLayout(header);
    box->setContentsMargins(ShellStyle::Login::kNarrowHeaderPadding);
    box->setSpacing(0);
    box->addWidget(new AppMark(ShellStyle::Login::kNarrowMark), 0, Qt::AlignHCenter);
    box->addSpacing(ShellStyle::Login::kNarrowNameGap);
    box->addWidget(AppLabel::plain(QStringLiteral("Qv.Vuru"), ShellStyle::Login::kNarrowName), 0,
                   Qt::AlignHCenter);
    box->addSpacing(ShellStyle::Login::kNarrowTaglineGap);
    box->addWidget(AppLabel::key(QStringLiteral("login.tagline"), ShellStyle::Login::kNarrowTagline), 0,
                   Qt::AlignHCenter);
    return header;
}

// Builds one block for both loading and failure. Ring, icon and retry are all created here, and
// sync() picks which of them show.
QWidget *LoginPage::buildConfigStatus()
{
    auto *status = new QWidget;
    status->setObjectName(QStringLiteral("login-config-status"));
    status->setMaximumWidth(ShellStyle::Login::kConfigMaxWidth);
    auto *box = new QVBoxLayout(status);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    m_configRing = new AppSpinner(22, 2.2, &LoginTone::textMuted);
    box->addWidget(m_configRing, 0, Qt::AlignHCenter);
    m_configIcon = new AppIconView(kIconConfigFailed, 36, &LoginTone::textMuted);
    box->addWidget(m_configIcon, 0, Qt::AlignHCenter);
    box->addSpacing(ShellStyle::Login::kConfigTextGap);
    // The text is chosen when the label evaluates this function, so a change of m_configFailed
    // needs the refresh() in sync().
    m_configText = new AppLabel(ShellStyle::Login::kConfigText, [this] {
        return AppStrings::s(m_configFailed ? QStringLiteral("login.configFailed") : QStringLiteral("login.configLoading"));
    });
    m_configText->setAlignment(Qt::AlignCenter);
    box->addWidget(m_configText, 0, Qt::AlignHCenter);
    auto *retry = new TextButton(QStringLiteral("login.configRetry"));
    retry->setObjectName(QStringLiteral("login-config-retry"));
    // Retry starts a whole new probe, whose higher generation makes any older one still waiting
    // lose its say.
    connect(retry, &LoginPressable::clicked, this, &LoginPage::probeLoginEntries);
    // The wrapper carries the padding, so hiding it removes the gap along with the button.
    m_configRetry = new QWidget;
    auto *retryBox = new QVBoxLayout(m_configRetry);
    retryBox->setContentsMargins(ShellStyle::Login::kConfigRetryPadding);
    retryBox->addWidget(retry, 0, Qt::AlignHCenter);
    box->addWidget(m_configRetry, 0, Qt::AlignHCenter);
    return status;
}

// Derives visibility from three flags so that exactly one of QR card, status and form shows. In
// e-mail mode with the probe still loading, showForm is false and the status appears; once
// providers are known, the form replaces it. It can be called repeatedly, since it only reads the
// page's state.
void LoginPage::sync()
{
    if (!m_form)
        return;
    const bool showForm = !m_qrMode && !m_configLoading && !m_configFailed;
    m_qrCard->setVisible(m_qrMode);
    m_configStatus->setVisible(!m_qrMode && !showForm);
    m_form->setVisible(showForm);
    // Does nothing when the link already has this mode, as after setQrMode(), and the link's
    // callback is not run.
    m_modeLink->setQrMode(m_qrMode);

    m_configRing->setVisible(m_configLoading);
    m_configIcon->setVisible(!m_configLoading);
    m_configRetry->setVisible(m_configFailed);
    m_configText->refresh();

    // The form's sync ends in fitting the column.
    m_form->sync();
}
