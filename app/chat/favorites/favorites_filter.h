#pragma once

// What the favorites page shows of the store's items: the six categories and
// their filters, the row's source line and icon. Pure, apart from the string
// table and the local time zone.

#include "app/core/db/chat_favorites_store.h"

#include <QList>
#include <QString>

namespace FavoritesFilter {

// All, Text, Photos & Videos, Files, DApp, Others (the chips' order).
enum Category : int { All = 0, Text, Media, Files, Dapp, Others };
inline constexpr int kCategoryCount = 6;

// The chip's label key ("favorites.catAll" ...).
QString labelKey(int category);
// Whether an item of `messageType` is listed under `category`; an unknown
// category lists nothing.
bool matches(int category, int messageType);
// The items of `category`, in the given order.
QList<ChatFavoriteItem> filter(const QList<ChatFavoriteItem> &items, int category);

// "From group: {name}" / "From chat: {name}", then " · " and the sender when
// there is one, then " · " and the local time as yyyy-MM-dd HH:mm when known.
QString sourceLine(const ChatFavoriteItem &item);
// The Material icon name of the row's icon.
QString iconName(int messageType);
// Pictures and short videos open on a click.
bool opensOnClick(int messageType);

} // namespace FavoritesFilter
