/*
 * Puts a search panel into a dialog frame, fades it in and gives its field the focus. A chosen hit
 * closes the frame before the caller's callback runs. The frame owns the returned panel, so
 * callers must not delete it.
 */
#include "app/chat/search/chat_search_dialog.h"

#include "app/ui/profile_chrome_dialog_frame.h"
#include "app/chat/search/chat_search_panel.h"
#include "app/core/l10n/app_strings.h"
#include "app/ui/theme_look.h"

#include <QGraphicsOpacityEffect>
#include <QLineEdit>
#include <QPointer>
#include <QPropertyAnimation>
#include <QTimer>

ChatSearchPanel *showChatSearchDialog(QWidget *context, ChatsPort &port, ChatSearchLocate onLocate,
                                      std::optional<Conversation> scope)
{
    auto *panel = new ChatSearchPanel(port, std::move(scope));
    ProfileChromeDialogFrame *frame =
        ProfileChromeDialogFrame::open(context, AppStrings::s(QStringLiteral("chat.search")), panel, 560, 640);
    QPointer<ProfileChromeDialogFrame> guard = frame;
    QObject::connect(panel, &ChatSearchPanel::located, frame,
                     [guard, onLocate](const Conversation &conversation, const QString &fingerprint) {
                         // closeDialog() defers the deletion, so the panel emitting this signal
                         // and the arguments it passed stay valid for onLocate.
                         if (guard)
                             guard->closeDialog();
                         if (onLocate)
                             onLocate(conversation, fingerprint);
                     });
    if (ThemeLook::animationsEnabled()) {
        auto *effect = new QGraphicsOpacityEffect(panel);
        effect->setOpacity(0);
        panel->setGraphicsEffect(effect);
        auto *fade = new QPropertyAnimation(effect, "opacity", panel);
        fade->setDuration(150);
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        // Removing the effect also deletes it, so the panel paints directly again once the fade is
        // over.
        QObject::connect(fade, &QPropertyAnimation::finished, panel, [panel] { panel->setGraphicsEffect(nullptr); });
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    }
    // The field takes the focus once the dialog is on screen.
    QPointer<ChatSearchPanel> target = panel;
    // The zero timer waits for the event loop. With the panel as its context, it does not fire if
    // the panel is gone by then.
    QTimer::singleShot(0, panel, [target] {
        if (target)
            target->field()->setFocus();
    });
    return panel;
}
