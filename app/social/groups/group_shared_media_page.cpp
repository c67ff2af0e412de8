/*
 * Shows what a group shared in four tabs held by a stacked widget, with the group's notice above
 * them when there is one. GroupShareService holds the tab data: tabs are requested through
 * ensureLoaded, retry or loadMore, and its tabChanged signal makes the page drop that tab's view
 * and build a new one for the current phase. The views' callbacks carry item indexes, so a click
 * comes back as openItem or showItemMenu and is looked up in the list again. These are coroutines
 * that may outlive the page, hence the QPointer checks after awaits. The free function at the end
 * hosts the page in a dialog.
 */
#include "app/social/groups/group_shared_media_page.h"

#include "app/core/async/signal_wait.h"
#include "app/core/l10n/app_strings.h"
#include "app/media/file_open_rules.h"
#include "app/media/media_url_helper.h"
#include "app/social/groups/group_rules.h"
#include "app/social/groups/group_share_views.h"
#include "app/social/groups/groups_style.h"
#include "app/ui/app_button.h"
#include "app/ui/app_confirm_dialog.h"
#include "app/ui/app_label.h"
#include "app/ui/app_popup.h"
#include "app/ui/app_snack_bar.h"
#include "app/ui/empty_state.h"
#include "app/ui/profile_chrome_dialog_frame.h"
#include "app/ui/theme_look.h"

#include <QCoroSignal>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

using GroupShareRules::Tab;

namespace {

constexpr uint kIconRemove = 0xF0601;

// Index 3 has an empty key because rebuildTabBar writes that tab's label itself. The index is used
// unchecked, so callers must pass 0 to kTabs - 1.
const char *titleKeyOf(int index)
{
    static const char *keys[] = {"share.images", "share.videos", "share.files", ""};
    return keys[index];
}

const char *emptyKeyOf(int index)
{
    static const char *keys[] = {"share.emptyImage", "share.emptyVideo", "share.emptyFile", "share.emptyApp"};
    return keys[index];
}

// Parallel to emptyKeyOf: buildEmptyView reads both tables with the same index, so a new tab needs
// an entry in each.
uint emptyIconOf(int index)
{
    static const uint icons[] = {0xE3F4, 0xE04B, 0xE24D, 0xEE80};
    return icons[index];
}

bool isWebAddress(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty()
        && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

// Empty parts leave no stray separator: {"nick", "", "12:30"} gives "nick · 12:30", and a list of
// empty parts gives an empty string.
QString joined(const QStringList &parts)
{
    QStringList kept;
    for (const QString &p : parts)
        if (!p.isEmpty())
            kept.append(p);
    return kept.join(QStringLiteral(" · "));
}

// The notice block's bottom border.
class NoticeBlock : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    // The line is the block's last pixel row, y = 59 in a block 60 high. Its colour is looked up
    // at every paint, so a repaint picks up a new theme.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(QRect(0, height() - 1, width(), 1), ThemeLook::color(&AppTheme::listSep));
    }
};

} // namespace

// m_service is built from m_request.gid, not from the parameter, which has been moved from by
// then; this relies on m_request being declared before m_service in the class. The tab bar and the
// stack must exist before rebuildTabBar and rebuildTab run, since these write into them.
GroupSharedMediaPage::GroupSharedMediaPage(GroupPort &session, GroupShareRequest request, GroupShareOpener opener,
                                           QWidget *parent)
    : QWidget(parent), m_request(std::move(request)), m_opener(std::move(opener)),
      m_service(new GroupShareService(session, m_request.gid, this))
{
    setObjectName(QStringLiteral("group-share-page"));
    // New data reaches the screen through this connection: ensureLoaded, retry, loadMore and
    // remove are called without touching the view afterwards.
    connect(m_service, &GroupShareService::tabChanged, this, &GroupSharedMediaPage::rebuildTab);
    // This handler shows a message and rebuilds nothing, so it leaves the items already on screen
    // in place.
    connect(m_service, &GroupShareService::pageFailed, this,
            [this] { say(AppStrings::s(QStringLiteral("share.loadFailed"))); });
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Null when the group has no notice; the column then starts with the tab bar.
    m_notice = buildNotice();
    if (m_notice)
        column->addWidget(m_notice);
    m_tabBar = new QWidget(this);
    m_tabBar->setObjectName(QStringLiteral("share-tabs"));
    new QHBoxLayout(m_tabBar);
    column->addWidget(m_tabBar);
    m_stack = new QStackedWidget(this);
    // These outer pages stay as long as the stack and keep its indexes fixed; rebuildTab swaps the
    // widget inside them.
    for (int i = 0; i < kTabs; ++i) {
        auto *view = new QWidget;
        auto *box = new QVBoxLayout(view);
        box->setContentsMargins(0, 0, 0, 0);
        m_stack->addWidget(view);
    }
    column->addWidget(m_stack, 1);
    rebuildTabBar();
    for (int i = 0; i < kTabs; ++i)
        rebuildTab(i);
    // A theme change rebuilds the bar and every tab, hidden ones too, from the data at hand
    // without asking the service for more.
    ThemeLook::follow(this, [this] {
        rebuildTabBar();
        for (int i = 0; i < kTabs; ++i)
            rebuildTab(i);
    });
    QPointer<GroupSharedMediaPage> self(this);
    // The first load waits for the event loop, so a caller that uses setTabForShots right after
    // construction gets in first: a tab 0 that has items or is marked loaded is not requested.
    QTimer::singleShot(0, this, [self] {
        if (self && !self->tab(0).loaded && !self->tab(0).items.size())
            self->m_service->ensureLoaded(0);
    });
}

// The names are those set by the build methods, such as "share-tab-2" for a tab button or
// "share-item-2-0" for the first file row. Null when no such widget exists, for instance a row of
// a tab that is still loading.
QWidget *GroupSharedMediaPage::part(const QString &key) const
{
    return findChild<QWidget *>(key);
}

// Silent while the page is not on screen, since loads and removals can finish at such a time.
void GroupSharedMediaPage::say(const QString &text)
{
    if (isVisible())
        AppSnackBar::show(this, text);
}

// Repeats the choice showItemMenu makes when it fills the popup, so the two lists have to be
// changed together and in the same order.
QStringList GroupSharedMediaPage::menuKeys() const
{
    return m_request.isOwner ? QStringList{QStringLiteral("goto"), QStringLiteral("remove")}
                             : QStringList{QStringLiteral("goto")};
}

void GroupSharedMediaPage::setTabForShots(int index, const QList<GroupShareItem> &items)
{
    m_service->setTabForShots(index, items);
}

// --- notice and tabs -----------------------------------------------------------------

QWidget *GroupSharedMediaPage::buildNotice()
{
    // A missing notice and one made of blanks both end up empty here and give no block.
    const QString notice = m_request.notice.value_or(QString()).trimmed();
    if (notice.isEmpty())
        return nullptr;
    auto *block = new NoticeBlock;
    block->setObjectName(QStringLiteral("share-notice"));
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(GroupsStyle::Share::kNoticePadding);
    column->setSpacing(GroupsStyle::Share::kNoticeSpacing);
    column->addWidget(AppLabel::key(QStringLiteral("group.notice"), GroupsStyle::Share::kNoticeTitle));
    column->addWidget(new GroupShareViews::NoticeText(notice, m_noticeExpanded));
    if (GroupShareRules::noticeIsLong(notice)) {
        // Copied because the button keeps the function that makes its text. The copy can't go
        // stale: toggleNotice builds a new block, button included, on each change.
        const bool expanded = m_noticeExpanded;
        auto *toggle = new AppButton(AppButton::Kind::Text, [expanded] {
            return AppStrings::s(expanded ? QStringLiteral("common.collapse") : QStringLiteral("common.expand"));
        });
        toggle->setObjectName(QStringLiteral("share-notice-toggle"));
        toggle->setMinimumExtent({48, 28});
        toggle->setHorizontalPadding(0);
        connect(toggle, &AppButton::clicked, this, &GroupSharedMediaPage::toggleNotice);
        column->addWidget(toggle, 0, Qt::AlignLeft);
    }
    return block;
}

// The flag is flipped first because buildNotice reads it. The notice text stays the same after
// construction, so the new block is null only where there was none before.
void GroupSharedMediaPage::toggleNotice()
{
    m_noticeExpanded = !m_noticeExpanded;
    auto *column = static_cast<QVBoxLayout *>(layout());
    QWidget *fresh = buildNotice();
    if (m_notice) {
        column->replaceWidget(m_notice, fresh);
        // Deleted later, not at once: the click that led here comes from a button inside this
        // block.
        m_notice->hide();
        m_notice->deleteLater();
    }
    m_notice = fresh;
    emit stateChanged();
}

// Runs at construction and on a theme change. The checked button is taken from m_current, so the
// selection survives the rebuild.
void GroupSharedMediaPage::rebuildTabBar()
{
    QLayout *row = m_tabBar->layout();
    // takeAt hands over the layout item but does not delete its widget, so each is disposed of
    // separately. The trailing stretch is an item without a widget.
    while (QLayoutItem *item = row->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    row->setContentsMargins(GroupsStyle::Share::kTabsPadding);
    row->setSpacing(0);
    for (int i = 0; i < kTabs; ++i) {
        // The last tab's label is fixed text, which keeps the empty key at titleKeyOf(3) from
        // being looked up.
        const QString label = i == 3 ? QStringLiteral("DApp") : AppStrings::s(QString::fromLatin1(titleKeyOf(i)));
        auto *button = AppButton::tab([label] { return label; }, &AppTheme::accentGreen);
        button->setObjectName(QStringLiteral("share-tab-%1").arg(i));
        button->setChecked(i == m_current);
        connect(button, &QAbstractButton::clicked, this, [this, i] { selectTab(i); });
        row->addWidget(button);
    }
    static_cast<QHBoxLayout *>(row)->addStretch(1);
}

// An index out of range leaves the current tab as it was. The buttons are checked by hand so that
// a call from code moves the mark just as a click does. ensureLoaded is called on every selection,
// also for a tab shown before.
void GroupSharedMediaPage::selectTab(int index)
{
    if (index < 0 || index >= kTabs)
        return;
    m_current = index;
    m_stack->setCurrentIndex(index);
    for (int i = 0; i < kTabs; ++i)
        if (auto *b = m_tabBar->findChild<QAbstractButton *>(QStringLiteral("share-tab-%1").arg(i)))
            b->setChecked(i == index);
    m_service->ensureLoaded(index);
}

// --- tab content ---------------------------------------------------------------------

void GroupSharedMediaPage::rebuildTab(int index)
{
    QWidget *view = m_stack->widget(index);
    // Stays 0 when the old view is not a scroll area, as with the error view.
    int scroll = 0;
    if (m_views[size_t(index)]) {
        if (auto *area = qobject_cast<QScrollArea *>(m_views[size_t(index)].data()))
            scroll = area->verticalScrollBar()->value();
        // Hidden at once so that the old view takes no room beside the new one, but deleted later,
        // because a rebuild can start from a click inside it, such as the one on the retry button.
        m_views[size_t(index)]->hide();
        m_views[size_t(index)]->deleteLater();
    }
    QWidget *content = buildContent(index);
    view->layout()->addWidget(content);
    m_views[size_t(index)] = content;
    if (auto *area = qobject_cast<QScrollArea *>(content))
        area->verticalScrollBar()->setValue(scroll);
    emit stateChanged();
}

// Turns the tab's phase into one widget. Photos and videos (0 and 1) become a grid, files and
// DApps (2 and 3) become rows, and both go into the same kind of scroll area, so paging works
// alike for them.
QWidget *GroupSharedMediaPage::buildContent(int index)
{
    switch (GroupShareRules::phaseOf(tab(index))) {
    case GroupShareTabPhase::loading:
        return GroupShareViews::loadingRing();
    case GroupShareTabPhase::error:
        return buildErrorView(index);
    case GroupShareTabPhase::empty:
        return buildEmptyView(index);
    case GroupShareTabPhase::content:
        break;
    }
    QPointer<GroupSharedMediaPage> self(this);
    // The tab is bound here and the item index comes with the click. Each call starts a QCoro task
    // whose handle is dropped; that does not cancel it, so the task goes on by itself.
    GroupShareViews::ItemActions actions;
    actions.open = [self, index](int i) {
        if (self)
            self->openItem(index, i);
    };
    actions.menu = [self, index](int i, QPoint at) {
        if (self)
            self->showItemMenu(index, i, at);
    };
    QWidget *body = index <= 1 ? buildMediaGrid(index, actions) : buildItemRows(index, actions);
    return buildScrollArea(index, body);
}

// The tab index in the object names lets part() tell the retry buttons of two failed tabs apart. A
// click asks the service and changes nothing here; the view is replaced when tabChanged arrives.
QWidget *GroupSharedMediaPage::buildErrorView(int index)
{
    QPointer<GroupSharedMediaPage> self(this);
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("share-error-%1").arg(index));
    auto *column = new QVBoxLayout(box);
    column->addStretch(1);
    auto *label = AppLabel::key(QStringLiteral("share.loadFailedShort"), GroupsStyle::Share::kLoadFailed);
    label->setAlignment(Qt::AlignCenter);
    column->addWidget(label);
    auto *retry = new AppButton(AppButton::Kind::Text, [] { return AppStrings::s(QStringLiteral("common.retry")); });
    retry->setObjectName(QStringLiteral("share-retry-%1").arg(index));
    connect(retry, &AppButton::clicked, this, [self, index] {
        if (self)
            self->m_service->retry(index);
    });
    column->addWidget(retry, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return box;
}

QWidget *GroupSharedMediaPage::buildEmptyView(int index)
{
    EmptyStateOptions options;
    const bool owner = m_request.isOwner;
    // The flag is copied in, like the key below, so the text can still be asked for after this
    // method has returned.
    options.hint = [owner] {
        return AppStrings::s(owner ? QStringLiteral("share.emptyHint") : QStringLiteral("share.emptyOwnerHint"));
    };
    const QString key = QString::fromLatin1(emptyKeyOf(index));
    auto *empty = new EmptyState(emptyIconOf(index), [key] { return AppStrings::s(key); }, options);
    empty->setObjectName(QStringLiteral("share-empty-%1").arg(index));
    return empty;
}

// Photos (0) and videos (1): a grid of thumbnails.
QWidget *GroupSharedMediaPage::buildMediaGrid(int index, const GroupShareViews::ItemActions &actions)
{
    const QString uid = m_service->myUid();
    // Holds one entry per item, an empty one where a URL can't be made. Skipping such an item
    // would shift the tiles after it: with a, b, c and no name for b, the list is [url a, empty,
    // url c], and tile 2 still opens c.
    QStringList urls;
    for (const GroupShareItem &item : tab(index).items) {
        if (index == 0)
            urls.append(item.fileName.isEmpty() ? QString() : MediaUrlHelper::imageDownloadUrl(item.fileName, uid, true));
        else
            urls.append(item.fileName.isEmpty() || item.fileMd5.isEmpty()
                            ? QString()
                            : MediaUrlHelper::shortVideoThumbDownloadUrl(uid, item.fileMd5, item.fileName));
    }
    return new GroupShareViews::MediaGrid(index, urls, index == 1, m_service->myToken(), actions);
}

// Files (2) and DApps (3): a list of rows.
QWidget *GroupSharedMediaPage::buildItemRows(int index, const GroupShareViews::ItemActions &actions)
{
    const Tab &t = tab(index);
    const QString token = m_service->myToken();
    auto *body = new QWidget;
    auto *rows = new QVBoxLayout(body);
    rows->setContentsMargins(GroupsStyle::Share::kListPadding);
    rows->setSpacing(0);
    // The rows carry the index, not the item. openItem and showItemMenu check it again, since the
    // list may have changed by the time of the click.
    for (int i = 0; i < t.items.size(); ++i) {
        const GroupShareItem &item = t.items[i];
        const QString time = GroupShareRules::formatTime(item.msgTime2);
        QString title;
        QString subtitle;
        QString icon;
        if (index == 2) {
            title = item.fileName.isEmpty() ? AppStrings::s(QStringLiteral("share.files")) : item.fileName;
            subtitle = joined({item.nickname, GroupShareRules::formatSize(item.fileLength), time});
        } else {
            // Without card data the row is still built, with the general title for apps and no
            // icon.
            const std::optional<DappInfo> dapp = item.dappInfo();
            title = dapp && !dapp->name.isEmpty() ? dapp->name : AppStrings::s(QStringLiteral("share.apps"));
            subtitle = joined({item.nickname, time});
            icon = dapp ? dapp->iconUrl.value_or(QString()) : QString();
        }
        // The actions are copied into each row's callbacks, as the object they come from is a
        // local of buildContent.
        rows->addWidget(GroupShareViews::listRow(
            QStringLiteral("share-item-%1-%2").arg(index).arg(i), title, subtitle, index == 3, icon, token,
            [actions, i] { actions.open(i); }, [actions, i](QPoint at) { actions.menu(i, at); }));
    }
    // Keeps a short list at the top instead of spreading its rows over the height.
    rows->addStretch(1);
    return body;
}

// The tab's scroll area; near its end it asks for the next page.
QWidget *GroupSharedMediaPage::buildScrollArea(int index, QWidget *body)
{
    QPointer<GroupSharedMediaPage> self(this);
    auto *area = new QScrollArea;
    area->setObjectName(QStringLiteral("share-list-%1").arg(index));
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->viewport()->setAutoFillBackground(false);
    area->setWidget(body);
    body->setAutoFillBackground(false);
    QScrollBar *bar = area->verticalScrollBar();
    // Asks when less than 80 remains below: with a maximum of 1000, value 920 leaves 80 and does
    // nothing, 921 leaves 79 and calls loadMore. Further steps in that zone call it again. The bar
    // can be captured as a bare pointer because it is the sender, so the connection ends with it.
    connect(bar, &QScrollBar::valueChanged, this, [self, index, bar](int value) {
        if (self && bar->maximum() - value < 80)
            self->m_service->loadMore(index);
    });
    return area;
}

// --- item actions --------------------------------------------------------------------

QCoro::Task<void> GroupSharedMediaPage::showItemMenu(int tabIndex, int itemIndex, QPoint globalPosition)
{
    QPointer<GroupSharedMediaPage> self(this);
    QList<AppPopupItem> items{{QStringLiteral("goto"), AppStrings::s(QStringLiteral("share.goto"))}};
    if (m_request.isOwner)
        items.append({QStringLiteral("remove"), AppStrings::s(QStringLiteral("share.remove")), 0, true});
    // While the menu is open the page can go away and the tab's list can shrink, so the index is
    // compared with the list as it is afterwards. A menu closed without a choice ends there too.
    const std::optional<QString> chosen = co_await showAppPopupMenu(this, globalPosition, items);
    if (!self || !chosen || itemIndex >= tab(tabIndex).items.size())
        co_return;
    if (*chosen == QLatin1String("goto"))
        gotoMessage(tab(tabIndex).items[itemIndex]);
    else if (*chosen == QLatin1String("remove"))
        co_await remove(tabIndex, itemIndex);
}

void GroupSharedMediaPage::gotoMessage(const GroupShareItem &item)
{
    const QString fp = item.locateFp();
    // With nothing to locate, the dialog stays open behind the message.
    if (fp.isEmpty()) {
        say(AppStrings::s(QStringLiteral("share.cannotLocate")));
        return;
    }
    // Copied before the signal, because closing the dialog may destroy the page and m_request with
    // it. For the same reason fp is a local, and item, which may refer into the tab's list, is not
    // read after this point.
    const auto locate = m_request.onLocateMessage;
    emit closeRequested();
    if (locate)
        locate(fp);
}

QCoro::Task<void> GroupSharedMediaPage::remove(int tabIndex, int itemIndex)
{
    QPointer<GroupSharedMediaPage> self(this);
    if (itemIndex < 0 || itemIndex >= tab(tabIndex).items.size())
        co_return;
    // Taken before the dialog opens. If the list shifts while the user decides, itemIndex may
    // stand for another item, but fp still belongs to the one that was clicked.
    const QString fp = tab(tabIndex).items[itemIndex].locateFp();
    AppConfirmOptions options;
    options.tone = AppConfirmTone::Danger;
    options.icon = kIconRemove;
    options.confirmLabel = AppStrings::s(QStringLiteral("share.removeAction"));
    const QString title = AppStrings::s(QStringLiteral("share.remove"));
    const QString message = AppStrings::s(QStringLiteral("share.removeHint"));
    // A dialog that gives no answer counts as a refusal.
    const std::optional<bool> confirmed = co_await showAppConfirmDialog(this, title, message, options);
    if (!self || !confirmed.value_or(false))
        co_return;
    const GroupShareService::Removal removal = co_await m_service->remove(fp);
    if (!self)
        co_return;
    // Each outcome has its own message. The list is not edited here; the view changes when the
    // service emits tabChanged.
    switch (removal) {
    case GroupShareService::Removal::removed:
        say(AppStrings::s(QStringLiteral("share.removed")));
        break;
    case GroupShareService::Removal::ownerOnly:
        say(AppStrings::s(QStringLiteral("chat.ownerOnly")));
        break;
    case GroupShareService::Removal::refused:
        say(AppStrings::s(QStringLiteral("common.operationFailed")));
        break;
    case GroupShareService::Removal::networkError:
        say(AppStrings::s(QStringLiteral("common.networkError")));
        break;
    }
}

// Goes by the item's own kind, tried in the order image, video, DApp; whatever is left is treated
// as a file.
QCoro::Task<void> GroupSharedMediaPage::openItem(int tabIndex, int itemIndex)
{
    const QList<GroupShareItem> &items = tab(tabIndex).items;
    if (itemIndex < 0 || itemIndex >= items.size())
        co_return;
    // A copy, because the reference above points into the service's list, which may change while a
    // download is awaited.
    const GroupShareItem item = items[itemIndex];
    const QString uid = m_service->myUid();
    if (item.isImage()) {
        QList<ChatMessage> images;
        // Appended in tab order with none left out, so itemIndex in the photo tab is also the
        // photo's place in this list.
        for (const GroupShareItem &photo : tab(0).items)
            images.append(photo.toChatMessage(m_request.gid));
        // The photo's position among the loaded photos (it is always in the photo tab).
        int at = tabIndex == 0 ? itemIndex : -1;
        if (at < 0)
            co_return;
        // The opener's functions may be unset, so they are tested before each use.
        if (m_opener.openImages)
            m_opener.openImages(this, images, at);
        co_return;
    }
    if (item.isVideo()) {
        // The URL is made from both values, so one missing is enough to call the video invalid.
        if (item.fileName.isEmpty() || item.fileMd5.isEmpty()) {
            say(AppStrings::s(QStringLiteral("share.invalidVideo")));
            co_return;
        }
        if (m_opener.openVideo)
            m_opener.openVideo(this, MediaUrlHelper::shortVideoDownloadUrl(item.fileMd5, item.fileName, uid),
                               item.fileName, GroupShareRules::extensionOf(item.fileName));
        co_return;
    }
    if (item.isDapp()) {
        const std::optional<DappInfo> dapp = item.dappInfo();
        // No card data, no handler and a handler that returns false share one message. The order
        // matters: *dapp is read after it is known to exist.
        if (!dapp || !m_opener.openDapp || !m_opener.openDapp(this, *dapp))
            say(AppStrings::s(QStringLiteral("share.openAppFailed")));
        co_return;
    }
    co_await openFile(item);
}

// The item is taken by value, since a coroutine's parameter lives in its frame across the await
// while a reference could dangle. Files named like videos are played from their URL; others are
// downloaded and handed to the desktop, with the web address as the last resort.
QCoro::Task<void> GroupSharedMediaPage::openFile(GroupShareItem item)
{
    QPointer<GroupSharedMediaPage> self(this);
    if (item.fileMd5.isEmpty()) {
        say(AppStrings::s(QStringLiteral("share.invalidFile")));
        co_return;
    }
    const QString uid = m_service->myUid();
    const QString url = MediaUrlHelper::bigFileDownloadUrl(item.fileMd5, uid);
    const QString ext = GroupShareRules::extensionOf(item.fileName);
    if (GroupShareRules::isVideoName(item.fileName)) {
        if (m_opener.openVideo)
            m_opener.openVideo(this, url,
                               item.fileName.isEmpty() ? AppStrings::s(QStringLiteral("share.videos")) : item.fileName,
                               ext);
        co_return;
    }
    if (!m_opener.download || !m_opener.openWithDesktop)
        co_return;
    const MediaFileResult file = co_await m_opener.download(url, MediaCache::safeExtension(ext), QStringLiteral("files"));
    if (!self)
        co_return;
    // Stays false when the download fails or the desktop refuses the file; both cases go on to the
    // web address.
    bool opened = false;
    if (file.ok()) {
        // Owner read/write only, whatever the file had; only content types open directly.
        QFile::setPermissions(file.path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // For a file at /c/files/a.bin the second choice is /c/files. Showing the folder counts as
        // opened, so no failure message follows.
        const QString target = FileOpenRules::canOpenDirectly(item.fileName) ? file.path
                                                                              : QFileInfo(file.path).absolutePath();
        opened = m_opener.openWithDesktop(QUrl::fromLocalFile(target));
    }
    if (!opened) {
        const QUrl address(url);
        if (isWebAddress(address))
            opened = m_opener.openWithDesktop(address);
    }
    if (!opened)
        say(AppStrings::s(QStringLiteral("share.openFileFailed")));
}

// --- dialog --------------------------------------------------------------------------

QCoro::Task<void> showGroupSharedMediaDialog(QWidget *context, GroupPort &session, GroupShareRequest request,
                                             GroupShareOpener opener)
{
    // The title has to be made first, since request is moved into the page right after.
    const QString title = request.groupName.isEmpty()
                              ? AppStrings::s(QStringLiteral("share.title"))
                              : GroupRules::withName(QStringLiteral("share.titleNamed"), request.groupName);
    auto *page = new GroupSharedMediaPage(session, std::move(request), std::move(opener));
    QPointer<ProfileChromeDialogFrame> frame = ProfileChromeDialogFrame::open(context, title, page, 640, 620);
    frame->setObjectName(QStringLiteral("group-share-dialog"));
    // The page does not close its window itself: gotoMessage emits closeRequested and the frame
    // acts on it.
    QObject::connect(page, &GroupSharedMediaPage::closeRequested, frame, &ProfileChromeDialogFrame::closeDialog);
    // A frame that is already closed is not waited for, so the task completes at once.
    if (frame && !frame->isClosed()) {
        auto signalled = qv::signalOrGone(frame.data(), &ProfileChromeDialogFrame::closed);
        co_await signalled;
    }
}
