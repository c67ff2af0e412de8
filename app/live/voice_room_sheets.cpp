/*
 * Builds two dialogs over a room page, one for sending gifts and one listing the audience with
 * gift rankings. Both begin in sheet(), which returns a styled dialog and hands back its column
 * layout; the caller fills that layout and then opens the dialog without blocking. The lists come
 * from copies taken when the dialog is built, so an open dialog does not follow later changes in
 * the room. Clicks go back to the LiveRoomInteraction behind a QPointer on its room object,
 * because the room can disappear while a dialog or a request is still alive.
 */
#include "app/live/voice_room_sheets.h"

#include "app/core/l10n/app_strings.h"
#include "app/live/live_room_interaction.h"
#include "app/live/meeting_api.h"
#include "app/live/voice_room_layout.h"
#include "app/live/voice_room_widgets.h"
#include "app/ui/app_snack_bar.h"
#include "app/ui/theme_look.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>

namespace P = VoiceRoomPalette;

namespace {

// Makes a wrapping label coloured through its palette. fromRgba() keeps the alpha byte of `color`,
// which a plain QColor(QRgb) would drop.
QLabel *voiceRoomSheetsText(const QString &s, qreal size, int weight, QRgb color, QWidget *parent)
{
    auto *l = new QLabel(s, parent);
    l->setFont(ThemeLook::font(size, weight));
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, QColor::fromRgba(color));
    l->setPalette(pal);
    l->setWordWrap(true);
    return l;
}

// Returns a dialog that is not yet shown, and through `body` its column with the title and close
// button already in place. The dialog deletes itself on close, so code that can run later must not
// hold a plain pointer to it or its children.
QDialog *sheet(QWidget *page, const QString &title, int maxHeight, QVBoxLayout **body)
{
    auto *dialog = new QDialog(page);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(title);
    QPalette pal = dialog->palette();
    pal.setColor(QPalette::Window, QColor::fromRgba(P::panel));
    pal.setColor(QPalette::WindowText, QColor::fromRgba(P::text));
    pal.setColor(QPalette::Base, QColor::fromRgba(P::surface));
    pal.setColor(QPalette::Text, QColor::fromRgba(P::text));
    pal.setColor(QPalette::Button, QColor::fromRgba(P::surface));
    pal.setColor(QPalette::ButtonText, QColor::fromRgba(P::text));
    dialog->setPalette(pal);
    dialog->setAutoFillBackground(true);
    // 82% of the window's width, kept within 320 to 560: a window of 500 gives 410, one of 1000
    // gives 820 and so 560, one of 300 gives 246 and so 320.
    const int width = std::clamp(int(page->window()->width() * 0.82), 320, 560);
    dialog->resize(width, maxHeight);
    dialog->setMaximumHeight(maxHeight);
    auto *column = new QVBoxLayout(dialog);
    auto *header = new QHBoxLayout;
    header->addWidget(voiceRoomSheetsText(title, 15, 600, P::text, dialog), 1);
    auto *close = new RoomPillButton(AppStrings::s(QStringLiteral("common.close")), QString(), dialog);
    close->setCompact(true);
    close->setGhost(true);
    QObject::connect(close, &QAbstractButton::clicked, dialog, &QDialog::close);
    header->addWidget(close);
    column->addLayout(header);
    *body = column;
    return dialog;
}

} // namespace

// Each gift button starts its own coroutine, which may outlive this dialog. For that reason the
// result is shown on the page, not in the dialog.
void showLiveRoomGiftSheet(QWidget *page, LiveRoomInteraction *model)
{
    QVBoxLayout *body = nullptr;
    QDialog *dialog = sheet(page, AppStrings::s(QStringLiteral("live.giftTitle")), 520, &body);
    dialog->setObjectName(QStringLiteral("gift-sheet"));
    body->addWidget(voiceRoomSheetsText(AppStrings::s(QStringLiteral("live.giftHint")), 11, 400, P::muted, dialog));
    // Receiver: the host unless a seat is chosen.
    auto *receiver = new QComboBox(dialog);
    receiver->setObjectName(QStringLiteral("gift-receiver"));
    // The host is item 0 and so the current item, which makes currentData() the host's id even
    // while the box is hidden.
    receiver->addItem(AppStrings::s(QStringLiteral("live.hostBadge")), model->hostId());
    receiver->setVisible(model->giftToSeats());
    if (model->giftToSeats() && model->snapshot()) {
        for (const VoiceRoomSeat &seat : model->snapshot()->seats) {
            // Free seats have nobody to receive a gift, the host is already the first item, and
            // users are not offered themselves.
            if (seat.isFree() || seat.userId == model->hostId() || seat.userId == model->userId())
                continue;
            // The dereference is reached only when value_or() gave a non-empty name, so the
            // optional is known to hold a value there. The id travels as item data and is what
            // gets sent.
            receiver->addItem(seat.nickname.value_or(QString()).isEmpty() ? seat.userId : *seat.nickname, seat.userId);
        }
    }
    body->addWidget(receiver);
    auto *grid = new QGridLayout;
    grid->setSpacing(8);
    const QList<DesktopCatalogGift> gifts = model->giftCatalog();
    if (gifts.isEmpty())
        body->addWidget(voiceRoomSheetsText(AppStrings::s(QStringLiteral("live.giftEmpty")), 13, 400, P::muted, dialog));
    // One flag for all the buttons, so a running send blocks the other gifts too. It is shared
    // because the coroutine still writes it after the dialog may have been closed and its lambdas
    // destroyed.
    auto sending = std::make_shared<bool>(false);
    // `model` is a plain pointer and cannot tell when it dies; this guard turns null when the room
    // object is destroyed, and is tested before the model is used.
    QPointer<QObject> guard(model->roomObject());
    for (int i = 0; i < gifts.size(); ++i) {
        const DesktopCatalogGift g = gifts[i];
        auto *button = new RoomPillButton(QStringLiteral("%1 · %2").arg(g.name.isEmpty() ? g.id : g.name).arg(g.price),
                                          QStringLiteral("card_giftcard"), dialog);
        button->setObjectName(QStringLiteral("gift-") + g.id);
        // With the dialog as context the connection ends with it, so the captured `receiver` is
        // valid whenever this runs.
        QObject::connect(button, &QAbstractButton::clicked, dialog, [=]() {
            if (*sending || !guard)
                return; // one send at a time
            *sending = true;
            // Read at the tap, so choosing another receiver during the send does not redirect this
            // gift.
            const QString to = receiver->currentData().toString();
            QPointer<QWidget> pageGuard(page);
            // Everything is passed as a parameter and nothing captured: parameters are copied into
            // the coroutine's frame, while captures would stay in this temporary lambda and dangle
            // after the first suspension.
            [](LiveRoomInteraction *m, QPointer<QObject> alive, QPointer<QWidget> pg, std::shared_ptr<bool> flag,
               DesktopCatalogGift gift, QString to) -> QCoro::Task<void> {
                if (!alive)
                    co_return;
                const QString meetingId = m->meeting().id;
                const QString uid = m->userId();
                const QString nick = m->nickname();
                const QString avatar = m->avatarUrl();
                const VoiceRoomGiftSendResult r =
                    co_await m->api().sendVoiceRoomGift(meetingId, uid, nick, avatar, gift.id, gift.name, to);
                *flag = false;
                // The room or the page may have gone during the await, so both are tested again
                // before either is touched. The flag is released before this test, whatever the
                // server answered.
                if (!alive || !pg)
                    co_return;
                // The model is told of the gift only on success. Lack of coins has its own text;
                // other failures show the server's message if there is one, else a general text.
                if (r.ok) {
                    AppSnackBar::show(pg, AppStrings::f(QStringLiteral("live.giftSent"),
                                                        {{QStringLiteral("name"), gift.name.isEmpty() ? gift.id : gift.name}}));
                    m->giftSent();
                } else if (r.insufficientCoins) {
                    AppSnackBar::show(pg, AppStrings::s(QStringLiteral("live.giftNoCoins")));
                } else {
                    AppSnackBar::show(pg, r.message.value_or(AppStrings::s(QStringLiteral("live.giftFailed"))));
                }
            }(model, guard, pageGuard, sending, g, to);
        });
        // Three buttons to a row: gift 4 goes to row 1, column 1.
        grid->addWidget(button, i / 3, i % 3);
    }
    body->addLayout(grid);
    body->addStretch(1);
    dialog->open();
}

// Shows the listeners first, then the received and the sent ranking, all in one scrolling column
// beneath the fixed header.
void showLiveRoomAudiencePanel(QWidget *page, LiveRoomInteraction *model)
{
    QVBoxLayout *body = nullptr;
    QDialog *dialog = sheet(page, AppStrings::s(QStringLiteral("live.audienceTitle")), 460, &body);
    dialog->setObjectName(QStringLiteral("audience-panel"));
    const auto &snap = model->snapshot();
    // Without a snapshot the three lists are empty, and the panel still opens with a count of 0
    // and the texts for empty lists.
    const QList<ListenerInfo> listeners = snap ? snap->listeners : QList<ListenerInfo>{};
    const QList<GiftRanking> sent = snap ? snap->giftSentRankings : QList<GiftRanking>{};
    const QList<GiftRanking> received = snap ? snap->giftReceivedRankings : QList<GiftRanking>{};
    auto *scroll = new QScrollArea(dialog);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    auto *column = new QVBoxLayout(content);
    column->addWidget(voiceRoomSheetsText(AppStrings::f(QStringLiteral("live.audienceOnline"),
                                         {{QStringLiteral("n"), QString::number(listeners.size())}}),
                           13, 600, P::text, content));
    if (listeners.isEmpty())
        column->addWidget(voiceRoomSheetsText(AppStrings::s(QStringLiteral("live.noAudience")), 12, 400, P::muted, content));
    QPointer<QObject> guard(model->roomObject());
    for (const ListenerInfo &l : listeners) {
        auto *row = new QHBoxLayout;
        row->addWidget(voiceRoomSheetsText(l.nickname.isEmpty() ? l.userId : l.nickname, 12, 500, P::text, content), 1);
        // An invite button needs a room that offers invites and a listener other than the user.
        if (model->offersSeatInvites() && l.userId != model->userId()) {
            auto *invite = new RoomPillButton(AppStrings::s(QStringLiteral("live.inviteSeat")), QString(), content);
            invite->setCompact(true);
            // The listener is captured by value, since the loop's reference ends with this
            // function. Closing first is fine here: delete-on-close defers the deletion to the
            // event loop, so the captures last until the handler returns.
            QObject::connect(invite, &QAbstractButton::clicked, dialog, [model, guard, l, dialog]() {
                dialog->close();
                if (guard)
                    model->inviteToSeat(l);
            });
            row->addWidget(invite);
        }
        column->addLayout(row);
    }
    // Captures by reference, so it may only be called while this function runs. Ranks are
    // positions in the list as given: nothing is sorted here, and equal coin totals get successive
    // numbers. The host's row is gold.
    const auto ranking = [&](const QString &title, const QString &empty, const QList<GiftRanking> &rows) {
        column->addSpacing(10);
        column->addWidget(voiceRoomSheetsText(title, 13, 600, P::text, content));
        if (rows.isEmpty())
            column->addWidget(voiceRoomSheetsText(empty, 12, 400, P::muted, content));
        int rank = 1;
        for (const GiftRanking &r : rows)
            column->addWidget(voiceRoomSheetsText(QStringLiteral("%1. %2  %3").arg(rank++).arg(r.nickname.isEmpty() ? r.userId : r.nickname)
                                       .arg(r.coins),
                                   12, 400, r.isHost ? P::gold : P::text, content));
    };
    ranking(AppStrings::s(QStringLiteral("live.rankReceived")), AppStrings::s(QStringLiteral("live.rankEmptyReceived")),
            received);
    ranking(AppStrings::s(QStringLiteral("live.rankSent")), AppStrings::s(QStringLiteral("live.rankEmptySent")), sent);
    column->addStretch(1);
    // Comes after the content has its layout and rows, as QScrollArea expects; the scroll area
    // then owns the content.
    scroll->setWidget(content);
    body->addWidget(scroll, 1);
    dialog->open();
}
