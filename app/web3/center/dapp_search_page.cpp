/*
 * Lets the user find DApps by keyword, by category or by both. Enter, a category tap and emptying
 * the field all lead to search(), which records the query, shows a skeleton, asks the port for the
 * first page and keeps the reply only if the query is still the current one. What the body shows
 * is derived by bodyState() from the keyword, category, loading flag and results, so rebuildBody()
 * has to follow each change to them. Opening a result is left to the callback given to the
 * constructor.
 */
#include "app/web3/center/dapp_search_page.h"

#include "app/core/l10n/app_strings.h"
#include "app/im/account/halvento_surface_policy.h"
#include "app/ui/app_icon_button.h"
#include "app/ui/app_search_field.h"
#include "app/ui/theme_look.h"
#include "app/web3/center/dapp_center_port.h"
#include "app/web3/center/dapp_center_widgets.h"
#include "app/ui/dapp_theme.h"
#include "app/web3/center/center_style.h"
#include "app/web3/center/dapp_visual_kit.h"
#include "app/web3/dapp/dapp_network_icon.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// One category chip; the selected one is filled with the accent.
AppButton *categoryChip(const QString &text, bool selected, QWidget *parent)
{
    // The colours are handed over as functions, not values, so they can be asked for again when
    // the theme changes.
    AppButton::Style style;
    if (selected) {
        // The accent a little deeper, so that the label reads on it.
        style.fill = &DappTheme::consentFill;
        style.foreground = &DappTheme::onFill;
    } else {
        style.fill = &DappTheme::surfaceAlt;
        style.border = &DappTheme::divider;
        style.foreground = &DappTheme::textSecondary;
    }
    style.radius = Web3Style::Search::kChipRadius;
    style.textSize = Web3Style::Search::kChipText;
    style.weight = Web3Style::Search::kChipWeight;
    auto *chip = new AppButton(style, [text] { return text; }, parent);
    chip->setObjectName(QStringLiteral("dappCategoryChip"));
    chip->setHorizontalPadding(Web3Style::Search::kChipPadding);
    chip->setMinimumExtent(QSize(0, Web3Style::Search::kChipHeight));
    // Fixed to its natural width, so that a row with room to spare does not stretch the chips. The
    // size hint is read after the padding is set, as it depends on it.
    chip->setFixedSize(chip->sizeHint().width(), Web3Style::Search::kChipHeight);
    return chip;
}

// One result: icon, name, description (two lines) or "dapp.tapOpen", chevron.
class ResultRow : public AppTapArea
{
public:
    ResultRow(const DappInfo &dapp, QWidget *parent) : AppTapArea(Web3Style::Search::kRow, parent), m_dapp(dapp)
    {
        using namespace Web3Style::Search;
        setObjectName(QStringLiteral("dappSearchResult"));
        // The painted row says its name to screen readers.
        setAccessibleName(dapp.name);
        setFixedHeight(kRowHeight);
        auto *icon = dappIcon(dapp.iconUrl, kRowIcon, true, this);
        // The icon is the row's only child widget and is placed by hand. paintContent() starts the
        // text to the right of it using the same constants.
        icon->move(kRowPadding, kRowPadding);
    }

protected:
    void paintContent(QPainter &p) override
    {
        using namespace Web3Style::Search;
        const qreal x = kRowPadding + kRowIcon + kRowPadding;
        // What is left after the icon column and the room reserved at the right, so long names are
        // elided before they reach the chevron.
        const qreal w = width() - x - kRowTextRoom;
        const QFont nameFont = kRowName.font();
        p.setFont(nameFont);
        p.setPen(kRowName.ink());
        p.drawText(QRectF(x, kRowPadding, w, kRowNameHeight), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(nameFont).elidedText(m_dapp.name, Qt::ElideRight, int(w)));
        // A missing description and an empty one are treated alike. The optional is only
        // dereferenced once it is known to hold text.
        const QString desc = m_dapp.description.value_or(QString()).isEmpty()
                                 ? AppStrings::s(QStringLiteral("dapp.tapOpen"))
                                 : *m_dapp.description;
        p.setFont(kRowDesc.font());
        p.setPen(kRowDesc.ink());
        // The description wraps instead of being elided, and whatever does not fit the rectangle's
        // height is clipped.
        p.drawText(QRectF(x, kRowDescTop, w, kRowDescHeight), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, desc);
        DappPaint::glyph(p, QRectF(width() - kRowChevronRight, (height() - kRowChevron) / 2.0, kRowChevron, kRowChevron),
                         QStringLiteral("chevron_right"), DappTheme::textMuted());
    }

private:
    DappInfo m_dapp;
};

} // namespace

DappSearchPage::DappSearchPage(DappCenterPort &port, QList<DappCategory> categories,
                               std::function<void(const DappInfo &)> onOpen, QWidget *parent)
    : QWidget(parent), m_port(port), m_categories(std::move(categories)), m_onOpen(std::move(onOpen))
{
    setObjectName(QStringLiteral("dappSearchPage"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    // buildField() also sets m_field, so it has to run before the connections below.
    auto *bar = new DappAppBar(buildField(), this);
    connect(bar, &DappAppBar::back, this, &DappSearchPage::back);
    col->addWidget(bar);
    // Typing alone sends nothing. A keyword is searched on Enter, or taken along when a category
    // is tapped.
    connect(m_field, &QLineEdit::returnPressed, this,
            [this] {
                const QString text = m_field->text();
                QCoro::connect(search(text), this, [] {});
            });
    // Emptied (by hand or by the clear mark, which the field handles): the
    // search without a keyword.
    connect(m_field, &QLineEdit::textChanged, this, [this](const QString &text) {
        // Only acts when a keyword has been searched before: clearing text that was never
        // submitted would otherwise repeat the same query. Spaces alone count as empty.
        if (text.trimmed().isEmpty() && !m_keyword.isEmpty()) {
            const QString none;
            QCoro::connect(search(none), this, [] {});
        }
    });

    m_categoryBar = new QWidget(this);
    col->addWidget(m_categoryBar);
    m_body = new QScrollArea(this);
    m_body->setWidgetResizable(true);
    m_body->setFrameShape(QFrame::NoFrame);
    m_body->viewport()->setAutoFillBackground(false);
    col->addWidget(m_body, 1);
    // Both read state that is set by now, the categories and the initial query, and fill the two
    // containers for the first time.
    rebuildCategoryBar();
    rebuildBody();
}

// The search field in the bar, with a clear mark at its end.
AppSearchField *DappSearchPage::buildField()
{
    using namespace Web3Style::Search;
    AppSearchLook look;
    look.radius = kFieldRadius;
    look.fill = &DappTheme::surfaceAlt;
    look.border = &DappTheme::divider;
    look.focusBorder = fixedColor(DappTheme::kAccent);
    look.iconLeft = kFieldIconLeft;
    look.icon = &DappTheme::textMuted;
    look.textLeft = kFieldTextLeft;
    look.textRight = kFieldTextRight;
    look.fontSize = kFieldText;
    look.text = &DappTheme::textPrimary;
    look.hint = &DappTheme::textMuted;
    auto *field = new AppSearchField(look);
    field->setObjectName(QStringLiteral("dappSearchField"));
    field->setFixedHeight(kFieldHeight);
    field->setHint([] { return AppStrings::s(QStringLiteral("dapp.searchHint")); });
    auto *clear = dappIconButton(QStringLiteral("close"), kClearGlyph);
    clear->setObjectName(QStringLiteral("dappSearchClear"));
    clear->setFixedSize(kClear);
    field->setClearButton(clear, kClearGap);
    // Kept for the constructor's connections and for reading the text in onCategoryTap().
    m_field = field;
    return field;
}

void DappSearchPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_focused)
        return;
    // Focus is given on the first show only, so returning to the page later does not pull it back
    // into the field.
    m_focused = true;
    QPointer<QLineEdit> field = m_field;
    QTimer::singleShot(0, this, [field] {
        if (field)
            field->setFocus();
    });
}

void DappSearchPage::keyPressEvent(QKeyEvent *event)
{
    // Arrives here when the focused child leaves the key unhandled, and does the same as the bar's
    // back control.
    if (event->key() == Qt::Key_Escape) {
        emit back();
        return;
    }
    QWidget::keyPressEvent(event);
}

QString DappSearchPage::bodyState() const
{
    // Category 0 means all categories, so an empty keyword with 0 is no query at all. This is
    // tested first, which makes the hint win over any loading flag or result.
    if (m_keyword.isEmpty() && m_categoryId == 0)
        return QStringLiteral("hint");
    // Tested before the results, because a new search leaves the previous list in m_results until
    // its reply arrives.
    if (m_loading)
        return QStringLiteral("loading");
    return m_results.isEmpty() ? QStringLiteral("empty") : QStringLiteral("results");
}

QCoro::Task<void> DappSearchPage::search(QString q)
{
    // The query is copied into locals because the members may change while the request is under
    // way. They are compared again after the wait.
    const QString keyword = q.trimmed();
    const qint64 category = m_categoryId;
    const bool query = !keyword.isEmpty() || category != 0;
    // Written before the request goes out, which is what makes earlier requests stale. Clearing
    // the query has the same effect: a late reply no longer matches and cannot replace the hint.
    m_keyword = keyword;
    m_loading = query;
    if (!query)
        m_results.clear();
    rebuildBody();
    if (!query)
        co_return;
    // The page may be destroyed during the wait, so it has to be tested through this pointer
    // before any member is read.
    QPointer<DappSearchPage> self(this);
    ++m_requests;
    const int firstPage = 1;
    const DappApiOutcome<DappListPage> result = co_await m_port.listDapps(category, keyword, firstPage);
    // If "game" is searched while "nft" is pending, the reply for "nft" finds m_keyword changed
    // and is dropped. It leaves m_loading alone, since that flag now belongs to the newer search.
    if (!self || m_keyword != keyword || m_categoryId != category)
        co_return;
    // A failed request gives an empty list and so shows the same block as a search without
    // matches. That block also appears when the policy filters out every item received.
    m_results = result.ok() ? HalventoSurfacePolicy::visibleDappInfos(result.value.items, m_port.walletFeaturesEnabled())
                            : QList<DappInfo>();
    m_loading = false;
    rebuildBody();
}

void DappSearchPage::onCategoryTap(qint64 id)
{
    // Tapping the selected chip again neither rebuilds the bar nor sends another request.
    if (id == m_categoryId)
        return;
    m_categoryId = id;
    rebuildCategoryBar();
    // Takes what the field holds now, even if Enter was not pressed, so typing "swap" and tapping
    // a category searches for both.
    const QString text = m_field->text();
    QCoro::connect(search(text), this, [] {});
}

void DappSearchPage::rebuildCategoryBar()
{
    // A widget accepts a new layout only when it has none. Deleting the layout leaves the child
    // widgets alive, so they are collected separately below.
    delete m_categoryBar->layout();
    const QList<QWidget *> old = m_categoryBar->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    // Gone from sight at once: the chip that was clicked is among them, so
    // they are deleted on the next turn.
    for (QWidget *w : old) {
        w->hide();
        w->deleteLater();
    }
    if (m_categories.isEmpty()) {
        m_categoryBar->hide();
        return;
    }
    m_categoryBar->show();
    auto *outer = new QHBoxLayout(m_categoryBar);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(m_categoryBar);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFixedHeight(Web3Style::Search::kChipBarHeight);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->viewport()->setAutoFillBackground(false);
    auto *row = new QWidget;
    auto *chips = new QHBoxLayout(row);
    chips->setContentsMargins(Web3Style::Search::kChipBarPadding);
    chips->setSpacing(Web3Style::Search::kChipSpacing);
    // The "all" chip is put in front with id 0, the value that search() and bodyState() treat as
    // no category. It is therefore selected when the page opens.
    QList<std::pair<qint64, QString>> items{{0, AppStrings::s(QStringLiteral("dapp.all"))}};
    for (const DappCategory &cat : m_categories)
        items.append({cat.id, cat.name});
    for (const auto &[id, name] : items) {
        auto *chip = categoryChip(name, id == m_categoryId, row);
        // The id is copied into the lambda under its own name, because it is a structured binding
        // and the loop variable is gone when the click comes.
        connect(chip, &QAbstractButton::clicked, this, [this, id = id] { onCategoryTap(id); });
        chips->addWidget(chip);
    }
    chips->addStretch();
    scroll->setWidget(row);
    row->setAutoFillBackground(false); // setWidget() turned it on
    outer->addWidget(scroll);
}

QWidget *DappSearchPage::buildHint()
{
    using namespace Web3Style::Search;
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("dappSearchHint"));
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(kHintPadding);
    col->setSpacing(kHintSpacing);
    auto *glyph = new QWidget(w);
    glyph->setFixedSize(kHintGlyph, kHintGlyph);
    col->addWidget(glyph, 0, Qt::AlignHCenter);
    struct GlyphPaint : QObject
    {
        using QObject::QObject;
        bool eventFilter(QObject *o, QEvent *e) override
        {
            if (e->type() == QEvent::Paint) {
                auto *widget = static_cast<QWidget *>(o);
                QPainter p(widget);
                DappPaint::glyph(p, widget->rect(), QStringLiteral("search"), DappTheme::textMuted());
                // The paint event ends here: the bare widget has nothing of its own to draw. The
                // filter is a child of the glyph and is deleted with it.
                return true;
            }
            return false;
        }
    };
    glyph->installEventFilter(new GlyphPaint(glyph));
    auto *title = dappLabel(QStringLiteral("dapp.searchTitle"), kHintTitle, w);
    title->setAlignment(Qt::AlignHCenter);
    col->addWidget(title);
    auto *desc = dappLabel(QStringLiteral("dapp.searchDesc"), kHintText, w);
    desc->setAlignment(Qt::AlignHCenter);
    desc->setWordWrap(true);
    col->addWidget(desc);
    if (!m_categories.isEmpty()) {
        col->addSpacing(kHotGap);
        col->addWidget(dappLabel(QStringLiteral("dapp.hotCats"), kHotTitle, w));
        auto *flow = new DappFlow(kChipSpacing, w);
        flow->setObjectName(QStringLiteral("dappHotCategories"));
        // Stops at whichever comes first, the end of the categories or the limit, so a short list
        // is fine.
        for (int i = 0; i < m_categories.size() && i < kHotCount; ++i) {
            const DappCategory cat = m_categories[i];
            // Never drawn as selected, because the hint is shown only while the category is 0. A
            // tap goes through onCategoryTap(), which also marks the chip in the bar above.
            auto *chip = categoryChip(cat.name, false, flow);
            connect(chip, &QAbstractButton::clicked, this, [this, id = cat.id] { onCategoryTap(id); });
            flow->add(chip);
        }
        col->addWidget(flow);
    }
    col->addStretch();
    return w;
}

QWidget *DappSearchPage::buildEmpty()
{
    auto *block = new DappStateBlock(QStringLiteral("inbox"), QStringLiteral("dapp.noResult"),
                                     QStringLiteral("dapp.tryOther"), false);
    block->setObjectName(QStringLiteral("dappSearchEmpty"));
    return block;
}

QWidget *DappSearchPage::buildResults()
{
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("dappSearchResults"));
    // Identifies the query behind this list: keyword "swap" in category 3 gives "swap#3".
    w->setProperty("listKey", m_keyword + QLatin1Char('#') + QString::number(m_categoryId));
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(Web3Style::Search::kResultsPadding);
    col->setSpacing(Web3Style::Search::kResultsSpacing);
    for (const DappInfo &d : std::as_const(m_results)) {
        auto *row = new ResultRow(d, w);
        // The entry is captured by value, so a click opens the DApp this row shows even if
        // m_results has been replaced since.
        connect(row, &QAbstractButton::clicked, this, [this, d] {
            if (m_onOpen)
                m_onOpen(d);
        });
        col->addWidget(row);
    }
    col->addStretch();
    DappFadeIn::apply(w);
    return w;
}

void DappSearchPage::rebuildBody()
{
    // The four states map to four builders. The whole content is made anew each time, so no widget
    // from an earlier state has to be updated.
    const QString state = bodyState();
    QWidget *content = nullptr;
    if (state == QLatin1String("hint")) {
        content = buildHint();
    } else if (state == QLatin1String("loading")) {
        content = new QWidget;
        auto *col = new QVBoxLayout(content);
        col->setContentsMargins(Web3Style::Search::kLoadingPadding);
        col->addWidget(new DappResultsSkeleton(content));
        col->addStretch();
    } else if (state == QLatin1String("empty")) {
        content = buildEmpty();
    } else {
        content = buildResults();
    }
    // Taken out first because setWidget() would delete the old content at once. A hot category
    // chip inside it may still be in the middle of its click, so the deletion waits for the event
    // loop.
    if (QWidget *old = m_body->takeWidget())
        old->deleteLater();
    m_body->setWidget(content);
    content->setAutoFillBackground(false); // setWidget() turned it on
}
