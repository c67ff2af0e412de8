/*
 * Turns messages into lists of single pictures for a viewer, leaving the given messages unchanged.
 * One function filters a conversation's picture messages; the album functions expand one message
 * into a copy per album item, each with a fingerprint of its own.
 */
#include "app/chat/chat_page/chat_image_sets.h"

namespace ChatImageSets {

int indexOfFingerprint(const QList<ChatMessage> &messages, const QString &fingerprint)
{
    // The first match wins, so a parent fingerprint shared by several messages yields the earliest
    // in the list.
    for (int i = 0; i < messages.size(); ++i)
        if (messages[i].fingerprint == fingerprint || messages[i].parentFp == fingerprint)
            return i;
    return -1;
}

QList<ChatMessage> pictures(const QList<ChatMessage> &messages, const ChatMessage &opened, int *index)
{
    QList<ChatMessage> images;
    *index = -1;
    for (const ChatMessage &m : messages) {
        if (m.msgType != MessageType::Image)
            continue;
        // Taken before the append, so the size equals the position to come: for text, picture A,
        // picture B, opening B gives 1.
        if (m.fingerprint == opened.fingerprint)
            *index = int(images.size());
        images.append(m);
    }
    return images;
}

QList<ChatMessage> ofAlbum(const ChatMessage &message)
{
    const auto album = ImageAlbum::tryParse(message.content);
    if (!album)
        return {};
    const QStringList paths = ImageAlbum::localPathsOf(message.localPath);
    QList<ChatMessage> images;
    for (int i = 0; i < album->items.size(); ++i) {
        ChatMessage item = message;
        item.fingerprint = message.fingerprint + QLatin1Char('#') + QString::number(i);
        item.msgType = MessageType::Image;
        item.content = album->items[i].name;
        // There may be fewer paths than items: with three items and two paths, the third picture
        // gets no local file.
        item.localPath = i < paths.size() ? std::optional<QString>(paths[i]) : std::nullopt;
        images.append(item);
    }
    return images;
}

QList<ChatMessage> ofQuotedAlbum(const ChatMessage &message, const ImageAlbum &album, const ChatMessage *quoted)
{
    const QStringList paths = ImageAlbum::localPathsOf(quoted ? quoted->localPath : std::nullopt);
    QList<ChatMessage> images;
    for (int i = 0; i < album.items.size(); ++i) {
        ChatMessage item = message;
        item.fingerprint = message.fingerprint + QStringLiteral("#quote#") + QString::number(i);
        item.msgType = MessageType::Image;
        item.content = album.items[i].name;
        item.fromUid = message.quoteSenderUid.value_or(QString());
        item.nickName = message.quoteSenderNick;
        item.time = quoted ? quoted->time : message.time;
        item.isOutgoing = quoted ? quoted->isOutgoing : message.isOutgoing;
        item.localPath = i < paths.size() ? std::optional<QString>(paths[i]) : std::nullopt;
        // The copy started as the quoting message; without this each picture would still carry the
        // quote.
        item.quoteFp.reset();
        item.quoteContent.reset();
        item.quoteStatus = 0;
        images.append(item);
    }
    return images;
}

} // namespace ChatImageSets
