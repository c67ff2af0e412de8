#include "app/web3/provider/web3_sheets_view.h"

#include "app/core/async/signal_wait.h"
#include "app/core/l10n/app_strings.h"
#include "app/ui/app_button.h"
#include "app/ui/app_confirm_dialog.h"
#include "app/ui/app_loading_overlay.h"
#include "app/ui/app_overlay.h"
#include "app/ui/app_snack_bar.h"
#include "app/ui/app_spinner.h"
#include "app/ui/mobile_tones.h"
#include "app/ui/page_tones.h"
#include "app/ui/theme_look.h"
#include "app/wallet/services/blockchain/evm_service.h"
#include "app/wallet/services/data/chain_data_service.h"
#include "app/wallet/services/data/data_service.h"
#include "app/wallet/services/l10n/wallet_localizations_delegate.h"
#include "app/wallet/services/wallet_container.h"
#include "app/wallet/storage/vault/secure_storage_impl.h"
#include "app/web3/provider/dapp_tx_result.h"
#include "app/web3/provider/provider_rpc_error.h"
#include "app/web3/provider/provider_style.h"
#include "app/web3/provider/sign_preparing_pill.h"

#include <QCoroSignal>
#include <QEvent>
#include <QHBoxLayout>
#include <QHash>
#include <QPaintEvent>
#include <QLabel>
#include <QRegularExpression>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <vector>

namespace qv::web3 {

namespace {

// Closes a sheet once with a value (or none).
class SheetCloser : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    void close(const std::optional<QString> &value)
    {
        if (m_closed)
            return;
        m_closed = true;
        m_value = value;
        emit closed();
    }
    bool isClosed() const { return m_closed; }
    const std::optional<QString> &value() const { return m_value; }

signals:
    void closed();

private:
    bool m_closed = false;
    std::optional<QString> m_value;
};

class SheetPanel : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // Rounded at the top only: the lower corners fall below the window.
        path.addRoundedRect(QRectF(rect()).adjusted(0, 0, 0, Web3Style::Sheets::kRadius), Web3Style::Sheets::kRadius, Web3Style::Sheets::kRadius);
        p.fillPath(path, MobileTone::color(&MobileTone::surface));
    }
};

// The scrolling part of a sheet: as tall as its content wants (the sheet is
// sized from that), shrinking to what the window leaves, so that the buttons
// under it stay in sight however long a message is.
class FitScroll : public QScrollArea
{
public:
    explicit FitScroll(QWidget *body, QWidget *parent) : QScrollArea(parent)
    {
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setWidget(body);
        // The panel's own colour shows through (the viewport would take the
        // window's palette, dark in the dark theme).
        viewport()->setAutoFillBackground(false);
        body->setAutoFillBackground(false);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // Once the rows scroll, the bar keeps a gutter of its own: the rows'
        // right-aligned values end short of it instead of running into it.
        connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int minimum, int maximum) {
            setViewportMargins(0, 0, maximum > minimum ? kBarGutter : 0, 0);
        });
    }

    static constexpr int kBarGutter = Web3Style::Sheets::kScrollGutter;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        QWidget *body = widget();
        if (!body)
            return 0;
        return body->hasHeightForWidth() ? body->heightForWidth(width) : body->sizeHint().height();
    }
    QSize sizeHint() const override
    {
        QWidget *body = widget();
        return body ? body->sizeHint() : QSize();
    }
    QSize minimumSizeHint() const override { return {0, std::min(sizeHint().height(), Web3Style::Sheets::kScrollMinHeight)}; }

protected:
    // The rows' own layout settled (rows that arrived after the sheet was
    // built are shown now): this area's height for a width changed with
    // them, and the layouts above it, which keep the one they asked for
    // before, must ask again.
    bool viewportEvent(QEvent *event) override
    {
        if (event->type() == QEvent::LayoutRequest)
            updateGeometry();
        return QScrollArea::viewportEvent(event);
    }


};

// Keeps a sheet's panel sized to its content within the window: placed again
// whenever the content's layout changes (rows arrive after the first build).
class SheetPlacer : public QObject
{
public:
    SheetPlacer(AppOverlay *overlay, QWidget *panel, QWidget *content)
        : QObject(overlay), m_overlay(overlay), m_panel(panel), m_content(content)
    {
        // The content's own layout, and its size hint as the panel hears of it.
        content->installEventFilter(this);
        if (QWidget *viewport = content->parentWidget())
            viewport->installEventFilter(this);
        QObject::connect(overlay, &AppOverlay::resized, this, [this] { place(); });
    }

    void place()
    {
        if (!m_overlay || !m_panel || !m_content)
            return;
        using namespace Web3Style::Sheets;
        constexpr int margins = kPadding.left() + kPadding.right() + kPlacementSlack;
        const int w = std::min(m_overlay->width(), std::max(int(m_overlay->height() * kWidthOfHeight), kMinWidth));
        const int inner = std::max(1, w - margins);
        const int wanted = m_content->hasHeightForWidth() ? m_content->heightForWidth(inner)
                                                          : m_content->sizeHint().height();
        const int maxH = int(m_overlay->height() * kMaxHeightOfWindow);
        const int h = std::min(maxH, std::max(wanted, m_content->minimumSizeHint().height()) + margins);
        m_panel->setGeometry((m_overlay->width() - w) / 2, m_overlay->height() - h, w, h);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::LayoutRequest && !m_pending) {
            m_pending = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    m_pending = false;
                    place();
                },
                Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<AppOverlay> m_overlay;
    QPointer<QWidget> m_panel;
    QPointer<QWidget> m_content;
    bool m_pending = false;
};

// Puts `content` in a bottom sheet over the window of `context`; the closer
// closes it. `dismissible`: a press outside or Escape closes it without value.
// The sheet takes the keyboard focus (Escape reaches it).
AppOverlay *openSheet(QWidget *context, QWidget *content, SheetCloser *closer, bool dismissible)
{
    auto *overlay = new AppOverlay(context, BrowserTone::scrim());
    overlay->setObjectName(QStringLiteral("web3SheetOverlay"));
    auto *panel = new SheetPanel(overlay);
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(Web3Style::Sheets::kPadding);
    // The content scrolls its own rows and keeps its buttons in sight.
    content->setAutoFillBackground(false);
    column->addWidget(content);
    overlay->setContent(panel);
    auto *placer = new SheetPlacer(overlay, panel, content);
    QObject::connect(overlay, &AppOverlay::dismissed, closer, [closer, dismissible] {
        if (dismissible)
            closer->close(std::nullopt);
    });
    QObject::connect(closer, &SheetCloser::closed, overlay, &QObject::deleteLater);
    placer->place();
    overlay->show();
    overlay->raise();
    overlay->setFocus();
    return overlay;
}

// While a request's password sheet is up, its request sheet steps aside: one
// sheet at a time, the password sheet on top with the keyboard.
void stepAside(const QPointer<AppOverlay> &overlay)
{
    if (overlay)
        overlay->hide();
}

void stepBack(const QPointer<AppOverlay> &overlay)
{
    if (!overlay)
        return;
    overlay->show();
    overlay->raise();
    overlay->setFocus();
}

// The key of a transaction sheet's submission: the sheet steps aside while
// the password is asked and comes back for the send; a cancelled password
// closes the sheet, so the request is rejected once.
QCoro::Task<wallet::KeyHex>
keyBehindSheet(std::function<QCoro::Task<wallet::KeyHex>(QString, QString, QString)> key, QString address,
               QString chainType, QString chainId, QPointer<AppOverlay> overlay, QPointer<SheetCloser> closer)
{
    stepAside(overlay);
    wallet::KeyHex hex;
    if (key)
        hex = co_await key(std::move(address), std::move(chainType), std::move(chainId));
    if (!hex) {
        if (closer)
            closer->close(std::nullopt);
        co_return hex;
    }
    stepBack(overlay);
    co_return hex;
}

// The busy veil of a transaction sheet while its submission talks to the
// node (from the key on): over the sheet's panel, so the sheet can still be
// dismissed on the scrim (the page gets its hash all the same). The panel
// paints the sheet and holds the content inside its padding: the veil covers
// the panel edge to edge, not the content alone (which left strips of the
// sheet's colour around it).
class SheetLoading : public wallet::LoadingOverlay
{
public:
    ~SheetLoading() override { dismiss(); }
    void setContent(QWidget *content) { m_content = content; }
    void show() override
    {
        if (m_veil || !m_content)
            return;
        QWidget *panel = m_content->parentWidget();
        m_veil = new AppLoadingOverlay(panel ? panel : m_content.data());
        m_veil->setObjectName(QStringLiteral("web3SheetLoading"));
        if (panel)
            m_veil->setTopCornerRadius(Web3Style::Sheets::kRadius);
        m_veil->begin(AppLoadingOverlay::Kind::Indicator);
    }
    void dismiss() override
    {
        if (m_veil) {
            m_veil->end(AppLoadingOverlay::Kind::Indicator); // gone at once
            m_veil->deleteLater();
        }
        m_veil = nullptr;
    }

private:
    QPointer<QWidget> m_content;
    QPointer<AppLoadingOverlay> m_veil;
};

// A text of the sheets in a look, in another colour when given.
QLabel *label(const QString &text, const TextLook &look, QWidget *parent, const QColor &color = QColor())
{
    auto *l = new QLabel(parent);
    // Page texts (messages, typed data, hosts) are never markup.
    l->setTextFormat(Qt::PlainText);
    l->setText(text);
    l->setFont(look.font());
    l->setStyleSheet(QStringLiteral("color:%1").arg((color.isValid() ? color : look.ink()).name()));
    l->setWordWrap(true);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

// The raw data of a request (call data, typed data's JSON) in a box, in a
// monospaced face broken at any character to the box's width, from its top.
// Its height for a width is worked out from the characters' advances, not by
// laying the text out: 100 KB of call data shows at once instead of holding
// the sheet squeezed while a label lays out its text again and again, and
// only the rows in sight are drawn.
class RawDataBox : public QWidget
{
public:
    RawDataBox(const QString &text, QWidget *parent) : QWidget(parent), m_text(text)
    {
        m_font = QFont(QStringLiteral("monospace"), Web3Style::Sheets::kHexFontSize);
        m_font.setStyleHint(QFont::Monospace);
        setFont(m_font);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        const QFontMetricsF metrics(m_font);
        QHash<char32_t, qreal> known;
        // Each character's place in the text and advance; a line break ends its row.
        for (qsizetype i = 0; i < m_text.size();) {
            const bool pair = m_text.at(i).isHighSurrogate() && i + 1 < m_text.size() && m_text.at(i + 1).isLowSurrogate();
            const qsizetype length = pair ? 2 : 1;
            const char32_t code = pair ? QChar::surrogateToUcs4(m_text.at(i), m_text.at(i + 1)) : m_text.at(i).unicode();
            auto found = known.constFind(code);
            if (found == known.cend())
                found = known.insert(code, code == u'\n' ? -1.0 : metrics.horizontalAdvance(m_text.mid(i, length)));
            m_chars.push_back({i, int(length), *found});
            i += length;
        }
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        return int(rowsFor(width).size()) * lineHeight() + 2 * Web3Style::Sheets::kHexPadding;
    }
    QSize sizeHint() const override
    {
        const int width = Web3Style::Sheets::kMinWidth;
        return {width, heightForWidth(width)};
    }
    QSize minimumSizeHint() const override
    {
        return {0, lineHeight() + 2 * Web3Style::Sheets::kHexPadding};
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        using namespace Web3Style::Sheets;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath box;
        box.addRoundedRect(QRectF(rect()), kHexRadius, kHexRadius);
        p.fillPath(box, MobileTone::color(&MobileTone::fill));
        p.setFont(m_font);
        p.setPen(kHex.ink());
        const std::vector<Row> &rows = rowsFor(width());
        const int line = lineHeight();
        const int ascent = QFontMetrics(m_font).ascent();
        const int first = std::max(0, (event->rect().top() - kHexPadding) / line);
        const int last = std::min(int(rows.size()) - 1, (event->rect().bottom() - kHexPadding) / line);
        for (int r = first; r <= last; ++r) {
            const Row &row = rows[size_t(r)];
            p.drawText(QPointF(kHexPadding, kHexPadding + r * line + ascent), m_text.mid(row.start, row.length));
        }
    }

private:
    struct Char
    {
        qsizetype at;
        int length; // UTF-16 units
        qreal advance; // negative: a line break
    };
    struct Row
    {
        qsizetype start;
        qsizetype length;
    };

    int lineHeight() const { return QFontMetrics(m_font).lineSpacing(); }

    // The rows at `width`, from the advances (kept for the last width asked).
    const std::vector<Row> &rowsFor(int width) const
    {
        if (width == m_rowsWidth)
            return m_rows;
        m_rowsWidth = width;
        m_rows.clear();
        const qreal room = std::max<qreal>(1, width - 2 * Web3Style::Sheets::kHexPadding);
        Row row{0, 0};
        qreal used = 0;
        for (const Char &c : m_chars) {
            if (c.advance < 0) {
                m_rows.push_back(row);
                row = {c.at + 1, 0};
                used = 0;
                continue;
            }
            if (row.length > 0 && used + c.advance > room) {
                m_rows.push_back(row);
                row = {c.at, 0};
                used = 0;
            }
            row.length = c.at + c.length - row.start;
            used += c.advance;
        }
        m_rows.push_back(row);
        return m_rows;
    }

    QString m_text;
    QFont m_font;
    std::vector<Char> m_chars;
    mutable int m_rowsWidth = -1;
    mutable std::vector<Row> m_rows;
};

QWidget *titleWithLeftLine(const QString &title, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QWidget(row);
    bar->setFixedSize(Web3Style::Sheets::kTitleLine);
    bar->setStyleSheet(QStringLiteral("background:%1").arg(Web3Style::Sheets::kTitle.ink().name()));
    h->addWidget(bar);
    h->addSpacing(Web3Style::Sheets::kTitleLineGap);
    h->addWidget(label(title, Web3Style::Sheets::kTitle, row), 1);
    return row;
}

QString displayOrigin(const QString &origin)
{
    const QUrl url(origin);
    if (!url.isValid() || url.host().isEmpty())
        return {};
    return url.toString(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo);
}

QWidget *iconSection(const PageRequester &requester, const QString &subtitle, QWidget *parent)
{
    auto *box = new QWidget(parent);
    // Full-width rows (the texts are centred in them): a wrapping subtitle
    // gets its second line instead of being cut.
    auto *v = new QVBoxLayout(box);
    // The whole origin (scheme, host and port): two sites on one host are
    // two origins, and the user must tell them apart.
    const QString host = displayOrigin(requester.origin);
    if (!host.isEmpty()) {
        auto *h = label(host, Web3Style::Sheets::kHost, box);
        h->setAlignment(Qt::AlignCenter);
        h->setObjectName(QStringLiteral("web3SheetHost"));
        v->addWidget(h);
    }
    if (!subtitle.isEmpty()) {
        auto *s = label(subtitle, Web3Style::Sheets::kSubtitle, box);
        s->setAlignment(Qt::AlignCenter);
        s->setObjectName(QStringLiteral("web3SheetSubtitle"));
        v->addWidget(s);
    }
    return box;
}

// A row of details; the value in its look's colour unless another is given.
QWidget *detailRow(const DetailItem &item, QWidget *parent, const QColor &valueColor = QColor())
{
    using namespace Web3Style::Sheets;
    auto *row = new QWidget(parent);
    auto *v = new QVBoxLayout(row);
    v->setContentsMargins(kRowPadding);
    auto *h = new QHBoxLayout;
    // A field of a nested struct stands further in than its struct's row.
    if (item.depth > 0)
        h->addSpacing(kRowIndent * item.depth);
    auto *l = label(item.label, kRowLabel, row);
    if (item.depth > 0) {
        // A field name of typed data ("verifyingContract") is one word: its
        // column grows to show it whole, up to a point.
        l->setWordWrap(false);
        l->setMinimumWidth(kRowLabelWidth);
        l->setMaximumWidth(kRowNestedLabelMaxWidth);
        l->setToolTip(item.label);
    } else {
        l->setFixedWidth(kRowLabelWidth);
    }
    h->addWidget(l, 0, Qt::AlignTop);
    auto *values = new QVBoxLayout;
    // A long run without blanks (an address, a hash, the JSON of typed data)
    // is shown in lines of 21 characters, so the sheet keeps the window's
    // width; the value is then not selectable, so no copy carries the breaks.
    static const QRegularExpression longRun(QStringLiteral("\\S{27,}"));
    QString shown;
    qsizetype done = 0;
    for (const QRegularExpressionMatch &run : longRun.globalMatch(item.value)) {
        shown += item.value.mid(done, run.capturedStart() - done);
        QStringList lines;
        for (qsizetype i = 0; i < run.capturedLength(); i += 21)
            lines << run.captured().mid(i, 21);
        shown += lines.join(QLatin1Char('\n'));
        done = run.capturedEnd();
    }
    const bool unbroken = done > 0;
    shown += item.value.mid(done);
    auto *value = label(shown, kRowValue, row, valueColor);
    value->setAlignment(Qt::AlignRight);
    if (unbroken)
        value->setTextInteractionFlags(Qt::NoTextInteraction);
    values->addWidget(value);
    if (item.note && !item.note->isEmpty()) {
        auto *note = label(*item.note, kRowNote, row);
        note->setAlignment(Qt::AlignRight);
        values->addWidget(note);
    }
    h->addLayout(values, 1);
    v->addLayout(h);
    v->addSpacing(kRowDividerGap);
    auto *line = new QWidget(row);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background:%1").arg(MobileTone::color(&MobileTone::divider).name()));
    v->addWidget(line);
    return row;
}

QHBoxLayout *buttons(QWidget *owner, const QString &cancelText, const QString &confirmText, std::function<void()> onCancel,
                     std::function<void()> onConfirm)
{
    auto *h = new QHBoxLayout;
    // A filled button of the sheets.
    const auto sheetButton = [owner](const QString &text, ColorRef fill, ColorRef foreground) {
        AppButton::Style look;
        look.fill = std::move(fill);
        look.foreground = std::move(foreground);
        look.textSize = Web3Style::Sheets::kButtonText;
        look.weight = Web3Style::Sheets::kButtonWeight;
        auto *button = new AppButton(look, [text] { return text; }, owner);
        button->setMinimumExtent(Web3Style::Sheets::kButtonMin);
        return button;
    };
    auto *cancel = sheetButton(cancelText, &MobileTone::fill, &MobileTone::danger);
    cancel->setObjectName(QStringLiteral("web3SheetCancel"));
    auto *confirm = sheetButton(confirmText, &MobileTone::accent, &MobileTone::onAccent);
    confirm->setObjectName(QStringLiteral("web3SheetConfirm"));
    QObject::connect(cancel, &QAbstractButton::clicked, owner, std::move(onCancel));
    QObject::connect(confirm, &QAbstractButton::clicked, owner, std::move(onConfirm));
    h->addWidget(cancel, 1);
    h->addSpacing(Web3Style::Sheets::kButtonsSpacing);
    h->addWidget(confirm, 1);
    return h;
}

QString walletText(wallet::WalletContainer *wallet, const QString &key, const QString &fallback)
{
    const wallet::AppLocalizations *l10n = wallet ? wallet->kit().l10n() : nullptr;
    return l10n && l10n->contains(key) ? l10n->text(key) : fallback;
}

QString walletText(wallet::WalletContainer *wallet, const QString &key)
{
    return walletText(wallet, key, wallet::WalletLocalizationsDelegate::textInUiLanguage(key));
}

} // namespace

Web3DialogWidget::Web3DialogWidget(Web3DialogManager *manager, const PageRequester &requester, QWidget *parent)
    : QWidget(parent), m_manager(manager), m_requester(requester)
{
    setObjectName(QStringLiteral("web3Dialog"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    m_body = new QWidget;
    m_scroll = new FitScroll(m_body, this);
    v->addWidget(m_scroll, 1);
    v->addSpacing(Web3Style::Sheets::kButtonsGap);
    v->addLayout(buttons(this, m_manager->text(QStringLiteral("cancel"), AppStrings::s(QStringLiteral("web3.sheetCancel"))),
                         m_manager->text(QStringLiteral("confirm_button"), AppStrings::s(QStringLiteral("web3.sheetConfirm"))),
                         [this] { emit cancelled(); }, [this] { emit confirmed(); }));
    connect(manager, &Web3DialogManager::changed, this, &Web3DialogWidget::rebuild);
    rebuild();
}

void Web3DialogWidget::showProgress(int percent)
{
    if (auto *confirm = findChild<QAbstractButton *>(QStringLiteral("web3SheetConfirm")))
        confirm->setEnabled(false);
    if (!m_progress) {
        m_progress = new QWidget(this);
        m_progress->setObjectName(QStringLiteral("web3SignProgress"));
        auto *h = new QHBoxLayout(m_progress);
        h->setContentsMargins(Web3Style::Sheets::kProgressPadding);
        h->addStretch(1);
        h->addWidget(new AppSpinner(Web3Style::Sheets::kProgressRing, Web3Style::Sheets::kProgressRingWidth, &MobileTone::accent, m_progress));
        h->addWidget(label(QString(), Web3Style::Sheets::kProgressText, m_progress));
        h->addStretch(1);
        // Above the buttons (the last item of the sheet's layout).
        auto *v = static_cast<QVBoxLayout *>(layout());
        v->insertWidget(v->count() - 1, m_progress);
    }
    m_progress->findChild<AppSpinner *>()->setProgress(percent / 100.0);
    m_progress->findChild<QLabel *>()->setText(AppStrings::s(QStringLiteral("web3.signPreparing")).arg(percent));
    m_progress->show();
}

void Web3DialogWidget::rebuild()
{
    delete m_body->layout();
    qDeleteAll(m_body->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly));
    auto *v = new QVBoxLayout(m_body);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(titleWithLeftLine(m_manager->title(), m_body));
    v->addSpacing(Web3Style::Sheets::kTitleGap);
    v->addWidget(iconSection(m_requester, m_manager->subtitle(), m_body));
    v->addSpacing(Web3Style::Sheets::kSubtitleGap);
    const DetailData &d = m_manager->detailData();
    if (d.networkItem) {
        auto *row = detailRow(*d.networkItem, m_body);
        row->setObjectName(QStringLiteral("web3NetworkRow"));
        v->addWidget(row);
    }
    for (const auto *item : {&d.messageItem, &d.dataItem, &d.fromItem, &d.toItem})
        if (*item)
            v->addWidget(detailRow(**item, m_body));
    for (const DetailItem &item : d.items)
        v->addWidget(detailRow(item, m_body));
    if (m_manager->isTransaction()) {
        const QString feeLabel = m_manager->text(QStringLiteral("network_fee"));
        if (const wallet::NetworkFeeOption *option = d.selectedOption()) {
            const QString symbol = option->symbol.value_or(QStringLiteral("ETH"));
            DetailItem fee{feeLabel,
                           QStringLiteral("%1 %2 ~ %3 %2").arg(QString::number(option->estimatedFeeEth(), 'f', 8), symbol,
                                                                 QString::number(option->maxFeeEth(), 'f', 8)),
                           std::nullopt};
            if (option->estimatedFeeUsd() && option->maxFeeUsd())
                fee.note =
                    QStringLiteral("%1:$%2 ~ %3:$%4")
                        .arg(m_manager->text(QStringLiteral("estimated")),
                             QString::number(*option->estimatedFeeUsd(), 'f', 6),
                             m_manager->text(QStringLiteral("maximum")), QString::number(*option->maxFeeUsd(), 'f', 6));
            auto *row = detailRow(fee, m_body);
            row->setObjectName(QStringLiteral("web3FeeRow"));
            v->addWidget(row);
            // The tiers, the chosen one marked.
            auto *tiers = new QHBoxLayout;
            const std::pair<FeeTier, QString> names[] = {{FeeTier::slow, QStringLiteral("slow")},
                                                         {FeeTier::standard, QStringLiteral("standard")},
                                                         {FeeTier::fast, QStringLiteral("fast")}};
            for (const auto &[tier, name] : names) {
                // A tier: outlined, the chosen one in the accent.
                AppButton::Style look;
                look.border = &MobileTone::border;
                look.foreground = &MobileTone::text;
                look.radius = Web3Style::Sheets::kTierRadius;
                AppButton::Style chosen = look;
                chosen.border = &MobileTone::accentText;
                chosen.foreground = &MobileTone::accentText;
                const QString tierText = m_manager->text(QStringLiteral("network_fee_") + name, name);
                auto *b = new AppButton(look, [tierText] { return tierText; }, m_body);
                b->setCheckedStyle(chosen);
                b->setHorizontalPadding(Web3Style::Sheets::kTierPadding);
                b->setMinimumExtent(QSize(0, Web3Style::Sheets::kTierHeight));
                b->setObjectName(QStringLiteral("web3FeeTier_") + name);
                b->setCheckable(true);
                b->setChecked(d.selectedTier() == tier);
                connect(b, &QAbstractButton::clicked, this, [this, tier = tier] { m_manager->chooseFee(tier); });
                tiers->addWidget(b);
            }
            v->addLayout(tiers);
        } else if (d.isLoadingFee || (d.feeError && !d.feeError->isEmpty())) {
            // Loading, or in words why it cannot be sent (in the row itself,
            // where the fee would stand).
            DetailItem fee{feeLabel, d.isLoadingFee ? m_manager->text(QStringLiteral("loading")) : d.feeError.value_or(QString()),
                           std::nullopt};
            auto *row = detailRow(fee, m_body, MobileTone::color(d.isLoadingFee ? &MobileTone::warning : &MobileTone::danger));
            row->setObjectName(QStringLiteral("web3FeeRow"));
            v->addWidget(row);
        }
    }
    if (d.rawData) {
        AppButton::Style link;
        link.foreground = &MobileTone::accentText;
        const QString moreText = (m_moreOpen ? QStringLiteral("▲ ") : QStringLiteral("▼ ")) + m_manager->text(QStringLiteral("more_details"));
        auto *toggle = new AppButton(link, [moreText] { return moreText; }, m_body);
        toggle->setObjectName(QStringLiteral("web3MoreDetails"));
        connect(toggle, &QAbstractButton::clicked, this, [this] {
            m_moreOpen = !m_moreOpen;
            rebuild();
        });
        v->addWidget(toggle, 0, Qt::AlignHCenter);
        if (m_moreOpen) {
            QString hex = *d.rawData;
            if (hex.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
                hex = hex.mid(2);
            // Long data (call data, typed data's JSON) wraps inside its box at
            // any character, so the box never asks the sheet for more width
            // than it has.
            auto *box = new RawDataBox(hex, m_body);
            box->setObjectName(QStringLiteral("web3HexDisplay"));
            v->addWidget(box);
        }
    }
    // Confirm is off while its submission runs: a second press would send
    // the request again.
    if (m_manager->isTransaction())
        if (auto *confirm = findChild<QAbstractButton *>(QStringLiteral("web3SheetConfirm")))
            confirm->setEnabled(!m_manager->isSubmitting());
    m_scroll->updateGeometry();
    updateGeometry();
}

DappConnectWidget::DappConnectWidget(const QString &address, const PageRequester &requester,
                                     std::function<QString(const QString &, const QString &)> text, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("dappConnectSheet"));
    const auto walletKey = [&text](const QString &key) {
        return text(key, wallet::WalletLocalizationsDelegate::textInUiLanguage(key));
    };
    auto *body = new QWidget;
    auto *b = new QVBoxLayout(body);
    b->setContentsMargins(0, 0, 0, 0);
    b->addWidget(titleWithLeftLine(walletKey(QStringLiteral("dapp_connect_title")), body));
    b->addSpacing(Web3Style::Sheets::kTitleGap);
    b->addWidget(iconSection(requester, walletKey(QStringLiteral("dapp_connect_request")), body));
    b->addWidget(detailRow(DetailItem{walletKey(QStringLiteral("wallet_address")), address, std::nullopt}, body));
    auto *permission = label(walletKey(QStringLiteral("dapp_connect_permission")), Web3Style::Sheets::kPermission, body);
    b->addWidget(permission);
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(new FitScroll(body, this), 1);
    v->addSpacing(Web3Style::Sheets::kConnectButtonsGap);
    v->addLayout(buttons(this, text(QStringLiteral("cancel"), AppStrings::s(QStringLiteral("web3.sheetCancel"))),
                         text(QStringLiteral("confirm_button"), AppStrings::s(QStringLiteral("web3.sheetConfirm"))), [this] { emit cancelled(); },
                         [this] { emit confirmed(); }));
}

Web3SheetsView::Web3SheetsView(std::function<QWidget *()> context, wallet::WalletContainer *wallet)
    : m_context(std::move(context)), m_wallet(wallet)
{
}

Web3DialogManager::Deps Web3SheetsView::managerDeps() const
{
    Web3DialogManager::Deps deps;
    wallet::WalletContainer *w = m_wallet;
    if (w) {
        deps.data = w->dataService();
        deps.config = w->config();
        deps.toast = toast;
        deps.hooks = [w] {
            wallet::SubmitHooks hooks;
            wallet::WalletPasswordPrompt *prompt = w->dialogs().prompt;
            if (wallet::DataService *data = w->dataService())
                data->setSubmitHooks(hooks, [prompt]() { return prompt; });
            return hooks;
        };
    }
    deps.text = text ? text : [w](const QString &key, const QString &fallback) { return walletText(w, key, fallback); };
    if (network)
        deps.network = network;
    if (makeService)
        deps.makeService = makeService;
    return deps;
}

QCoro::Task<bool> Web3SheetsView::connect(wallet::AccountAddressData account, PageRequester requester)
{
    QWidget *context = m_context ? m_context() : nullptr;
    if (!context)
        co_return false;
    auto *closer = new SheetCloser(context);
    wallet::WalletContainer *w = m_wallet;
    auto *content = new DappConnectWidget(account.address, requester,
                                          text ? text : [w](const QString &k, const QString &f) { return walletText(w, k, f); });
    QObject::connect(content, &DappConnectWidget::cancelled, closer, [closer] { closer->close(std::nullopt); });
    QObject::connect(content, &DappConnectWidget::confirmed, closer, [closer] { closer->close(QStringLiteral("true")); });
    openSheet(context, content, closer, false);
    QPointer<SheetCloser> guard(closer);
    auto signalled = qv::signalOrGone(closer, &SheetCloser::closed);
    co_await signalled;
    if (!guard)
        co_return false;
    const bool ok = guard->value() == std::optional<QString>(QStringLiteral("true"));
    guard->deleteLater();
    co_return ok;
}

QCoro::Task<std::optional<QString>> Web3SheetsView::sign(wallet::AccountAddressData account, EthSignMessage request,
                                                         PageRequester requester,
                                                         std::function<QCoro::Task<std::optional<QString>>(ConfirmProgress)> onConfirm)
{
    QWidget *context = m_context ? m_context() : nullptr;
    if (!context)
        co_return std::nullopt;
    auto *closer = new SheetCloser(context);
    auto *manager = new Web3DialogManager(request, account, nullptr, managerDeps(), closer);
    auto *content = new Web3DialogWidget(manager, requester);
    QPointer<AppOverlay> overlay = openSheet(context, content, closer, true);
    QObject::connect(content, &Web3DialogWidget::cancelled, closer, [closer] { closer->close(std::nullopt); });
    QObject::connect(content, &Web3DialogWidget::confirmed, closer, [closer, overlay, onConfirm, content] {
        if (!onConfirm) {
            closer->close(std::nullopt);
            return;
        }
        QPointer<SheetCloser> guard(closer);
        QPointer<Web3DialogWidget> shown(content);
        shown->showProgress(0);
        // The work before the password (hashing a large request) shows its
        // progress here; then the password sheet alone, and whatever it ends
        // with ends the request.
        ConfirmProgress progress = [guard, shown, overlay](int percent) {
            if (!guard)
                return false;
            if (percent >= 100)
                stepAside(overlay);
            else if (shown)
                shown->showProgress(percent);
            return true;
        };
        QCoro::connect(onConfirm(progress), closer, [guard](std::optional<QString> signature) {
            if (guard)
                guard->close(signature);
        });
    });
    manager->loadData();
    QPointer<SheetCloser> guard(closer);
    auto signalled = qv::signalOrGone(closer, &SheetCloser::closed);
    co_await signalled;
    if (!guard)
        co_return std::nullopt;
    const std::optional<QString> value = guard->value();
    guard->deleteLater();
    co_return value;
}

QCoro::Task<std::optional<QString>> Web3SheetsView::transaction(wallet::AccountAddressData account, Json params,
                                                                PageRequester requester, DappTxResult *result)
{
    QWidget *context = m_context ? m_context() : nullptr;
    if (!context)
        co_return std::nullopt;
    auto *closer = new SheetCloser(context);
    Web3DialogManager::Deps deps = managerDeps();
    auto overlayOf = std::make_shared<QPointer<AppOverlay>>();
    // Made with the content below; lives as long as a submission needs it
    // (the manager keeps the hooks with each submission).
    auto loading = std::make_shared<SheetLoading>();
    QPointer<SheetCloser> closerGuard(closer);
    deps.hooks = [base = deps.hooks, overlayOf, closerGuard, loading] {
        wallet::SubmitHooks hooks = base ? base() : wallet::SubmitHooks{};
        auto key = hooks.privateKeyHex;
        hooks.privateKeyHex = [key, overlayOf, closerGuard](QString address, QString chainType, QString chainId) {
            return keyBehindSheet(key, std::move(address), std::move(chainType), std::move(chainId), *overlayOf,
                                  closerGuard);
        };
        hooks.loading = loading.get();
        return hooks;
    };
    // The sheet's own messages (a fee still coming, a send the node refused)
    // show over it while it is up: the window's toasts are under the sheet.
    deps.toast = [overlayOf, shown = deps.toast](const QString &message) {
        if (AppOverlay *sheet = *overlayOf; sheet && sheet->isVisible())
            AppSnackBar::toast(sheet, message);
        else if (shown)
            shown(message);
    };
    auto *manager = new Web3DialogManager(SignTransactionData::read(params), account, result, std::move(deps), closer);
    auto *content = new Web3DialogWidget(manager, requester);
    loading->setContent(content);
    QObject::connect(content, &Web3DialogWidget::cancelled, closer, [closer] { closer->close(std::nullopt); });
    QObject::connect(content, &Web3DialogWidget::confirmed, closer, [closer, manager] {
        QPointer<SheetCloser> guard(closer);
        manager->submitTransaction([guard](const QString &hash) {
            if (guard)
                guard->close(hash);
        });
    });
    *overlayOf = openSheet(context, content, closer, true);
    manager->loadData();
    QPointer<SheetCloser> guard(closer);
    auto signalled = qv::signalOrGone(closer, &SheetCloser::closed);
    co_await signalled;
    if (!guard)
        co_return std::nullopt;
    const std::optional<QString> value = guard->value();
    // The manager lives on while a submission runs (it reports to `result`).
    guard->setParent(nullptr);
    QObject::connect(result ? static_cast<QObject *>(result) : guard.data(), &QObject::destroyed, guard.data(),
                     &QObject::deleteLater);
    co_return value;
}

namespace {

// The pill of a request being made ready, shown once the work has lasted a
// moment; it goes with this.
class PreparingPillNotice : public SignPreparing
{
public:
    PreparingPillNotice(QWidget *area, std::function<void()> cancel) : m_pill(new SignPreparingPill(area))
    {
        QObject::connect(m_pill, &SignPreparingPill::cancelled, m_pill, std::move(cancel));
        QTimer::singleShot(Web3Style::Sheets::kPreparingAfterMs, m_pill, [pill = m_pill] { pill->show(); });
    }
    ~PreparingPillNotice() override
    {
        if (m_pill) {
            m_pill->hide();
            m_pill->deleteLater();
        }
    }
    void setProgress(int percent) override
    {
        if (m_pill)
            m_pill->setProgress(percent);
    }

private:
    QPointer<SignPreparingPill> m_pill;
};

} // namespace

std::unique_ptr<SignPreparing> Web3SheetsView::preparing(const PageRequester &requester, std::function<void()> cancel)
{
    (void)requester;
    QWidget *context = m_context ? m_context() : nullptr;
    if (!context)
        return nullptr;
    return std::make_unique<PreparingPillNotice>(context, std::move(cancel));
}

void Web3SheetsView::refused(const QString &textKey)
{
    const QString message = text ? text(textKey, wallet::WalletLocalizationsDelegate::textInUiLanguage(textKey))
                                 : walletText(m_wallet, textKey);
    if (toast)
        toast(message);
}

void Web3SheetsView::refusedBecause(const QString &textKey, const QStringList &reasons)
{
    // In one pass: a page's reason that holds "%2" stays as it is.
    const QString pattern = AppStrings::s(textKey);
    QString message;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const int n = i + 1 < pattern.size() && pattern.at(i) == u'%' ? pattern.at(i + 1).digitValue() : -1;
        if (n >= 1 && n <= reasons.size()) {
            message += reasons.at(n - 1);
            ++i;
        } else {
            message += pattern.at(i);
        }
    }
    if (toast)
        toast(message);
}

void Web3SheetsView::tell(const wallet::Notice &notice)
{
    if (toast && notice)
        toast(wallet::noticeText(notice, m_wallet ? m_wallet->kit().l10n() : nullptr));
}

QCoro::Task<bool> Web3SheetsView::addChain(EthAddEthereumChain request, PageRequester requester)
{
    if (addChainDialog)
        co_return co_await addChainDialog(std::move(request), std::move(requester));
    QWidget *context = m_context ? m_context() : nullptr;
    if (!context || !m_wallet || !m_wallet->chainDataService())
        throw ProviderFailure(QStringLiteral("the wallet cannot add a network here"));
    const auto id = parseEip155ChainId(request.chainId);
    if (!id || request.rpcUrls.isEmpty())
        throw ProviderRPCError::invalidParams();
    const QString message = QStringLiteral("%1\n%2\nChain ID %3\n%4")
                                .arg(displayOrigin(requester.origin), request.chainName)
                                .arg(*id)
                                .arg(request.rpcUrls.first());
    const auto ok =
        co_await showAppConfirmDialog(context, walletText(m_wallet, QStringLiteral("add_network")), message);
    if (!ok.value_or(false))
        co_return false;
    QList<wallet::RpcInfo> rpcs;
    for (const QString &url : request.rpcUrls)
        rpcs << wallet::RpcInfo{url, request.chainName, QString()};
    const auto added = co_await m_wallet->chainDataService()->addEVMCustomNetwork(
        request.blockExplorerUrls && !request.blockExplorerUrls->isEmpty() ? request.blockExplorerUrls->first() : QString(),
        wallet::BigInt(*id), true, request.chainName, rpcs, request.nativeCurrency.symbol);
    if (added && added->notice && toast)
        toast(wallet::noticeText(added->notice, m_wallet->kit().l10n()));
    if (!added.ok() || !added->done)
        throw ProviderFailure(QStringLiteral("the network was not added"));
    co_return true;
}

} // namespace qv::web3

#include "web3_sheets_view.moc"
