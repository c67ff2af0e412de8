/*
 * Builds the settings page as one scrolling column of sections and connects it to the theme
 * controller and the session. The choice cards keep no selection of their own: each gets one
 * lambda that asks the controller whether it is chosen and another that writes the choice back.
 * The controller and the session may both be null; the cards then show nothing chosen and ignore
 * clicks. Clearing the chat history is the one asynchronous path: onClear asks for confirmation,
 * awaits the session and reports in a snack bar, while m_clearBusy keeps a second run out.
 */
#include "app/shell/settings/settings_page.h"

#include "app/core/l10n/app_strings.h"
#include "app/core/theme/theme_controller.h"
#include "app/ui/app_button.h"
#include "app/ui/app_confirm_dialog.h"
#include "app/ui/app_icons.h"
#include "app/ui/app_label.h"
#include "app/ui/app_snack_bar.h"
#include "app/ui/window_chrome.h"
#include "app/shell/session/session_port.h"
#include "app/shell/settings/settings_referral.h"
#include "app/shell/settings/settings_widgets.h"
#include "app/shell/settings/settings_style.h"
#include "platform/log.h"
#include "platform/window_context.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <exception>

namespace {

constexpr uint kIconLight = 0xF162;
constexpr uint kIconDark = 0xEF9F;
constexpr uint kIconSystem = 0xEFB2;
constexpr uint kIconAppearance = 0xF24F;
// This value is above 0xFFFF, so a 16-bit character type could not hold all of these constants.
constexpr uint kIconFontSize = 0xF021E;
constexpr uint kIconLanguage = 0xF83F;
constexpr uint kIconStorage = 0xEF56;
constexpr uint kIconAccount = 0xF275;
constexpr uint kIconAbout = 0xF815;
constexpr uint kIconClear = 0xF696;
constexpr uint kIconClearConfirm = 0xEFAB;

QColor rgba(QRgb v)
{
    // fromRgba keeps the alpha of `v`; the QColor constructor that takes a QRgb would drop it.
    return QColor::fromRgba(v);
}

// Centred text in `box` in a look, at another weight when given (sizes follow the font scale).
void centredText(QPainter &p, const QRectF &box, const QString &text, const TextLook &look, QColor color,
                 int weight = 0)
{
    p.setFont(ThemeLook::font(look.size, weight ? weight : look.weight, look.letterSpacing));
    p.setPen(color);
    p.drawText(box, Qt::AlignCenter, text);
}

// A choice's label: its weight follows whether it is chosen.
int labelWeight(bool selected)
{
    return selected ? ShellStyle::Settings::kChoiceLabelSelectedWeight : ShellStyle::Settings::kChoiceLabel.weight;
}

// The height of a chosen choice's label line (the taller of the two weights).
qreal labelLine()
{
    const TextLook &look = ShellStyle::Settings::kChoiceLabel;
    return QFontMetricsF(ThemeLook::font(look.size, ShellStyle::Settings::kChoiceLabelSelectedWeight)).height();
}

// The size of "Aa" on the font card of a scale.
qreal faceSize(double scale)
{
    // Grows in a straight line from the first preset, which gets exactly kFaceSize; a scale 0.1
    // above it adds a tenth of kFaceSizePerScale.
    return ShellStyle::Settings::kFaceSize + (scale - ThemeController::fontScalePresets.front().value) * ShellStyle::Settings::kFaceSizePerScale;
}

// Puts the cells side by side at equal widths, since each has the same stretch. The layout makes
// them children of the returned widget, which has no parent yet: the caller must place it in a
// layout.
QWidget *row(QList<QWidget *> cells, int spacing)
{
    auto *widget = new QWidget;
    auto *layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget *cell : cells)
        layout->addWidget(cell, 1);
    return widget;
}

// The background of the page and the centred column.
class PageColumn : public QWidget
{
public:
    using QWidget::QWidget;
    // Asks for the full column width whatever the content needs, while the height still comes from
    // the layout inside.
    QSize sizeHint() const override { return {ShellStyle::Settings::kColumnMaxWidth, QWidget::sizeHint().height()}; }
};

} // namespace

// Looks up what the page needs from the window and hands it to the other constructor.
// SessionPort::of may make the session port here if the window has none yet. A null window leaves
// both null.
SettingsPage::SettingsPage(WindowContext *window, QWidget *parent)
    : SettingsPage(window ? window->find<ThemeController>() : nullptr, window ? SessionPort::of(*window) : nullptr,
                   parent)
{
}

SettingsPage::SettingsPage(ThemeController *theme, SessionPort *session, QWidget *parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_session(session)
{
    setObjectName(QStringLiteral("settings-page"));
    // Needs m_session to be set already, because it decides whether there is an account section.
    build();
    if (m_theme)
        connect(m_theme, &ThemeController::changed, this, [this] { update(); });
    ThemeLook::follow(this, [this] {
        // findChildren searches the whole tree at each notice, so widgets added after construction
        // are repainted too.
        for (QWidget *w : findChildren<QWidget *>())
            w->update();
    });
}

void SettingsPage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), rgba(AppTheme::pageGray()));
}

void SettingsPage::build()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // The strip sits outside the scroll area, so it stays at the top while the sections scroll.
    auto *drag = WindowChrome::dragArea();
    drag->setFixedHeight(ShellStyle::Settings::kDragStrip);
    outer->addWidget(drag);

    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content takes the viewport's width, so long texts wrap; with the horizontal bar off they
    // could not be scrolled sideways.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto *holder = new QWidget;
    holder->setAutoFillBackground(false);
    auto *centre = new QHBoxLayout(holder);
    centre->setContentsMargins(0, 0, 0, 0);
    auto *column = new PageColumn;
    column->setMaximumWidth(ShellStyle::Settings::kColumnMaxWidth);
    centre->addStretch(1);
    // The column prefers its maximum width and gives way in a narrower window. In a wider one the
    // two stretches share the rest equally and centre it: a surplus of 200 leaves 100 on each
    // side.
    centre->addWidget(column, 100);
    centre->addStretch(1);
    auto *list = new QVBoxLayout(column);
    list->setContentsMargins(ShellStyle::Settings::kColumnPadding);
    list->setSpacing(ShellStyle::Settings::kSectionSpacing);
    list->addWidget(brandHeader());
    list->addWidget(new SettingsSection(kIconAppearance, QStringLiteral("settings.appearance"), appearance()));
    list->addWidget(new SettingsSection(kIconFontSize, QStringLiteral("settings.fontSize"), fontSize()));
    list->addWidget(new SettingsSection(kIconLanguage, QStringLiteral("settings.language"), language()));
    list->addWidget(new SettingsSection(kIconStorage, QStringLiteral("settings.storage"), storage()));
    // Checked once, while the page is built; a session that changes its kind later neither adds
    // nor removes the section.
    if (m_session && m_session->isQvVizoSession()) {
        m_account = new SettingsSection(kIconAccount, QStringLiteral("settings.account"),
                                        new ReferralSection(m_session));
        m_account->setObjectName(QStringLiteral("settings-account"));
        list->addWidget(m_account);
    }
    list->addWidget(new SettingsSection(kIconAbout, QStringLiteral("settings.about"), about()));
    // Takes up the spare height in a tall window, so the sections stay together at the top.
    list->addStretch(1);
    // The scroll area takes ownership of the holder. The holder must have its layout before this
    // call, or Qt would not show it properly.
    scroll->setWidget(holder);
    outer->addWidget(scroll, 1);
}

QWidget *SettingsPage::brandHeader()
{
    auto *card = new SettingsCard;
    card->setObjectName(QStringLiteral("settings-brand-header"));
    auto *layout = new QHBoxLayout(card);
    layout->setContentsMargins(ShellStyle::Settings::kHeaderPadding);
    layout->setSpacing(ShellStyle::Settings::kHeaderSpacing);

    class Logo : public QWidget
    {
    public:
        // The fixed size keeps the layout from stretching the logo.
        Logo() { setFixedSize(ShellStyle::Settings::kLogo, ShellStyle::Settings::kLogo); }

    protected:
        void paintEvent(QPaintEvent *) override
        {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(rgba(AppTheme::accent()));
            p.drawRoundedRect(QRectF(rect()), ShellStyle::Settings::kLogoRadius, ShellStyle::Settings::kLogoRadius);
            centredText(p, rect(), QStringLiteral("Qv"), ShellStyle::Settings::kLogoText, Qt::white);
        }
    };
    layout->addWidget(new Logo);

    auto *names = new QVBoxLayout;
    names->setSpacing(ShellStyle::Settings::kNamesSpacing);
    // With its twin below, this centres the two lines against the height of the header.
    names->addStretch(1);
    names->addWidget(AppLabel::plain(QStringLiteral("Qv.Vuru"), ShellStyle::Settings::kProductName));
    names->addWidget(AppLabel::key(QStringLiteral("settings.desktopClient"), ShellStyle::Settings::kProductLine));
    names->addStretch(1);
    // The names take all spare width, which pushes the version pill to the right edge.
    layout->addLayout(names, 1);

    auto *pill = new SettingsCard;
    // The function itself is stored, not its present colour, so the card can ask again after a
    // theme change.
    pill->background = &AppTheme::pageGray;
    pill->fullyRounded = true;
    auto *pillLayout = new QHBoxLayout(pill);
    pillLayout->setContentsMargins(ShellStyle::Settings::kHeaderPillPadding);
    pillLayout->addWidget(AppLabel::plain(version(), ShellStyle::Settings::kHeaderVersion));
    layout->addWidget(pill, 0, Qt::AlignVCenter);
    return card;
}

QWidget *SettingsPage::appearance()
{
    struct Option {
        const char *name;
        const char *key;
        ThemeMode mode;
        uint icon;
    };
    const Option options[] = {{"light", "settings.themeLight", ThemeMode::Light, kIconLight},
                              {"dark", "settings.themeDark", ThemeMode::Dark, kIconDark},
                              {"system", "settings.themeSystem", ThemeMode::System, kIconSystem}};
    using namespace ShellStyle::Settings;
    QList<QWidget *> cards;
    // Adds up the parts that the paint lambda stacks from top to bottom. The label gets what is
    // left under the icon, so a part added there must be added here as well.
    const int height = qRound(kThemePreview + kThemeIconGap + kThemeIcon + kThemeLabelGap) + qRound(labelLine());
    for (const Option &o : options) {
        // The lambdas outlive this function and its `options` array, so they capture copies; a
        // reference to `o` would dangle.
        const QString name = QString::fromLatin1(o.name);
        const QString key = QString::fromLatin1(o.key);
        const ThemeMode mode = o.mode;
        const uint icon = o.icon;
        // The first lambda compares the chosen mode, not the look in effect: with "system" chosen
        // only the third card is marked, whether the system is light or dark.
        auto *card = new ChoiceCard(
            [this, mode] { return m_theme && m_theme->themeMode() == mode; },
            [this, mode] {
                if (m_theme)
                    m_theme->setThemeMode(mode);
            },
            height,
            [name, key, icon](QPainter &p, const QRectF &box, bool selected) {
                paintThemePreview(p, QRectF(box.left(), box.top(), box.width(), kThemePreview), name);
                // The icon is centred across the card: in a box 120 wide, an icon of 20 starts 50
                // from the left.
                const QRectF iconBox(box.center().x() - kThemeIcon / 2, box.top() + kThemePreview + kThemeIconGap, kThemeIcon,
                                     kThemeIcon);
                AppIcons::paint(p, iconBox, icon, rgba(selected ? AppTheme::accent() : AppTheme::textSecondary()));
                const QRectF label(box.left(), iconBox.bottom() + kThemeLabelGap, box.width(),
                                   box.bottom() - iconBox.bottom() - kThemeLabelGap);
                centredText(p, label, AppStrings::s(key), kChoiceLabel,
                            rgba(selected ? AppTheme::textPrimary() : AppTheme::textSecondary()), labelWeight(selected));
            });
        // Gives names such as "settings-theme-dark".
        card->setObjectName(QStringLiteral("settings-theme-") + name);
        cards << card;
    }
    return row(cards, kChoiceSpacing);
}

QWidget *SettingsPage::fontSize()
{
    using namespace ShellStyle::Settings;
    // Matched to the presets by position and read without a bounds check, so a new preset needs a
    // name here, in the same order.
    const char *names[] = {"small", "standard", "large"};
    QList<QWidget *> cards;
    int i = 0;
    for (const auto &preset : ThemeController::fontScalePresets) {
        const double scale = preset.value;
        const QString key = QString::fromLatin1(preset.labelKey);
        const qreal size = faceSize(scale);
        // One height for the row: that of the largest face.
        const qreal largest = faceSize(ThemeController::fontScalePresets.back().value);
        // Mirrors the stack in the paint lambda: face, gap, label line. pixelSize() is -1 for a
        // font sized in points, so both places rely on ThemeLook::font setting pixels. The last
        // preset must be the largest, or a bigger face would not fit.
        const int height = qRound(ThemeLook::font(largest, kFaceWeight).pixelSize() + kFaceLabelGap + labelLine());
        // The scales are compared exactly, which works while the controller returns the very value
        // a card gave it. A scale between two presets marks no card.
        auto *card = new ChoiceCard(
            [this, scale] { return m_theme && m_theme->fontScale() == scale; },
            [this, scale] {
                if (m_theme)
                    m_theme->setFontScale(scale);
            },
            std::max(height, kFontCardMinHeight),
            [key, size](QPainter &p, const QRectF &box, bool selected) {
                const QFont face = ThemeLook::font(size, kFaceWeight);
                const qreal faceHeight = face.pixelSize(); // line height 1.0
                const qreal labelHeight = labelLine();
                // Centres face, gap and label as one block: with a face of 30, a gap of 6 and a
                // label line of 16 the block is 52 high and starts 26 above the centre.
                const qreal top = box.center().y() - (faceHeight + kFaceLabelGap + labelHeight) / 2;
                p.setFont(face);
                p.setPen(rgba(selected ? AppTheme::accent() : AppTheme::textPrimary()));
                p.drawText(QRectF(box.left(), top, box.width(), faceHeight), Qt::AlignCenter, QStringLiteral("Aa"));
                centredText(p, QRectF(box.left(), top + faceHeight + kFaceLabelGap, box.width(), labelHeight),
                            AppStrings::s(key), kChoiceLabel, rgba(AppTheme::textSecondary()), labelWeight(selected));
            });
        card->setObjectName(QStringLiteral("settings-font-") + QString::fromLatin1(names[i++]));
        cards << card;
    }
    auto *block = new QWidget;
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(ShellStyle::Settings::kFontSpacing);
    column->addWidget(row(cards, kChoiceSpacing));
    auto *preview = new SettingsCard;
    // A QRgb of 0 has alpha 0, which is fully transparent.
    preview->background = [] { return QRgb(0); };
    preview->radius = kPreviewCardRadius;
    auto *previewLayout = new QVBoxLayout(preview);
    previewLayout->setContentsMargins(ShellStyle::Settings::kPreviewPadding);
    auto *text = AppLabel::key(QStringLiteral("settings.fontPreview"), ShellStyle::Settings::kPreviewText);
    // Lets a long translation take more lines instead of widening the column.
    text->setWordWrap(true);
    previewLayout->addWidget(text);
    column->addWidget(preview);
    // The font cards change height with the scale.
    ThemeLook::follow(block, [cards] {
        // The copied pointers are good for as long as `block` lives, because the cards are its
        // descendants.
        for (QWidget *card : cards)
            card->updateGeometry();
    });
    return block;
}

QWidget *SettingsPage::language()
{
    struct Option {
        const char *code;
        const char *key;
        const char *face;
    };
    using namespace ShellStyle::Settings;
    // untranslated: each language's mark is written in that language
    const Option options[] = {{"zh", "settings.languageZh", "中"}, {"en", "settings.languageEn", "En"}};
    QList<QWidget *> cards;
    for (const Option &o : options) {
        const QString code = QString::fromLatin1(o.code);
        const QString key = QString::fromLatin1(o.key);
        // The Chinese mark lies outside Latin-1, so this one is read as UTF-8; the codes and keys
        // are plain ASCII.
        const QString face = QString::fromUtf8(o.face);
        // The locale must equal the code exactly: "zh" marks the first card, while a longer form
        // such as "zh_CN" would mark none.
        auto *card = new ChoiceCard(
            [this, code] { return m_theme && m_theme->locale() == code; },
            [this, code] {
                if (m_theme)
                    m_theme->setLocale(code);
            },
            kLanguageHeight,
            [key, face](QPainter &p, const QRectF &box, bool selected) {
                const QFont labelFont = ThemeLook::font(kLanguageName.size, labelWeight(selected));
                const QString label = AppStrings::s(key);
                const qreal labelWidth = QFontMetricsF(labelFont).horizontalAdvance(label);
                // Centres mark, gap and name as one group: with a mark of 28, a gap of 8 and a
                // name 44 wide the group is 80 wide and starts 40 left of the centre. The name is
                // measured at the weight it is drawn in, so the group can shift slightly when the
                // card is chosen.
                const qreal left = box.center().x() - (kLanguageMark + kLanguageMarkGap + labelWidth) / 2;
                const QRectF faceBox(left, box.center().y() - kLanguageMark / 2, kLanguageMark, kLanguageMark);
                // On the chosen card the mark's square is a thin tint of the accent, so that the
                // character drawn in the full accent stands out on it.
                QColor faceFill = rgba(selected ? AppTheme::accent() : AppTheme::cardBg());
                if (selected)
                    faceFill.setAlphaF(kLanguageMarkTint);
                p.setPen(Qt::NoPen);
                p.setBrush(faceFill);
                p.drawRoundedRect(faceBox, kLanguageMarkRadius, kLanguageMarkRadius);
                centredText(p, faceBox, face, kLanguageMarkText,
                            rgba(selected ? AppTheme::accent() : AppTheme::textSecondary()));
                // centredText has just set its own font and pen, so both are set again for the
                // name.
                p.setFont(labelFont);
                p.setPen(kLanguageName.ink());
                // The slack is left out of the centring above. As the text is aligned left, it
                // only adds room at the right, where rounding could otherwise cut the last letter.
                p.drawText(QRectF(faceBox.right() + kLanguageMarkGap, box.top(), labelWidth + kLanguageNameSlack, box.height()),
                           Qt::AlignVCenter | Qt::AlignLeft, label);
            });
        card->setObjectName(QStringLiteral("settings-lang-") + code);
        cards << card;
    }
    return row(cards, kChoiceSpacing);
}

QWidget *SettingsPage::storage()
{
    auto *block = new QWidget;
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(AppLabel::key(QStringLiteral("settings.clearChat"), ShellStyle::Settings::kRowTitle));
    column->addSpacing(ShellStyle::Settings::kTitleGap);
    auto *hint = AppLabel::key(QStringLiteral("settings.clearChatHint"), ShellStyle::Settings::kRowHint);
    hint->setWordWrap(true);
    column->addWidget(hint);
    column->addSpacing(ShellStyle::Settings::kActionGap);
    // The text is a function of m_clearBusy, so setClearBusy changes it without setting a new
    // text.
    m_clearButton = new AppButton(AppButton::Kind::Text, [this] {
        return AppStrings::s(m_clearBusy ? QStringLiteral("common.loading") : QStringLiteral("settings.clearChatAction"));
    });
    m_clearButton->setObjectName(QStringLiteral("settings-clear-chat"));
    m_clearButton->setIcon(kIconClear, ShellStyle::Settings::kClearIcon);
    m_clearButton->setForeground(lightDark(ShellStyle::Settings::kClearInkLight, ShellStyle::Settings::kClearInk));
    m_clearButton->setTextWeight(ShellStyle::Settings::kClearWeight);
    m_clearButton->setHorizontalPadding(ShellStyle::Settings::kTextButtonPadding);
    connect(m_clearButton, &QAbstractButton::clicked, this, &SettingsPage::onClear);
    // The alignment keeps the button at its own width; without it the layout would stretch it
    // across the column.
    column->addWidget(m_clearButton, 0, Qt::AlignLeft);
    return block;
}

void SettingsPage::setClearBusy(bool busy)
{
    // Set first, because the button's text function reads it.
    m_clearBusy = busy;
    m_clearButton->setBusy(busy);
    // A disabled button sends no clicks, which backs up the check at the top of onClear.
    m_clearButton->setEnabled(!busy);
    // The two texts differ in width, so the layout has to measure the button again.
    m_clearButton->updateGeometry();
}

void SettingsPage::onClear()
{
    if (m_clearBusy)
        return;
    // The page goes in as a parameter, not as a capture: parameters are copied into the
    // coroutine's frame, while captures belong to the lambda object, which is gone after this
    // statement. A QCoro task starts at once and runs on although the returned Task is dropped.
    [](QPointer<SettingsPage> page) -> QCoro::Task<void> {
        AppConfirmOptions options;
        options.confirmLabel = AppStrings::s(QStringLiteral("settings.clearChatAction"));
        options.tone = AppConfirmTone::Danger;
        options.icon = kIconClearConfirm;
        options.dialogKey = QStringLiteral("settings-clear-chat-dialog");
        options.confirmKey = QStringLiteral("settings-clear-chat-confirm");
        const QString title = AppStrings::s(QStringLiteral("settings.clearChat"));
        const QString message = AppStrings::s(QStringLiteral("settings.clearChatConfirm"));
        const std::optional<bool> answer = co_await showAppConfirmDialog(page, title, message, options);
        // The page may have been destroyed while the dialog was open, or another run may have
        // begun. `answer != true` stops for a plain no as well as for no answer.
        if (!page || answer != true || page->m_clearBusy)
            co_return;
        // A guarded copy of its own, so the session can be checked and used without going through
        // the page.
        QPointer<SessionPort> session = page->m_session;
        page->setClearBusy(true);
        QString failure;
        bool failed = false;
        try {
            // A missing session takes the same path as a failed clearing: it is logged and the
            // user is told.
            if (!session)
                throw std::runtime_error("no session");
            co_await session->clearAllLocalChatHistory();
        } catch (const std::exception &e) {
            failed = true;
            failure = QString::fromUtf8(e.what());
        }
        // Logged before the page is checked, so a failure is recorded even when the page was
        // closed meanwhile.
        if (failed)
            qv::log::line(qv::log::shell(), u"", QStringLiteral("settings clear chat: ") + failure);
        // The page can also go away during the clearing, so it is checked again after that wait.
        if (!page)
            co_return;
        AppSnackBar::show(page, AppStrings::s(failed ? QStringLiteral("settings.clearChatFailed")
                                                     : QStringLiteral("settings.clearChatDone")));
        // Reached after success and after a caught failure alike, so the button can be used again
        // in both cases.
        page->setClearBusy(false);
    }(this);
}

QWidget *SettingsPage::about()
{
    auto *block = new QWidget;
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *versionRow = new QHBoxLayout;
    versionRow->addWidget(AppLabel::key(QStringLiteral("settings.version"), ShellStyle::Settings::kVersionLabel));
    // Pushes the version pill to the right edge of the row.
    versionRow->addStretch(1);
    auto *pill = new SettingsCard;
    pill->background = &AppTheme::pageGray;
    pill->border = {};
    pill->fullyRounded = true;
    auto *pillLayout = new QHBoxLayout(pill);
    pillLayout->setContentsMargins(ShellStyle::Settings::kVersionPillPadding);
    pillLayout->addWidget(AppLabel::plain(version(), ShellStyle::Settings::kVersion));
    versionRow->addWidget(pill);
    column->addLayout(versionRow);
    column->addSpacing(ShellStyle::Settings::kAboutGap);
    // A card without border or rounding, 1 high, serves as the dividing line; its colour comes
    // from a theme function like the other cards' backgrounds.
    auto *divider = new SettingsCard;
    divider->background = &AppTheme::listSep;
    divider->border = {};
    divider->radius = 0;
    divider->setFixedHeight(1);
    column->addWidget(divider);
    column->addSpacing(ShellStyle::Settings::kAboutGap);
    auto *copyright = AppLabel::key(QStringLiteral("settings.copyright"), ShellStyle::Settings::kCopyright);
    // The notice may run over several lines in a narrow window.
    copyright->setWordWrap(true);
    column->addWidget(copyright);
    column->addSpacing(ShellStyle::Settings::kAboutGap);
    return block;
}
