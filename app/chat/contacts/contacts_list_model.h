#pragma once

// The contacts list as a flat model of ContactsRows::Row (headers, tiles,
// titles), for a QListView with ContactsDelegate. The page sets the rows
// after every change; the view stays virtual however long the roster is.
//
// Main thread.

#include "app/chat/contacts/contacts_rows.h"

#include <QAbstractListModel>
#include <QHash>
#include <QImage>
#include <QStyledItemDelegate>
#include <QVariantAnimation>

#include <functional>

class ListAvatarPainter;

class ContactsListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role { KeyRole = Qt::UserRole + 1, KindRole };

    using QAbstractListModel::QAbstractListModel;

    void setRows(QList<ContactsRows::Row> rows);
    const QList<ContactsRows::Row> &rows() const { return m_rows; }
    const ContactsRows::Row *rowAt(int row) const;
    // The row with `key`, or -1.
    int rowOfKey(const QString &key) const;
    QStringList keys() const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    QList<ContactsRows::Row> m_rows;
};

// The hover background of the list's rows: the row under the pointer fades
// in over 120 ms, the one it left fades out.
class ContactsHover : public QObject
{
    Q_OBJECT
public:
    explicit ContactsHover(QWidget *viewport);
    // The row under the pointer, -1 for none.
    void setRow(int row);
    // At once, without fading (the rows were replaced).
    void reset(int row = -1);
    int row() const { return m_row; }
    // How far the hover background of `row` has faded in (0..1).
    qreal amount(int row) const;

private:
    struct Fade
    {
        int row = -1;
        QVariantAnimation *animation = nullptr;
    };
    void start(Fade &fade, int row, qreal from, qreal to);

    QWidget *m_viewport;
    int m_row = -1;
    Fade m_in;
    Fade m_out;
};

// Paints the rows: section headers with chevron, badge and count, request
// tiles, the "See all" entry, friend and group tiles with avatar, names,
// subtitle, the online dot and the owner badge, letter and search titles, the
// no-match line and the footer.
class ContactsDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    // `token`: the signed-in user's IM token, sent with avatar downloads.
    // `hover` may be null (no hover fills).
    ContactsDelegate(std::function<QString()> token, const ContactsHover *hover, QObject *parent = nullptr);

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    static int rowHeight(ContactsRows::Row::Kind kind);

signals:
    // An avatar picture arrived: the view repaints.
    void avatarLoaded();

private:
    void paintAvatar(QPainter &p, const QRectF &box, const QString &id, const QString &name, bool isGroup,
                     const std::optional<QString> &avatarFileName) const;

    std::function<QString()> m_token;
    const ContactsHover *m_hover;
    ListAvatarPainter *m_avatars; // the conversation list's avatar painting, pictures kept by URL
};
