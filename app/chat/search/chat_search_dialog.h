#pragma once

// The chat search dialog (560 x 640): over all conversations, or within one
// (`scope`). Opening a hit closes the dialog and calls onLocate with the
// hit's conversation (the live one of the session when there is one) and the
// message's fingerprint; the caller shows that conversation located there.
//
//   showChatSearchDialog(this, *ChatsPort::of(window),
//                        [this](Conversation c, QString fp) { openAt(c, fp); });
//
// Main thread.

#include "app/core/models/conversation.h"

#include <QString>

#include <functional>
#include <optional>

class ChatSearchPanel;
class ChatsPort;
class QWidget;

using ChatSearchLocate = std::function<void(const Conversation &conversation, const QString &fingerprint)>;

// The panel of the opened dialog (it closes by itself).
ChatSearchPanel *showChatSearchDialog(QWidget *context, ChatsPort &port, ChatSearchLocate onLocate,
                                      std::optional<Conversation> scope = std::nullopt);
