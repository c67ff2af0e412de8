/*
 * Finds the QR text in a chat picture and shows it in a small dialog. The coroutine gets a local
 * file, hands it to the decoder, then shows a toast or opens the dialog; it can be suspended on
 * the way, and the widget may go away meanwhile. The dialog is plain content: it asks to be closed
 * through a signal, which open() ties to the frame around it.
 */
#include "app/chat/pages/chat_qr_scan.h"

#include "app/chat/chat_media_files.h"
#include "app/chat/pages/full_window_page.h"
#include "app/chat/pages/pages_style.h"
#include "app/ui/profile_chrome_dialog_frame.h"
#include "app/chat/viewers/chat_qr_decode.h"
#include "app/core/l10n/app_strings.h"
#include "app/ui/app_button.h"
#include "app/ui/app_label.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

#include <qcoro/qcorofuture.h>

// The arguments are taken by value, and the widget through a QPointer, because the coroutine may
// still be running after the caller's own variables are gone.
QCoro::Task<> ChatQrScan::scanChatImageQr(QString token, QPointer<QWidget> context, QString userUid,
                                          ChatMessage message, ChatMediaFiles *files, QString alreadyLoaded)
{
    if (context) {
        hideChatToast(context);
        showChatToast(context, AppStrings::s(QStringLiteral("qr.scanning")));
    }
    QString file = alreadyLoaded;
    // A path passed in skips the resolve step. With neither a path nor `files`, or after a failed
    // resolve, `file` stays empty, the decode is skipped and the user sees the same toast as for a
    // picture without a code.
    if (file.isEmpty() && files) {
        QCoro::Task<MediaFileResult> resolving = files->resolveChatImageFile(token, userUid, message);
        const MediaFileResult resolved = co_await resolving;
        file = resolved.ok() ? resolved.path : QString();
    }
    std::optional<QString> text;
    if (!file.isEmpty()) {
        QFuture<std::optional<QString>> decoding = ChatQrDecode::decodeFileAsync(file);
        text = co_await decoding;
    }
    // The widget may have been destroyed during either wait, so it is checked again before a toast
    // or the dialog uses it.
    if (!context)
        co_return;
    hideChatToast(context);
    if (!text) {
        showChatToast(context, AppStrings::s(QStringLiteral("qr.none")));
        co_return;
    }
    hideChatToast(context);
    QrScanResultDialog::open(context, *text);
}

QrScanResultDialog *QrScanResultDialog::open(QWidget *context, const QString &text)
{
    auto *dialog = new QrScanResultDialog(text);
    auto *frame = ProfileChromeDialogFrame::open(context, AppStrings::s(QStringLiteral("qr.title")), dialog,
                                                 ChatStyle::Pages::kQrDialogWidth);
    connect(dialog, &QrScanResultDialog::closeRequested, frame, &ProfileChromeDialogFrame::closeDialog);
    frame->setObjectName(QStringLiteral("qr-result-dialog"));
    return dialog;
}

QrScanResultDialog::QrScanResultDialog(const QString &text, QWidget *parent)
    : QWidget(parent)
    , m_link(ChatQrDecode::isWebLink(text))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(ChatStyle::Pages::kQrMargins);
    auto *label = AppLabel::plain(text, ChatStyle::Pages::kQrText);
    label->setObjectName(QStringLiteral("qr-result-text"));
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *scroll = new QScrollArea;
    scroll->setWidget(label);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The text's width in the dialog: its width less the margins.
    const int textWidth = ChatStyle::Pages::kQrDialogWidth - ChatStyle::Pages::kQrMargins.left() - ChatStyle::Pages::kQrMargins.right();
    scroll->setMaximumHeight(ChatStyle::Pages::kQrTextMaxHeight);
    // A short text gets its wrapped height plus the spare, a long one stops at the cap. With a cap
    // of 280, a text that needs 500 gets 280 and scrolls.
    scroll->setMinimumHeight(std::min(ChatStyle::Pages::kQrTextMaxHeight, label->heightForWidth(textWidth) + ChatStyle::Pages::kQrTextSpare));
    scroll->viewport()->setAutoFillBackground(false);
    label->setAutoFillBackground(false);
    column->addWidget(scroll);

    auto *actions = new QHBoxLayout;
    actions->setContentsMargins(ChatStyle::Pages::kQrActionsMargins);
    actions->setSpacing(ChatStyle::Pages::kQrActionsSpacing);
    actions->addStretch(1);
    auto *copy = new AppButton(AppButton::Kind::Text, [] { return AppStrings::s(QStringLiteral("common.copy")); });
    copy->setObjectName(QStringLiteral("qr-copy"));
    // The lambda holds its own copy of the text, since the constructor's reference may be dead by
    // the time of the click.
    connect(copy, &AppButton::clicked, this, [this, text]() {
        QGuiApplication::clipboard()->setText(text);
        showChatToast(this, AppStrings::s(QStringLiteral("common.copied")));
    });
    actions->addWidget(copy);
    if (m_link) {
        auto *openLink = new AppButton(AppButton::Kind::Text, [] { return AppStrings::s(QStringLiteral("qr.openLink")); });
        openLink->setObjectName(QStringLiteral("qr-open-link"));
        // White space around the link is cut here, while Copy keeps the text exactly as it was
        // given.
        connect(openLink, &AppButton::clicked, this, [text]() { QDesktopServices::openUrl(QUrl(text.trimmed())); });
        actions->addWidget(openLink);
    }
    auto *close = new AppButton(AppButton::Kind::Filled, [] { return AppStrings::s(QStringLiteral("common.close")); });
    close->setObjectName(QStringLiteral("qr-close"));
    connect(close, &AppButton::clicked, this, &QrScanResultDialog::closeRequested);
    actions->addWidget(close);
    column->addLayout(actions);
}
