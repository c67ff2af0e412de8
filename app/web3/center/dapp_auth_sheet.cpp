/*
 * Shows the consent question and reduces its outcome to one yes or no. A constant table maps scope
 * strings to text keys and glyph names, and the scope functions share one lookup with a fallback
 * for strings it lacks. The sheet stacks header, scope cards and note in a scroll area, with the
 * two buttons below it. open() puts the sheet in a frame and ties the buttons and the frame's
 * closing to one shared flag, so the first of them decides. show() wraps that in a coroutine that
 * resumes once the frame has closed.
 */
#include "app/web3/center/dapp_auth_sheet.h"

#include "app/core/l10n/app_strings.h"
#include "app/ui/app_button.h"
#include "app/ui/app_icons.h"
#include "app/ui/profile_chrome_dialog_frame.h"
#include "app/ui/theme_look.h"
#include "app/web3/center/dapp_center_widgets.h"
#include "app/ui/dapp_theme.h"
#include "app/web3/center/center_style.h"
#include "app/web3/center/dapp_visual_kit.h"
#include "app/web3/dapp/dapp_network_icon.h"

#include <QCoroSignal>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Holds plain literals so that the table can be constexpr. The two keys are looked up on each
// call, not stored as text.
struct ScopeMeta
{
    const char *scope;
    const char *titleKey;
    const char *descriptionKey;
    const char *glyph;
};

// A row here is all it takes to make a scope known. The row order has no effect on the dialog,
// whose cards follow the caller's list.
constexpr ScopeMeta kScopes[] = {
    {"profile", "dapp.scope.profile", "dapp.scope.profileDesc", "person"},
    {"profile:full", "dapp.scope.profileFull", "dapp.scope.profileFullDesc", "badge"},
    {"email", "dapp.scope.email", "dapp.scope.emailDesc", "mail"},
    {"wallet.read", "dapp.scope.wallet", "dapp.scope.walletDesc", "account_balance_wallet"},
    {"wallet.address.read", "dapp.scope.address", "dapp.scope.addressDesc", "qr_code"},
    {"payment.create", "dapp.scope.pay", "dapp.scope.payDesc", "payments"},
    {"payment.history", "dapp.scope.history", "dapp.scope.historyDesc", "receipt_long"},
};

// The match is exact and case-sensitive: "profile" does not find "profile:full", and "Email" finds
// nothing. The result points into the static table, so it stays valid, but callers must handle
// null.
const ScopeMeta *metaOf(const QString &scope)
{
    for (const ScopeMeta &m : kScopes) {
        if (scope == QLatin1String(m.scope))
            return &m;
    }
    return nullptr;
}

// fromRgba() keeps the alpha byte; the QColor constructor that takes a QRgb would drop it and turn
// translucent theme colours opaque.
QColor dappAuthSheetColor(QRgb rgba)
{
    return QColor::fromRgba(rgba);
}

// A painted box: background, optional border, radius.
class Box : public QWidget
{
public:
    // The fill is a function, not a colour, and is called on every paint, so the repaint requested
    // here is enough to pick up a new theme.
    Box(QRgb (*fill)(), qreal radius, bool border, QWidget *parent = nullptr)
        : QWidget(parent), m_fill(fill), m_radius(radius), m_border(border)
    {
        ThemeLook::follow(this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(m_border ? QPen(dappAuthSheetColor(DappTheme::divider()), Web3Style::AuthSheet::kBoxBorder) : Qt::NoPen);
        p.setBrush(dappAuthSheetColor(m_fill()));
        // The half-pixel inset keeps a one-pixel outline inside the widget: a 100 by 40 box is
        // drawn from 0.5 to 99.5 and from 0.5 to 39.5, so no edge is cut off.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
    }

private:
    QRgb (*m_fill)();
    qreal m_radius;
    bool m_border;
};

// One glyph in a fixed box.
class Glyph : public QWidget
{
public:
    // The colour is computed at paint time, as in Box, but through std::function, which also
    // accepts callables with captures.
    Glyph(QString name, int size, std::function<QColor()> color, QWidget *parent = nullptr)
        : QWidget(parent), m_name(std::move(name)), m_color(std::move(color))
    {
        setFixedSize(size, size);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        AppIcons::paintNamed(p, rect(), m_name, m_color());
    }

private:
    QString m_name;
    std::function<QColor()> m_color;
};

// The card is returned without a parent. The caller must add it to a layout that is already
// installed on a widget, which then takes ownership.
QWidget *scopeCard(const QString &scope)
{
    using namespace Web3Style::AuthSheet;
    auto *card = new Box(&DappTheme::surfaceAlt, kScopeRadius, true);
    card->setObjectName(QStringLiteral("dappScopeCard"));
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(kScopePadding);
    row->setSpacing(kScopeSpacing);
    auto *iconBox = new Box(&DappTheme::brandSoft, kScopeTileRadius, false, card);
    iconBox->setFixedSize(kScopeTile, kScopeTile);
    auto *iconRow = new QHBoxLayout(iconBox);
    iconRow->setContentsMargins(kScopeTilePadding);
    iconRow->addWidget(
        new Glyph(DappScopes::glyph(scope), kScopeGlyph, [] { return dappAuthSheetColor(DappTheme::kAccent); }, iconBox));
    row->addWidget(iconBox, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(kScopeTextsSpacing);
    texts->addWidget(dappPlainLabel(DappScopes::title(scope), kScopeTitle, card));
    // A scope missing from the table, say "foo.bar", shows its raw string as the title and a
    // generic warning text here. Calling description() for it would only repeat the raw string.
    auto *desc = dappPlainLabel(DappScopes::known(scope) ? DappScopes::description(scope)
                                                         : AppStrings::s(QStringLiteral("dapp.unknownScope")),
                                kScopeText, card);
    // Long descriptions make the card taller instead of wider.
    desc->setWordWrap(true);
    texts->addWidget(desc);
    row->addLayout(texts, 1);
    return card;
}

} // namespace

bool DappScopes::known(const QString &scope)
{
    return metaOf(scope) != nullptr;
}

QString DappScopes::title(const QString &scope)
{
    const ScopeMeta *m = metaOf(scope);
    return m ? AppStrings::s(QLatin1String(m->titleKey)) : scope;
}

QString DappScopes::description(const QString &scope)
{
    const ScopeMeta *m = metaOf(scope);
    return m ? AppStrings::s(QLatin1String(m->descriptionKey)) : scope;
}

QString DappScopes::glyph(const QString &scope)
{
    const ScopeMeta *m = metaOf(scope);
    // An unknown scope still gets a glyph, so its tile is not left blank.
    return m ? QLatin1String(m->glyph) : QStringLiteral("help_outline");
}

// Surrounding spaces are trimmed before parsing. Text without a scheme, such as "shop/start",
// parses as a valid relative path with no host, so it gives an empty result as well.
QString DappAuthSheet::hostOf(const std::optional<QString> &homeUrl)
{
    if (!homeUrl || homeUrl->trimmed().isEmpty())
        return {};
    const QUrl url(homeUrl->trimmed());
    return url.isValid() ? url.host() : QString();
}

DappAuthSheet::DappAuthSheet(const DappInfo &dapp, const QStringList &scopes, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("dappAuthSheet"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    auto *content = new QWidget;
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(Web3Style::AuthSheet::kPadding);
    col->setSpacing(Web3Style::AuthSheet::kSpacing);
    buildHeader(*col, content, dapp);
    buildScopes(*col, content, scopes);
    buildNote(*col, content);
    // Takes up the spare height, so that a short list of cards stays at the top at its natural
    // size.
    col->addStretch();
    scroll->setWidget(content);
    content->setAutoFillBackground(false); // setWidget() turned it on
    // Only the scroll area stretches. The buttons are added to the outer layout after it, so they
    // stay visible however many scopes are listed.
    outer->addWidget(scroll, 1);
    buildActions(*outer);
    // Each scope raises the minimum height until the limit is reached; beyond that the list
    // scrolls.
    setMinimumHeight(std::min(Web3Style::AuthSheet::kMinHeightLimit,
                              Web3Style::AuthSheet::kMinHeightBase + Web3Style::AuthSheet::kMinHeightPerScope * int(scopes.size())));
}

// The DApp's icon, its name, its host and what it asks for.
void DappAuthSheet::buildHeader(QVBoxLayout &col, QWidget *content, const DappInfo &dapp)
{
    using namespace Web3Style::AuthSheet;
    auto *header = new QHBoxLayout;
    header->setSpacing(kHeaderSpacing);
    auto *icon = dappIcon(dapp.iconUrl, kIcon, true, content);
    header->addWidget(icon, 0, Qt::AlignTop);
    auto *htexts = new QVBoxLayout;
    htexts->setSpacing(kHeaderTextsSpacing);
    // dappLabel() is given a string key and dappPlainLabel() finished text. A DApp's own name must
    // take the second path, while the fallback title is a key.
    auto *name = dapp.name.isEmpty() ? dappLabel(QStringLiteral("dapp.authTitle"), kName, content)
                                     : dappPlainLabel(dapp.name, kName, content);
    name->setObjectName(QStringLiteral("dappAuthName"));
    htexts->addWidget(name);
    const QString host = hostOf(dapp.homeUrl);
    // Without a usable host the chip is left out, so no empty pill appears under the name.
    if (!host.isEmpty()) {
        auto *chip = new DappPill(host, &DappTheme::surfaceSoft, &DappTheme::textSecondary, content);
        chip->setObjectName(QStringLiteral("dappAuthHost"));
        htexts->addWidget(chip);
    }
    auto *ask = new QHBoxLayout;
    ask->setSpacing(kAskSpacing);
    ask->addWidget(new Glyph(QStringLiteral("verified_user"), kAskGlyph, [] {
        QColor a = dappAuthSheetColor(DappTheme::kAccent);
        a.setAlphaF(Web3Style::AuthSheet::kAskGlyphAlpha);
        return a;
    }, content));
    ask->addWidget(dappLabel(QStringLiteral("dapp.authAsk"), kAsk, content), 1);
    htexts->addLayout(ask);
    header->addLayout(htexts, 1);
    col.addLayout(header);
    col.addSpacing(kScopesGap);
}

// The label of the scopes, marked with an accent bar, then a card per scope.
void DappAuthSheet::buildScopes(QVBoxLayout &col, QWidget *content, const QStringList &scopes)
{
    using namespace Web3Style::AuthSheet;
    auto *labelRow = new QHBoxLayout;
    labelRow->setSpacing(kScopesLabelSpacing);
    // The accent is a constant, not a function like the other fills. The lambda has no captures,
    // so it converts to the function pointer Box expects.
    auto *bar = new Box([] { return DappTheme::kAccent; }, kScopesMarkRadius, false, content);
    bar->setFixedSize(kScopesMark);
    labelRow->addWidget(bar);
    labelRow->addWidget(dappLabel(QStringLiteral("dapp.authAskScopes"), kScopesLabel, content), 1);
    col.addLayout(labelRow);
    // One card per entry, in the caller's order: a repeated scope gives two cards, and an empty
    // list leaves the label with nothing below it.
    for (const QString &scope : scopes)
        col.addWidget(scopeCard(scope));
}

// The note that an authorization can be revoked later.
void DappAuthSheet::buildNote(QVBoxLayout &col, QWidget *content)
{
    using namespace Web3Style::AuthSheet;
    auto *note = new Box(&DappTheme::noteBg, kNoteRadius, false, content);
    auto *noteRow = new QHBoxLayout(note);
    noteRow->setContentsMargins(kNotePadding);
    noteRow->setSpacing(kNoteSpacing);
    // Top alignment keeps the lock beside the first line when the note wraps.
    noteRow->addWidget(
        new Glyph(QStringLiteral("lock"), kNoteGlyph, [] { return dappAuthSheetColor(DappTheme::textMuted()); }, note), 0,
        Qt::AlignTop);
    auto *noteText = dappLabel(QStringLiteral("dapp.authRevokeHint"), kNote, note);
    noteText->setWordWrap(true);
    noteRow->addWidget(noteText, 1);
    col.addWidget(note);
}

// "Deny" and "Allow" at the bottom right.
void DappAuthSheet::buildActions(QVBoxLayout &outer)
{
    auto *actions = new QHBoxLayout;
    actions->setContentsMargins(Web3Style::AuthSheet::kActionsPadding);
    actions->setSpacing(Web3Style::AuthSheet::kActionsSpacing);
    actions->addStretch();
    auto *deny = new AppButton(AppButton::Kind::Text, [] { return AppStrings::s(QStringLiteral("dapp.deny")); }, this);
    deny->setObjectName(QStringLiteral("dappAuthDeny"));
    deny->setForeground(&DappTheme::textSecondary);
    auto *allow =
        new AppButton(AppButton::Kind::Filled, [] { return AppStrings::s(QStringLiteral("dapp.agreeAuth")); }, this);
    allow->setObjectName(QStringLiteral("dappAuthAllow"));
    allow->setBackground(&DappTheme::consentFill);
    allow->setForeground(&DappTheme::onFill);
    actions->addWidget(deny);
    actions->addWidget(allow);
    outer.addLayout(actions);
    // The buttons only report the answer. Closing the frame and ignoring a second click are left
    // to the handlers in open(), so a sheet built directly does neither.
    connect(deny, &QAbstractButton::clicked, this, [this] { emit answered(false); });
    connect(allow, &QAbstractButton::clicked, this, [this] { emit answered(true); });
    m_allow = allow;
    m_deny = deny;
}

// `done` may be empty. When set, it runs at most once, and for a button press it runs before the
// frame is asked to close.
DappAuthSheet *DappAuthSheet::open(QWidget *context, const DappInfo &dapp, const QStringList &scopes,
                                   std::function<void(bool)> done)
{
    auto *sheet = new DappAuthSheet(dapp, scopes);
    ProfileChromeDialogFrame *frame = ProfileChromeDialogFrame::open(context, AppStrings::s(QStringLiteral("dapp.authTitle")), sheet,
                                                            Web3Style::AuthSheet::kWidth, 0, {}, DappTheme::barrier());
    frame->setColors(&DappTheme::panel, &DappTheme::textPrimary);
    // The frame exists only from here on, so frame() is null for a sheet that was built without
    // open().
    sheet->m_frame = frame;
    // Shared by both handlers below, which outlive this function. After "Allow" the flag is set,
    // done(true) runs and the frame closes; the closed handler then finds the flag set and does
    // not add a done(false).
    auto answered = std::make_shared<bool>(false);
    // The frame is also the context object, so the connection ends with it and the captured
    // pointer is not used after its deletion.
    connect(sheet, &DappAuthSheet::answered, frame, [frame, answered, done](bool allowed) {
        if (*answered)
            return;
        *answered = true;
        if (done)
            done(allowed);
        frame->closeDialog();
    });
    // Closing the frame without pressing a button counts as a denial.
    connect(frame, &ProfileChromeDialogFrame::closed, frame, [answered, done] {
        if (*answered)
            return;
        *answered = true;
        if (done)
            done(false);
    });
    return sheet;
}

// The DApp and the scopes are taken by value, because a coroutine can outlive the caller's
// arguments once it suspends. `context` is used only before the wait.
QCoro::Task<bool> DappAuthSheet::show(QWidget *context, DappInfo dapp, QStringList scopes)
{
    // Shared ownership keeps the slot valid for the callback even if the coroutine is destroyed
    // first. The optional tells "no answer yet" from a denial.
    auto result = std::make_shared<std::optional<bool>>();
    DappAuthSheet *sheet = open(context, dapp, scopes, [result](bool allowed) { *result = allowed; });
    QPointer<ProfileChromeDialogFrame> frame = sheet->frame();
    // If the frame is already closed or gone, its signal has been missed and waiting for it would
    // never resume.
    if (frame && !frame->isClosed()) {
        auto closed = qCoro(frame.data(), &ProfileChromeDialogFrame::closed); // named: g++ 12 and temporary awaiters
        co_await closed;
    }
    // A button press stores its answer before the frame closes, so it is present here. A missing
    // answer reads as a denial.
    co_return result->value_or(false);
}
