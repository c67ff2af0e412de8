#pragma once

// The pictures the image viewer walks through when a picture of a chat is
// opened: the conversation's pictures, an album's, or those of an album a
// message quotes. Each picture is a picture message of its own.

#include "app/core/models/chat_message.h"
#include "app/core/models/image_album.h"

#include <QList>

namespace ChatImageSets {

// The index of the message with this fingerprint (or parent fingerprint); -1 when absent.
int indexOfFingerprint(const QList<ChatMessage> &messages, const QString &fingerprint);

// The picture messages among `messages`, and where `opened` stands among
// them (-1 when it is not one of them).
QList<ChatMessage> pictures(const QList<ChatMessage> &messages, const ChatMessage &opened, int *index);

// The pictures of an album message ("<fingerprint>#<i>"), with its local
// files where it has them; empty when it holds no album.
QList<ChatMessage> ofAlbum(const ChatMessage &message);

// The pictures of the album `message` quotes ("<fingerprint>#quote#<i>"),
// from the quoted sender; time, side and local files are the quoted
// message's when it is listed (`quoted`), else the quoting message's.
QList<ChatMessage> ofQuotedAlbum(const ChatMessage &message, const ImageAlbum &album, const ChatMessage *quoted);

} // namespace ChatImageSets
