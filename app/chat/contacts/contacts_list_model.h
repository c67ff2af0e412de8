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

#include <functional>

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

// Paints the rows: section headers with chevron, badge and count, request
// tiles, the "See all" entry, friend and group tiles with avatar, names,
// subtitle, the online dot and the owner badge, letter and search titles, the
// no-match line and the footer.
class ContactsDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    // `token`: the signed-in user's IM token, sent with avatar downloads.
    ContactsDelegate(std::function<QString()> token, QObject *parent = nullptr);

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
    mutable QHash<QString, QImage> m_images; // by URL; a null image while loading or after a failure
};
