#pragma once

// A group's shared materials: photos, videos, files and DApp cards the owner
// pinned from the chat, in four tabs loaded when first shown and paged by
// scrolling (32 a page, older than the last item). Any member opens them and
// jumps to their message in the chat; the owner can also remove them. The
// announcement, when there is one, sits above the tabs.
//
// Opening follows the item's kind: photos in the image viewer over every
// loaded photo, short videos and files named like videos in the player, DApp
// cards in their window; other files are downloaded once and handed to the
// desktop only when their type cannot run code (else their folder is shown).
//
// Main thread.

#include "app/core/models/group_share_item.h"
#include "app/social/groups/group_info_panel.h"
#include "app/social/groups/group_share_opener.h"
#include "app/social/groups/group_share_rules.h"
#include "app/social/groups/group_share_service.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <array>

class AppButton;
namespace GroupShareViews {
struct ItemActions;
}
class GroupPort;
class QStackedWidget;

class GroupSharedMediaPage : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kTabs = 4;

    GroupSharedMediaPage(GroupPort &session, GroupShareRequest request, GroupShareOpener opener,
                         QWidget *parent = nullptr);

    GroupShareService &service() { return *m_service; }
    const GroupShareRules::Tab &tab(int index) const { return m_service->tab(index); }
    int currentTab() const { return m_current; }
    bool noticeExpanded() const { return m_noticeExpanded; }
    // The widget named `key` in the page (tiles, rows, buttons).
    QWidget *part(const QString &key) const;

    void selectTab(int index);
    void toggleNotice();
    QCoro::Task<void> openItem(int tabIndex, int itemIndex);
    void gotoMessage(const GroupShareItem &item);
    QCoro::Task<void> remove(int tabIndex, int itemIndex);
    // The item menu at `globalPosition`: "Jump to chat" and, for the owner, "Remove from shared".
    QCoro::Task<void> showItemMenu(int tabIndex, int itemIndex, QPoint globalPosition);
    // The menu's entries for this page ("goto", and "remove" for the owner).
    QStringList menuKeys() const;

    // Doesn't ask for the first tab on its own (screenshots).
    void setTabForShots(int index, const QList<GroupShareItem> &items);

signals:
    // The dialog should close (after "Jump to chat").
    void closeRequested();
    void stateChanged();

private:
    void rebuildTab(int index);
    void rebuildTabBar();
    QWidget *buildContent(int index);
    QWidget *buildErrorView(int index);
    QWidget *buildEmptyView(int index);
    QWidget *buildMediaGrid(int index, const GroupShareViews::ItemActions &actions);
    QWidget *buildItemRows(int index, const GroupShareViews::ItemActions &actions);
    QWidget *buildScrollArea(int index, QWidget *body);
    QWidget *buildNotice();
    void say(const QString &text);
    QCoro::Task<void> openFile(GroupShareItem item);

    GroupShareRequest m_request;
    GroupShareOpener m_opener;
    GroupShareService *m_service;
    int m_current = 0;
    bool m_noticeExpanded = false;
    QWidget *m_notice = nullptr;
    QWidget *m_tabBar = nullptr;
    QStackedWidget *m_stack;
    std::array<QPointer<QWidget>, kTabs> m_views;
};

// Shows the page in a 640 x 620 dialog over the window of `context`.
// Completes when it closes.
QCoro::Task<void> showGroupSharedMediaDialog(QWidget *context, GroupPort &session, GroupShareRequest request,
                                             GroupShareOpener opener);
