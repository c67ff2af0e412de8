/*
 * Shows the RPC nodes of one network, server-supplied and user-added, with a measured speed and
 * block height for each, and lets the user switch, delete or add a node or look at another
 * network. NodePage::loadData reads the stores into two lists, rebuild turns those lists into
 * NodeRow widgets, and testSpeeds starts one coroutine per row whose result goes back into its
 * list and triggers another rebuild. Rows hold a copy of their data and callbacks that carry a
 * list index, so lists and rows must be replaced together. Coroutines hold the page through a
 * QPointer and test it after a wait, since the page can close meanwhile; a generation counter
 * drops speed results that belong to an earlier load. NodeManagerPage and AddNodeDialog run as
 * their own routes: the first returns the chosen network as the route's result, the second calls
 * back into addNode and closes only when that reports success.
 */
#include "app/wallet/pages/networks/node_page.h"

#include "app/wallet/pages/networks/networks_style.h"

#include "app/core/json/json.h"
#include "app/ui/app_card.h"
#include "app/ui/app_icons.h"
#include "app/ui/app_popup.h"
#include "app/ui/app_spinner.h"
#include "app/ui/app_tap_area.h"
#include "app/ui/mobile_tones.h"
#include "app/ui/theme_look.h"
#include "app/wallet/pages/base/wallet_host.h"
#include "app/wallet/pages/base/wallet_navigation.h"
#include "app/wallet/pages/widgets/common_app_bar.h"
#include "app/wallet/pages/widgets/dialog/common_tip_dialog.h"
#include "app/wallet/pages/widgets/manage_util.h"
#include "app/wallet/pages/widgets/wallet_buttons.h"
#include "app/wallet/pages/widgets/wallet_labels.h"
#include "app/wallet/pages/widgets/wallet_page_frame.h"
#include "app/wallet/pages/widgets/wallet_text.h"
#include "app/wallet/services/blockchain/multi_rpc_provider.h"
#include "app/wallet/services/data/chain_data_service.h"
#include "app/wallet/services/data/custom_chain_lookups.h"
#include "app/wallet/services/data/data_service.h"
#include "app/wallet/services/data/wallet_books.h"
#include "app/wallet/services/hive/custom_rpc_manager.h"
#include "app/wallet/services/l10n/app_localizations.h"
#include "app/wallet/services/network/config_service.h"
#include "app/wallet/pages/base/network_util.h"
#include "app/wallet/services/utils/wallet_kit.h"
#include "app/wallet/services/wallet_container.h"
#include "platform/log.h"

#include <QContextMenuEvent>
#include <QDateTime>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>

namespace qv::wallet {

namespace {

// Looked up afresh at each use instead of being stored, because the host or its container may have
// gone since the last call. Null means there is no overlay to show or hide, and the callers then
// skip that step.
LoadingDialog *nodePageOverlayOf(WalletHost *host)
{
    return host && host->container() ? host->container()->dialogs().loading : nullptr;
}

// Cuts a server key down to the part that loadData compares with the network's current URL:
// "A_rpc_X" gives "X". The last marker counts, so "A_rpc_B_rpc_C" gives "C", and a key without the
// marker comes back whole.
QString afterLastRpc(const QString &key)
{
    const qsizetype at = key.lastIndexOf(QStringLiteral("_rpc_"));
    // The 5 is the length of "_rpc_"; both must change together.
    return at < 0 ? key : key.mid(at + 5);
}

// One node: title, optional URL line, speed and height, check mark; custom
// rows reveal "Delete" when dragged to the left, and offer it on a right click
// (a mouse has no swipe).
class NodeRow : public AppTapArea
{
public:
    NodeRow(const EnhancedRpcInfo &info, bool custom, bool divider, std::function<void()> onTap,
            std::function<void()> onDelete, QWidget *parent)
        : AppTapArea(parent), m_info(info), m_custom(custom), m_divider(divider), m_onTap(std::move(onTap)),
          m_onDelete(std::move(onDelete))
    {
        // Only a custom node with a name needs the second line for its URL. paintContent repeats
        // this test to place its text, so the two must stay the same or the text will not fit the
        // height fixed here.
        const bool twoLines = custom && !info.rpc.name.isEmpty();
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        setFixedHeight(twoLines ? WalletStyle::Networks::kNamedNodeRowHeight : WalletStyle::Networks::kNodeRowHeight);
        connect(this, &QAbstractButton::clicked, this, [this] { activate(); });
        // Painted: the node and whether it is the one in use are what
        // assistive tools read.
        setAccessibleName(info.rpc.name.isEmpty() ? info.rpc.uri : info.rpc.name);
        // Checked while in use; the page's choice sets it, a click does not.
        setCheckable(true);
        setChecked(info.selected);
    }

protected:
    // Draws the row from m_info alone. The content is painted under a translation that moves it
    // left while "Delete" shows; the delete strip comes after the restore, so it stays at the
    // row's right edge.
    void paintContent(QPainter &p) override
    {
        p.fillRect(rect(), MobileTone::color(&MobileTone::surface));
        // The line starts at the text's left margin, not at the edge. rebuild asks for it from the
        // second row on, so none is drawn above the first.
        if (m_divider)
            p.fillRect(QRectF(16, 0, width() - 16, 0.5), MobileTone::color(&MobileTone::divider));
        const int shift = m_revealed ? WalletStyle::Networks::kNodeDeleteWidth : 0;
        p.save();
        p.translate(-shift, 0);
        const QString title = m_info.rpc.name.isEmpty() ? m_info.rpc.uri : m_info.rpc.name;
        const bool twoLines = m_custom && !m_info.rpc.name.isEmpty();
        // The right limit of the speed column: a margin of 16, plus 30 for the check mark when
        // selected. In a row 400 wide this is 354 when selected; the 22 wide mark then starts at
        // 362, which leaves a gap of 8.
        const int right = width() - 16 - (m_info.selected ? 30 : 0);
        const int speedWidth = 110;
        const TextLook &titleLook = m_info.selected ? WalletStyle::Networks::kNodeTitleInUse : WalletStyle::Networks::kNodeTitle;
        QFont titleFont = titleLook.font();
        p.setFont(titleFont);
        p.setPen(titleLook.ink());
        // The width keeps the title 8 clear of the speed column. In an unselected row 400 wide,
        // right is 384, the title is 250 wide and ends at 266, and the speed column starts at 274.
        const QRect titleRect(16, twoLines ? 12 : 0, right - speedWidth - 24, twoLines ? 22 : height());
        const QString shownTitle = QFontMetrics(titleFont).elidedText(title, Qt::ElideRight, titleRect.width());
        p.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter, shownTitle);
        // What the row paints, for the screenshots tool's legibility check.
        QVariantList painted;
        // The rectangles passed in are in the painter's shifted coordinates; moving them by the
        // same shift records where the text really lies in the widget. QFontInfo gives the size of
        // the font in use, which can differ from the one asked for.
        const auto note = [&painted, shift](const QString &text, const QRect &rect, const QFont &font) {
            painted.append(QVariantMap{{QStringLiteral("text"), text},
                                       {QStringLiteral("rect"), rect.translated(-shift, 0)},
                                       {QStringLiteral("pixelSize"), QFontInfo(font).pixelSize()}});
        };
        note(shownTitle, titleRect, titleFont);
        if (twoLines) {
            QFont urlFont = WalletStyle::Networks::kNodeUrl.font();
            p.setFont(urlFont);
            p.setPen(WalletStyle::Networks::kNodeUrl.ink());
            const QRect urlRect(16, 36, right - speedWidth - 24, 18);
            // Cutting in the middle keeps both the host and the end of the path readable, which is
            // where nodes of one provider tend to differ.
            const QString url = QFontMetrics(urlFont).elidedText(m_info.rpc.uri, Qt::ElideMiddle, urlRect.width());
            p.drawText(urlRect, Qt::AlignLeft | Qt::AlignVCenter, url);
            note(url, urlRect, urlFont);
        }
        // Speed and height, right-aligned.
        const QRect speedRect(right - speedWidth, height() / 2 - 20, speedWidth, 20);
        // The two lines meet at the row's vertical middle: the speed ends there and the height
        // begins one pixel below.
        const QRect heightRect(right - speedWidth, height() / 2 + 1, speedWidth, 18);
        const NodePage::Speed speed = NodePage::speedOf(m_info.speed);
        QFont speedFont = WalletStyle::Networks::kNodeSpeed.font();
        p.setFont(speedFont);
        if (speed == NodePage::Speed::Pending) {
            // Turns once a second while the page's timer repaints it.
            const int start = int(QDateTime::currentMSecsSinceEpoch() % 1000 * 360 / 1000);
            // The start angle comes from the clock, so no state is kept between paints and all
            // pending rings turn in step: 250 ms into a second gives 90 degrees, less 180 for the
            // offset. A rebuilt row carries on at the same angle.
            AppSpinner::paintRing(p, QRectF(speedRect.right() - 14.75, speedRect.center().y() - 7.75, 15.5, 15.5),
                                  start - 180, MobileTone::color(&MobileTone::hint), 1.5);
        } else if (speed == NodePage::Speed::Error) {
            const QString text = wt(QStringLiteral("error_occurred"));
            p.setPen(MobileTone::color(&MobileTone::danger));
            p.drawText(speedRect, Qt::AlignRight | Qt::AlignVCenter, text);
            note(text, speedRect, speedFont);
        } else {
            // The dot keeps the design's colour; the time is written in the
            // theme's tone of it that reads as text on the row.
            const QColor dot(speed == NodePage::Speed::Fast     ? WalletStyle::Networks::fastColor()
                             : speed == NodePage::Speed::Medium ? WalletStyle::Networks::mediumColor()
                                                                : WalletStyle::Networks::slowColor());
            const QColor ink = MobileTone::color(speed == NodePage::Speed::Fast     ? &MobileTone::success
                                                 : speed == NodePage::Speed::Medium ? &MobileTone::warning
                                                                                    : &MobileTone::danger);
            // m_info.speed can be read without a test here, since an empty one was classed as
            // Pending and a failed one as Error in the branches above.
            const QString text = QString::number(m_info.speed->durationMs) + QStringLiteral("ms");
            const int w = QFontMetrics(speedFont).horizontalAdvance(text);
            p.setPen(ink);
            p.drawText(speedRect, Qt::AlignRight | Qt::AlignVCenter, text);
            note(text, speedRect, speedFont);
            p.setPen(Qt::NoPen);
            p.setBrush(dot);
            // The text is right-aligned, so its left edge is about w from the right. Centring the
            // dot 8 further left with a radius of 3.5 leaves a gap of about 4.5, however many
            // digits the time has.
            p.drawEllipse(QPointF(speedRect.right() - w - 8, speedRect.center().y() + 1), 3.5, 3.5);
        }
        p.setFont(WalletStyle::Networks::kNodeHeight.font());
        p.setPen(WalletStyle::Networks::kNodeHeight.ink());
        // "--" stands for a node not yet answered as well as for a result that carries no block
        // number. This local hides the widget's height() for the rest of the method, which is why
        // this->height() is written out below.
        const QString height = m_info.speed && m_info.speed->blockNumber ? QString::number(*m_info.speed->blockNumber)
                                                                         : QStringLiteral("--");
        const QString heightText = walletStrings()->blockHeightValue(height);
        p.drawText(heightRect, Qt::AlignRight | Qt::AlignVCenter, heightText);
        note(heightText, heightRect, p.font());
        // Replaced on each paint, so it describes the latest one. The "Delete" label is not among
        // the noted texts.
        setProperty("paintedTexts", painted);
        if (m_info.selected) {
            p.drawPixmap(width() - 16 - 22, (this->height() - 22) / 2, AppIcons::namedPixmap(QStringLiteral("check"), 22,
                                                                                  MobileTone::color(&MobileTone::accentText)));
        }
        p.restore();
        if (m_revealed) {
            // Fills exactly the room freed by the shift, as both use kNodeDeleteWidth. activate
            // tests the same width to tell a press on the strip from one on the rest.
            const QRect del(width() - WalletStyle::Networks::kNodeDeleteWidth, 0, WalletStyle::Networks::kNodeDeleteWidth, this->height());
            p.fillRect(del, QColor(WalletStyle::Networks::slowColor()));
            p.setPen(WalletStyle::Networks::kNodeDelete.ink());
            p.setFont(WalletStyle::Networks::kNodeDelete.font());
            p.drawText(del, Qt::AlignCenter, mt("delete"));
        }
    }
    void contextMenuEvent(QContextMenuEvent *event) override
    {
        // Server rows are built with an empty delete callback, so they open no menu.
        if (!m_custom || !m_onDelete)
            return;
        QList<AppPopupItem> items;
        items << AppPopupItem{QStringLiteral("delete"), mt("delete"), 0, true, QStringLiteral("delete_outline")};
        AppPopupMenu *menu = AppPopupMenu::open(this, event->globalPos(), items);
        if (!menu)
            return;
        menu->setObjectName(QStringLiteral("node-row-menu"));
        // Using the row as the context object ends the connection when a rebuild deletes the row,
        // so the lambda cannot run on a dead one.
        connect(menu, &AppPopupMenu::finished, this, [this](bool chosen, const QString &key) {
            if (chosen && key == u"delete" && m_onDelete)
                m_onDelete();
        });
    }
    // QAbstractButton calls this on a click to flip a checkable button. Left empty, it keeps the
    // check on the node in use while the user is still being asked to confirm, or after the user
    // cancels.
    void nextCheckState() override {}
    void mousePressEvent(QMouseEvent *event) override
    {
        // The start of the press serves both as the origin for the drag distance and as the place
        // that activate tests. Clearing m_dragged drops a mark left by a drag that ended without a
        // click.
        m_pressX = event->position().x();
        m_dragged = false;
        AppTapArea::mousePressEvent(event);
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (!m_custom)
            return;
        // Measured from the press and not from the last move. Within one press, a row revealed by
        // going kNodeSwipe to the left is hidden again only after the pointer passes the starting
        // point and goes as far to the right.
        const qreal dx = event->position().x() - m_pressX;
        if (dx < -WalletStyle::Networks::kNodeSwipe && !m_revealed) {
            m_revealed = true;
            m_dragged = true;
            update();
        } else if (dx > WalletStyle::Networks::kNodeSwipe && m_revealed) {
            m_revealed = false;
            m_dragged = true;
            update();
        }
        AppTapArea::mouseMoveEvent(event);
    }

private:
    // A click, or Space or Enter: a drag that revealed or hid "Delete" is no
    // click; while "Delete" shows, a click on it deletes and elsewhere hides it.
    void activate()
    {
        // Taking the position and leaving -1 behind keeps a later key press from being judged by
        // an old mouse press. With -1 the strip test below fails, so Space or Enter on a revealed
        // row hides "Delete" instead of deleting.
        const qreal pressX = std::exchange(m_pressX, -1);
        if (std::exchange(m_dragged, false))
            return;
        if (m_revealed) {
            // Where the press began decides, not where it ended. With a strip 80 wide in a row 360
            // wide, a press from x = 280 on deletes and one at 279 closes the strip.
            if (pressX >= width() - WalletStyle::Networks::kNodeDeleteWidth && m_onDelete)
                m_onDelete();
            else {
                m_revealed = false;
                update();
            }
            return;
        }
        if (m_onTap)
            m_onTap();
    }

    // A copy taken when the row is made; later changes in the page's lists reach the screen only
    // through a new row.
    EnhancedRpcInfo m_info;
    bool m_custom;
    bool m_divider;
    std::function<void()> m_onTap;
    // Empty for server rows, so it is tested before each call.
    std::function<void()> m_onDelete;
    qreal m_pressX = -1; // where the last press began (-1: from the keyboard)
    bool m_dragged = false;
    // Lives in the widget only, so a row made by rebuild starts with "Delete" hidden.
    bool m_revealed = false;
};

QWidget *legendDot(const QColor &color, const QString &label, QWidget *parent)
{
    auto *w = new QWidget(parent);
    auto *r = new QHBoxLayout(w);
    r->setContentsMargins(0, 0, 0, 0);
    r->setSpacing(WalletStyle::Networks::kLegendDotSpacing);
    // A corner radius of half the side turns the square card into a circle.
    auto *dot = new AppCard(color, WalletStyle::Networks::kLegendDot / 2.0, QColor(), w);
    dot->setFixedSize(WalletStyle::Networks::kLegendDot, WalletStyle::Networks::kLegendDot);
    r->addWidget(dot);
    // The dot carries the colour; the label reads in the text colour.
    r->addWidget(plainLabel(label, WalletStyle::Networks::kLegendLabel, w, false));
    return w;
}

} // namespace

// The order of the tests matters: without a result there is nothing to read, and a failed result
// is an Error whatever its duration. Both limits are inclusive: 300 ms is Fast, 301 and 700 are
// Medium, 701 is Slow.
NodePage::Speed NodePage::speedOf(const std::optional<NodeSpeedResult> &result)
{
    if (!result)
        return Speed::Pending;
    if (!result->success)
        return Speed::Error;
    if (result->durationMs <= 300)
        return Speed::Fast;
    if (result->durationMs <= 700)
        return Speed::Medium;
    return Speed::Slow;
}

// A missing value is treated as an empty array. Text that does not parse, or that parses to
// something other than an array, also gives an empty list, so the caller sees no error and simply
// has no server rows.
QList<RpcInfo> NodePage::parseServerRpcs(const std::optional<QString> &serverRpcs)
{
    const QString text = serverRpcs.value_or(QStringLiteral("[]"));
    const std::optional<Json> parsed = qv::json::parse(text);
    QList<RpcInfo> out;
    if (!parsed || !parsed->is_array())
        return out;
    for (const Json &item : *parsed)
        out.append(RpcInfo::fromJson(item));
    return out;
}

void NodePage::show(QWidget *context, WalletHost *host, const QString &chainId, const QString &chainType)
{
    // A null host is replaced by the one found from the context widget, so callers may leave it
    // out.
    pushWalletPage(context, new NodePage(host ? host : WalletHost::of(context), chainId, chainType),
                   QStringLiteral("/nodes"));
}

NodePage::NodePage(WalletHost *host, QString chainId, QString chainType, QWidget *parent)
    : QWidget(parent), m_host(host), m_chainId(std::move(chainId)), m_chainType(std::move(chainType))
{
    setObjectName(QStringLiteral("node-page"));
    // Twenty repaints a second, or 18 degrees of the ring per step. rebuild starts and stops this
    // timer; here it is only set up.
    m_spin.setInterval(50);
    connect(&m_spin, &QTimer::timeout, this, [this] {
        m_serverCard->update();
        m_customCard->update();
        // Rows are found by the name prefix that rebuild gives them, both server and custom. They
        // are searched for on each tick because a rebuild replaces them, so stored pointers would
        // go stale; a changed prefix would leave the rings standing still.
        for (QWidget *row : findChildren<QWidget *>(QRegularExpression(QStringLiteral("^node-row-"))))
            row->update();
    });
    auto *more = walletPillButton(mt("more"), WalletStyle::Networks::kMore);
    more->setObjectName(QStringLiteral("node-page-more"));
    more->setMinimumWidth(WalletStyle::Networks::kMoreMinWidth);
    connect(more, &QAbstractButton::clicked, this, [this] { openMore(); });
    auto *frame = new WalletPageFrame(wt(QStringLiteral("node_management")), MobileTone::color(&MobileTone::fill), this);
    auto *bar = new CommonAppBar(wt(QStringLiteral("node_management")), {}, MobileTone::color(&MobileTone::fill), {more}, frame);
    frame->appBar()->hide();
    // Index 0 puts this bar where the frame's own, hidden just above, would be. The cast relies on
    // the frame's layout being a QVBoxLayout.
    static_cast<QVBoxLayout *>(frame->layout())->insertWidget(0, bar);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);
    QVBoxLayout *body = frame->body();

    // The legend.
    auto *legend = new QHBoxLayout;
    legend->setSpacing(WalletStyle::Networks::kLegendSpacing);
    legend->addWidget(plainLabel(wt(QStringLiteral("node_speed")), WalletStyle::Networks::kLegendTitle, frame, false));
    legend->addWidget(legendDot(QColor(WalletStyle::Networks::fastColor()), wt(QStringLiteral("speed_fast")), frame));
    legend->addWidget(legendDot(QColor(WalletStyle::Networks::mediumColor()), wt(QStringLiteral("speed_medium")), frame));
    legend->addWidget(legendDot(QColor(WalletStyle::Networks::slowColor()), wt(QStringLiteral("speed_slow")), frame));
    legend->addStretch(1);
    body->addLayout(legend);
    body->addSpacing(WalletStyle::Networks::kTipGap);
    body->addWidget(plainLabel(wt(QStringLiteral("block_height_tip")), WalletStyle::Networks::kTip, frame));
    body->addSpacing(WalletStyle::Networks::kCardGap);

    m_serverCard = new AppCard(WalletStyle::Networks::kNodesCard, frame);
    m_serverBox = new QVBoxLayout(m_serverCard);
    m_serverBox->setContentsMargins(WalletStyle::Networks::kNodesCard.padding);
    m_serverBox->setSpacing(0);
    body->addWidget(m_serverCard);
    body->addSpacing(WalletStyle::Networks::kCardGap);
    m_customTitle = plainLabel(wt(QStringLiteral("custom_label")), WalletStyle::Networks::kCustomTitle, frame, false);
    body->addWidget(m_customTitle);
    body->addSpacing(WalletStyle::Networks::kCustomTitleGap);
    m_customCard = new AppCard(WalletStyle::Networks::kNodesCard, frame);
    m_customBox = new QVBoxLayout(m_customCard);
    m_customBox->setContentsMargins(WalletStyle::Networks::kNodesCard.padding);
    m_customBox->setSpacing(0);
    body->addWidget(m_customCard);
    body->addStretch(1);
    auto *add = nextBottomButton(wt(QStringLiteral("add_custom_node")), [this] { openAddNode(); });
    add->setObjectName(QStringLiteral("node-page-add"));
    frame->addBottom(add);
    // Has to come last: loadData goes on to rebuild, which uses both boxes, both cards and the
    // custom title made above.
    loadData();
}

NodePage::~NodePage() = default;

// A failed test also counts as done, since it leaves a result behind. With no rows at all the
// answer is true, which lets rebuild stop the timer.
bool NodePage::speedsDone() const
{
    for (const auto *list : {&m_server, &m_custom})
        for (const EnhancedRpcInfo &row : *list)
            if (!row.speed)
                return false;
    return true;
}

// Empty arguments keep the network already shown, so a plain reload and a change of network take
// the same path. Without a host, its data or a stored network for these ids, the method ends
// before it touches the lists or the rows.
void NodePage::loadData(const QString &chainId, const QString &chainType)
{
    if (!chainId.isEmpty())
        m_chainId = chainId;
    if (!chainType.isEmpty())
        m_chainType = chainType;
    if (!m_host || !m_host->data())
        return;
    DataService *data = m_host->data();
    const std::optional<NetworkData> network = NetworkBook(*data).network(m_chainType, m_chainId);
    if (!network)
        return;
    const QString current = network->rpcUrl;
    QList<EnhancedRpcInfo> server;
    bool marked = false;
    for (const RpcInfo &rpc : parseServerRpcs(network->serverRpcs)) {
        EnhancedRpcInfo row{rpc, std::nullopt, false};
        // At most one row is marked across both lists. Server rows are checked first, so if a
        // custom node has the same URL as the current server node, the server row gets the mark.
        if (!marked && afterLastRpc(rpc.key) == current) {
            row.selected = true;
            marked = true;
        }
        server.append(row);
    }
    QList<EnhancedRpcInfo> custom;
    for (const CustomRPCModel &model : data->customRpcManager().getList(m_chainId, m_chainType)) {
        // The key follows the same pattern as the server keys: name "N" and URL "U" give
        // "N_rpc_U". The match below uses the URL directly and does not need the key.
        EnhancedRpcInfo row{RpcInfo{model.rpcUrl, model.name, model.name + QStringLiteral("_rpc_") + model.rpcUrl},
                            std::nullopt, false};
        if (!marked && model.rpcUrl == current) {
            row.selected = true;
            marked = true;
        }
        custom.append(row);
    }
    // When the current URL is in neither list, the first server row is shown as the one in use.
    // This changes only the display, not the stored network, and with no server rows nothing is
    // marked.
    if (!marked && !server.isEmpty())
        server.first().selected = true;
    m_server = server;
    m_custom = custom;
    // Must rise before the new tests start. Results are stored by row index, so an answer from the
    // previous load could otherwise land on a different node; testOne compares this number and
    // drops it.
    ++m_generation;
    // The rows go up before the tests start, so each one shows its ring while it waits.
    rebuild();
    testSpeeds();
}

void NodePage::testSpeeds()
{
    // The tasks are not awaited, so the tests run side by side and one slow node does not hold up
    // the others.
    const quint64 generation = m_generation;
    for (int i = 0; i < m_server.size(); ++i)
        testOne(generation, false, i, m_server.at(i).rpc.uri);
    for (int i = 0; i < m_custom.size(); ++i)
        testOne(generation, true, i, m_custom.at(i).rpc.uri);
}

// The URL is taken by value because the coroutine outlives the call, and the list it came from may
// be replaced before the answer arrives.
QCoro::Task<void> NodePage::testOne(quint64 generation, bool custom, int row, QString uri)
{
    QPointer<NodePage> self(this);
    RpcUrlResolver resolve;
    // Without a config the resolver stays as default-constructed, and the test is still made.
    if (m_host && m_host->config())
        resolve = rpcUrlResolver(*m_host->config());
    const NodeSpeedResult result = co_await testSingleNodeSpeed(uri, resolve, speedTimeout);
    // The page is tested first, since reading m_generation needs it alive. From here on self is
    // used instead of the bare members.
    if (!self || self->m_generation != generation)
        co_return;
    QList<EnhancedRpcInfo> &list = custom ? self->m_custom : self->m_server;
    if (row < list.size())
        list[row].speed = result;
    // Each accepted answer rebuilds all rows, so a list of ten nodes is rebuilt ten times after
    // its first display.
    self->rebuild();
}

// Replaces all row widgets with ones made from the current lists, then brings the timer and the
// visible sections into line with them.
void NodePage::rebuild()
{
    for (QVBoxLayout *box : {m_serverBox, m_customBox}) {
        while (QLayoutItem *item = box->takeAt(0)) {
            // A rebuild can begin inside a row's own event, so the widget is not deleted at once
            // but left to the event loop. Hiding it keeps it from showing over the new rows until
            // then. takeAt hands over the layout item, which is separate from the widget and is
            // deleted here.
            if (QWidget *w = item->widget())
                w->hide(), w->deleteLater();
            delete item;
        }
    }
    for (int i = 0; i < m_server.size(); ++i) {
        // The callback carries the index, not the URL. It stays right because loadData replaces
        // the lists and calls rebuild without returning to the event loop in between.
        auto *row = new NodeRow(m_server.at(i), false, i > 0, [this, i] { selectNode(false, i); }, {}, m_serverCard);
        row->setObjectName(QStringLiteral("node-row-server-%1").arg(i));
        m_serverBox->addWidget(row);
    }
    for (int i = 0; i < m_custom.size(); ++i) {
        auto *row = new NodeRow(m_custom.at(i), true, i > 0, [this, i] { selectNode(true, i); },
                                [this, i] { deleteNode(i); }, m_customCard);
        row->setObjectName(QStringLiteral("node-row-custom-%1").arg(i));
        m_customBox->addWidget(row);
    }
    // Started only when idle, because start() on a running timer would begin its interval again
    // with each arriving result. It stops when the last row has its answer.
    if (!speedsDone() && !m_spin.isActive())
        m_spin.start();
    else if (speedsDone())
        m_spin.stop();
    m_serverCard->setVisible(!m_server.isEmpty());
    // The title belongs to the custom card, so the two appear and vanish together.
    m_customTitle->setVisible(!m_custom.isEmpty());
    m_customCard->setVisible(!m_custom.isEmpty());
}

void NodePage::hideOverlayLater(std::chrono::milliseconds delay)
{
    LoadingDialog *overlay = nodePageOverlayOf(m_host);
    if (!overlay)
        return;
    QPointer<WalletHost> host = m_host;
    // The timer hangs on qApp and not on the page, so the overlay is still hidden if the page
    // closes during the delay. The host is held weakly and the overlay looked up again when the
    // time comes.
    QTimer::singleShot(delay, qApp, [host] {
        if (LoadingDialog *o = nodePageOverlayOf(host))
            o->hide(LoadingDialog::Style::text);
    });
}

QCoro::Task<void> NodePage::selectNode(bool custom, int row)
{
    const QList<EnhancedRpcInfo> &list = custom ? m_custom : m_server;
    if (row < 0 || row >= list.size())
        co_return;
    // Copied before the wait: while the question is open, a reload may replace the list behind the
    // reference, and the same index could then mean another node.
    const QString uri = list.at(row).rpc.uri;
    QPointer<NodePage> self(this);
    const bool confirmed = co_await CommonTipDialog::show(this, wt(QStringLiteral("confirm_switch_node")), wt(QStringLiteral("friendly_tip")));
    // self must be tested before m_host and the rest, as those are members of the page that may
    // have gone. Declining ends here, with nothing shown or stored.
    if (!confirmed || !self || !m_host || !m_host->chainData())
        co_return;
    if (LoadingDialog *overlay = nodePageOverlayOf(m_host))
        overlay->show(LoadingDialog::Style::text);
    const std::chrono::milliseconds settle = switchSettle;
    (void)co_await m_host->chainData()->updateNetworkRPC(m_chainId, m_chainType, uri);
    // Nothing is marked by hand. loadData reads the network's stored URL again, so the check mark
    // follows what is stored, whatever the update returned.
    if (self) {
        self->loadData();
        self->hideOverlayLater(settle);
    }
}

QCoro::Task<void> NodePage::deleteNode(int row)
{
    if (row < 0 || row >= m_custom.size())
        co_return;
    // A full copy, because name and URL are both needed after the question, when the index may no
    // longer point at the same node.
    const EnhancedRpcInfo node = m_custom.at(row);
    QPointer<NodePage> self(this);
    const bool confirmed = co_await CommonTipDialog::show(this, wt(QStringLiteral("confirm_delete_node")), wt(QStringLiteral("friendly_tip")));
    if (!confirmed || !self || !m_host || !m_host->data())
        co_return;
    if (LoadingDialog *overlay = nodePageOverlayOf(m_host))
        overlay->show(LoadingDialog::Style::text);
    const Status removed =
        m_host->data()->customRpcManager().remove(CustomRPCModel{node.rpc.name, node.rpc.uri, m_chainId, m_chainType});
    // A failure is logged and shown to the user, but does not end the method: the reload and the
    // hiding of the overlay below are needed in both cases.
    if (!removed) {
        qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("Failed to del node"), removed.error());
        manageToast(this, wt(QStringLiteral("delete_failed")), m_host);
    }
    loadData();
    hideOverlayLater(editSettle);
}

// Stores the node only after it has answered with the chain id of the network shown and its URL
// has proved to be new. True means stored, and the dialog closes on it; on false the dialog stays
// open with the typed text.
QCoro::Task<bool> NodePage::addNode(QString name, QString url)
{
    if (!m_host || !m_host->data() || !m_host->config())
        co_return false;
    QPointer<NodePage> self(this);
    QPointer<WalletHost> host = m_host;
    // The ids are copied so that the check and the stored entry use the same network even if the
    // page moves to another one during the wait.
    const QString chainId = m_chainId;
    const QString chainType = m_chainType;
    const std::chrono::milliseconds settle = editSettle;
    if (LoadingDialog *overlay = nodePageOverlayOf(m_host))
        overlay->show(LoadingDialog::Style::text);
    // From here on the overlay is showing, so each way out must pass through this helper or the
    // overlay would stay up. With the page alive it hides after the delay; with the page gone it
    // hides at once, through the host.
    const auto finish = [self, host, settle](bool added) {
        if (self)
            self->hideOverlayLater(settle);
        else if (LoadingDialog *o = nodePageOverlayOf(host))
            o->hide(LoadingDialog::Style::text);
        return added;
    };
    // With no connection the node is not asked at all, and the user gets the general network
    // message instead of a complaint about the node.
    if (!m_host->config()->connectivity()) {
        m_host->networkUtil().networkMessage();
        co_return finish(false);
    }
    const std::optional<BigInt> answered =
        co_await nodeChainId(*m_host->config(), url, chainIdTimeout);
    // The only wait is just above, so this one test covers self and host down to the end of the
    // method.
    if (!self || !host || !host->data())
        co_return finish(false);
    if (!answered) {
        qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("addEVMCustomNetwork fail. chainId is null"));
        manageToast(self, wt(QStringLiteral("rpc_get_chain_id_failed")), host);
        co_return finish(false);
    }
    // Compared as decimal text, the form in which the page holds its chain id: an answer of 56
    // fits a network "56" and is refused for "97".
    if (toDecimalText(*answered) != chainId) {
        qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("addEVMCustomNetwork fail. chainId is not equal"));
        manageToast(self, wt(QStringLiteral("chain_id_mismatch")), host);
        co_return finish(false);
    }
    // The URLs are compared as exact text, so a difference in case or a closing slash makes
    // another node. Server nodes come from the page's list, custom ones are read again from the
    // store.
    bool duplicate = false;
    for (const EnhancedRpcInfo &row : std::as_const(self->m_server))
        duplicate = duplicate || row.rpc.uri == url;
    for (const CustomRPCModel &model : host->data()->customRpcManager().getList(chainId, chainType))
        duplicate = duplicate || model.rpcUrl == url;
    if (duplicate) {
        manageToast(self, wt(QStringLiteral("node_already_exists")), host);
        co_return finish(false);
    }
    const Status stored = host->data()->customRpcManager().add(CustomRPCModel{name, url, chainId, chainType});
    if (!stored) {
        qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("add custom node fail"), stored.error());
        manageToast(self, wt(QStringLiteral("add_failed")), host);
        co_return finish(false);
    }
    self->loadData();
    co_return finish(true);
}

QCoro::Task<void> NodePage::openAddNode()
{
    QPointer<NodePage> self(this);
    // The callback and the wait are named first (see tests/core/tst_await_forms.cpp).
    AddNodeDialog::OnConfirm onConfirm = [self](QString name, QString url) -> QCoro::Task<bool> {
        // The page may have closed while the dialog was open. Answering false then adds nothing
        // and leaves the dialog as it is.
        if (!self)
            co_return false;
        co_return co_await self->addNode(name, url);
    };
    QCoro::Task<void> showing = AddNodeDialog::show(this, onConfirm);
    co_await showing;
}

QCoro::Task<void> NodePage::openMore()
{
    QPointer<NodePage> self(this);
    const std::optional<QStringList> picked = co_await NodeManagerPage::show(this, m_host);
    // The list holds the chain id and then the chain type, in the order that pick puts them.
    // Choosing a network changes only what this page shows; nothing is stored.
    if (self && picked && picked->size() == 2)
        self->loadData(picked->at(0), picked->at(1));
}

// --- network list ---

NodeManagerPage::NodeManagerPage(WalletHost *host, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("node-manager-page"));
    auto *frame = new WalletPageFrame(wt(QStringLiteral("node_settings")), MobileTone::color(&MobileTone::fill), this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);
    // Read once when the page is built. The list does not change afterwards, so the indices held
    // by the click handlers stay right.
    if (host && host->data()) {
        m_networks = NetworkBook(*host->data()).all();
    }
    if (!m_networks.isEmpty()) {
        auto *card = new AppCard(WalletStyle::Networks::kNetworksCard, frame);
        auto *cb = new QVBoxLayout(card);
        cb->setContentsMargins(0, 0, 0, 0);
        cb->setSpacing(0);
        for (int i = 0; i < m_networks.size(); ++i) {
            auto *row = walletPillButton(QString(), WalletStyle::Networks::kNetworkRow, card);
            row->setObjectName(QStringLiteral("node-network-%1").arg(m_networks.at(i).chainid));
            auto *r = new QHBoxLayout(row);
            r->setContentsMargins(WalletStyle::Networks::kNetworkRowPadding);
            auto *name = plainLabel(m_networks.at(i).name, WalletStyle::Networks::kNetworkName, row, false);
            // The label lies over the button and would take the mouse presses itself; letting them
            // through makes the whole row clickable. The arrow gets the same treatment.
            name->setAttribute(Qt::WA_TransparentForMouseEvents);
            r->addWidget(name, 1);
            auto *arrow = new AppIconView(QStringLiteral("chevron_right"), WalletStyle::Networks::kNetworkChevron,
                                          MobileTone::color(&MobileTone::muted), row);
            arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
            r->addWidget(arrow);
            connect(row, &QAbstractButton::clicked, this, [this, i] { pick(i); });
            // A line goes in ahead of each row but the first, so three networks get two lines and
            // none at the card's edges.
            if (i > 0) {
                auto *rule = new QWidget(card);
                rule->setFixedHeight(1);
                rule->setAutoFillBackground(true);
                QPalette pal = rule->palette();
                pal.setColor(QPalette::Window, MobileTone::color(&MobileTone::divider));
                rule->setPalette(pal);
                cb->addWidget(rule);
            }
            cb->addWidget(row);
        }
        frame->body()->addWidget(card);
    }
    frame->body()->addStretch(1);
}

void NodeManagerPage::pick(int row)
{
    if (row < 0 || row >= m_networks.size())
        return;
    // Closing the route with this list is what hands the choice to show, which waits for it.
    closeWalletRoute(this, QStringList{m_networks.at(row).chainid, m_networks.at(row).chainType});
}

QCoro::Task<std::optional<QStringList>> NodeManagerPage::show(QWidget *context, WalletHost *host)
{
    const QVariant result = co_await pushWalletPage(context, new NodeManagerPage(host), QStringLiteral("/node_settings"));
    // Closing the page without a choice leaves no string list in the result. The type is tested
    // because toStringList would turn an empty variant into an empty list, which looks like an
    // answer.
    if (result.typeId() != QMetaType::QStringList)
        co_return std::nullopt;
    co_return result.toStringList();
}

// --- add node ---

AddNodeDialog::AddNodeDialog(OnConfirm onConfirm, QWidget *parent) : QWidget(parent), m_onConfirm(std::move(onConfirm))
{
    setObjectName(QStringLiteral("add-node-dialog"));
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(WalletStyle::Networks::kAddNodeMargins);
    box->setSpacing(WalletStyle::Networks::kAddNodeSpacing);
    box->addWidget(new TitleWithLeftLine(wt(QStringLiteral("add_custom_node")), this));
    auto *warning = new QLabel(this);
    warning->setWordWrap(true);
    warning->setTextFormat(Qt::RichText);
    warning->setFont(WalletStyle::Networks::kAddNodeWarning.font());
    // The lead-in and the warning in the theme's inks (fixed grey was faint on
    // the dark sheet), a space between them unless the lead-in ends in
    // full-width punctuation ("Security reminder:Only" ran together); set
    // again when the look changes.
    const auto fillWarning = [warning] {
        QString lead = wt(QStringLiteral("security_reminder"));
        // A plain colon is 0x3A and gets the space; a full-width colon is 0xFF1A and does not. The
        // emptiness test comes first because back() needs at least one character.
        if (!lead.isEmpty() && lead.back().unicode() < 0x3000)
            lead += u' ';
        // The label shows rich text, so both translations are escaped to keep a "<" or "&" from
        // being read as markup. Giving all four values to one arg call fills them in a single
        // pass, so a "%2" inside a translation is left alone.
        warning->setText(QStringLiteral("<span style='color:%3;font-weight:600'>%1</span>"
                                        "<span style='color:%4'>%2</span>")
                             .arg(lead.toHtmlEscaped(), wt(QStringLiteral("add_trusted_node_warning")).toHtmlEscaped(),
                                  MobileTone::color(&MobileTone::warning).name(),
                                  MobileTone::color(&MobileTone::textSecondary).name()));
    };
    fillWarning();
    ThemeLook::follow(warning, fillWarning);
    box->addWidget(warning);
    m_name = manageTextField(wt(QStringLiteral("enter_node_name")), WalletStyle::Networks::kFieldHeight, this);
    m_name->setObjectName(QStringLiteral("add-node-name"));
    box->addWidget(m_name);
    m_url = manageTextField(wt(QStringLiteral("enter_custom_node_url")), WalletStyle::Networks::kFieldHeight, this);
    m_url->setObjectName(QStringLiteral("add-node-url"));
    box->addWidget(m_url);
    auto *row = new QHBoxLayout;
    row->setSpacing(WalletStyle::Networks::kActionsSpacing);
    auto *cancel = walletPillButton(mt("cancel"), WalletStyle::kSheetCancel, this);
    cancel->setBorder(&MobileTone::divider);
    cancel->setObjectName(QStringLiteral("add-node-cancel"));
    // Closes without a value; nothing is added and the callback is not called.
    connect(cancel, &QAbstractButton::clicked, this, [this] { closeWalletRoute(this); });
    m_confirm = walletPillButton(mt("confirm_button"), WalletStyle::kSheetConfirm, this);
    m_confirm->setObjectName(QStringLiteral("add-node-confirm"));
    setDisabledLook(m_confirm, &MobileTone::border, &MobileTone::textSecondary);
    connect(m_confirm, &QAbstractButton::clicked, this, [this] { confirm(); });
    row->addWidget(cancel, 1);
    row->addWidget(m_confirm, 1);
    box->addLayout(row);
    // Runs on each edit of either field, and once below because both start empty and the button
    // must start disabled.
    const auto sync = [this] { m_confirm->setEnabled(!hasDisabled()); };
    connect(m_name, &QLineEdit::textChanged, this, sync);
    connect(m_url, &QLineEdit::textChanged, this, sync);
    sync();
}

bool AddNodeDialog::hasDisabled() const
{
    // Text made only of spaces counts as empty. confirm passes on the same trimmed texts, so what
    // is tested here is what gets stored.
    return m_name->text().trimmed().isEmpty() || m_url->text().trimmed().isEmpty();
}

QCoro::Task<void> AddNodeDialog::confirm()
{
    // Tested again here, so the callback never gets an empty name or URL however confirm was
    // reached.
    if (hasDisabled() || !m_onConfirm)
        co_return;
    QPointer<AddNodeDialog> self(this);
    // The callback is a coroutine lambda whose captures live in the function object. This copy in
    // the coroutine's own frame keeps them alive through the wait, even if the dialog and its
    // member are destroyed.
    const OnConfirm onConfirm = m_onConfirm;
    const bool added = co_await onConfirm(m_name->text().trimmed(), m_url->text().trimmed());
    // Only success closes the sheet. After a refusal the fields keep their text, so the user can
    // correct it and try again.
    if (added && self)
        closeWalletRoute(self, true);
}

QCoro::Task<void> AddNodeDialog::show(QWidget *context, OnConfirm onConfirm)
{
    WalletSheetOptions options;
    options.background = MobileTone::surface();
    // Returns when the sheet is closed, without saying how. The caller learns of an added node
    // through the callback, which has run by then.
    co_await showWalletBottomSheet(context, new AddNodeDialog(std::move(onConfirm)), options);
}

void AddNodeDialog::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The colour is looked up at paint time, so a repaint after a theme change uses the new
    // surface tone.
    p.fillRect(rect(), MobileTone::color(&MobileTone::surface));
}

} // namespace qv::wallet
