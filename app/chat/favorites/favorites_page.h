#pragma once

// The favorites page of the home shell: the favorites of the window's
// ChatFavoritesStore under six category chips, newest first, as cards with the
// message preview and where it came from. Pictures and short videos open in
// the viewers; a right click removes a favorite after a confirmation. The page
// rebuilds whenever the store notifies; its only own state is the category.
//
// Main thread.

#include "app/core/db/chat_favorites_store.h"
#include "app/core/models/chat_message.h"
#include "app/ui/app_tap_area.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

class AppLabel;
class FavoriteCard;
class FavoriteChip;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class WindowContext;

class FavoritesPage : public QWidget
{
    Q_OBJECT
public:
    // The signed-in user, read when a row is built or opened.
    struct Identity
    {
        QString uid;
        QString token;
    };
    // How pictures and short videos open (the image viewer and the video player).
    struct Openers
    {
        std::function<void(QWidget *context, ChatMessage message, QString uid, QString token)> picture;
        // `ext`: the file name's suffix, "" for none.
        std::function<void(QWidget *context, QString url, QString title, QString cacheKind, QString ext)> video;
    };

    // The window's favorites store and signed-in user (its session services);
    // pictures open in ImageViewerPage, short videos in DesktopVideoPlayerPage.
    explicit FavoritesPage(WindowContext *window, QWidget *parent = nullptr);
    FavoritesPage(ChatFavoritesStore *store, std::function<Identity()> identity, QWidget *parent = nullptr);

    void setOpeners(Openers openers) { m_openers = std::move(openers); }
    // The viewers of the chat pages over the window's media cache.
    static Openers windowOpeners(WindowContext &window);

    int category() const { return m_category; }
    void setCategory(int category);
    // The items of the selected category as listed, newest first.
    const QList<ChatFavoriteItem> &shownItems() const { return m_shown; }
    // The header's count text.
    QString countText() const;
    // The card of the favorite `id`, or null when it is not listed.
    FavoriteCard *card(const QString &id) const;

    // A click on a row: pictures open the image viewer, short videos the video
    // player; other types do nothing.
    void open(const ChatFavoriteItem &item);
    // The right click on a row: the menu at `globalPosition`, then the
    // confirmation; the favorite is removed only when both are answered.
    QCoro::Task<void> askRemove(ChatFavoriteItem item, QPoint globalPosition);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void build();
    void rebuild();
    static QCoro::Task<void> removeFlow(QPointer<FavoritesPage> page, QString id, QPoint globalPosition);

    QPointer<ChatFavoritesStore> m_store;
    std::function<Identity()> m_identity;
    Openers m_openers;
    int m_category = 0;
    QList<ChatFavoriteItem> m_shown;

    AppLabel *m_count = nullptr;
    QList<FavoriteChip *> m_chips;
    QStackedWidget *m_body = nullptr;
    QWidget *m_empty = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_listHolder = nullptr;
    QVBoxLayout *m_list = nullptr;
};

// One category chip (painted).
class FavoriteChip : public AppTapArea
{
    Q_OBJECT
public:
    FavoriteChip(int category, QWidget *parent = nullptr);
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    QSize sizeHint() const override;

signals:
    void chosen(int category);

protected:
    void paintContent(QPainter &p) override;

private:
    QString label() const;
    int m_category;
    bool m_selected = false;
};

// One favorite as a card (painted): icon, preview of at most two lines, source line.
class FavoriteCard : public AppTapArea
{
    Q_OBJECT
public:
    FavoriteCard(ChatFavoriteItem item, QString preview, QWidget *parent = nullptr);
    const ChatFavoriteItem &item() const { return m_item; }
    const QString &preview() const { return m_preview; }
    QString sourceLine() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

signals:
    void activated(const ChatFavoriteItem &item);
    void contextRequested(const ChatFavoriteItem &item, QPoint globalPosition);

protected:
    void paintContent(QPainter &p) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    QStringList previewLines(int textWidth) const;
    ChatFavoriteItem m_item;
    QString m_preview;
};
