#pragma once

#include "app/core/models/chat_message.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

class ChatMediaFiles;

// Scanning a chat picture for a QR code and showing what it holds.
namespace ChatQrScan {

// "Recognizing…", the picture's file (`alreadyLoaded`, else resolved through
// `files`), the decode off the UI thread, then the result dialog or "No QR
// code found". Nothing shows once `context` is gone.
QCoro::Task<> scanChatImageQr(QString token, QPointer<QWidget> context, QString userUid, ChatMessage message,
                              ChatMediaFiles *files, QString alreadyLoaded = {});

} // namespace ChatQrScan

// The result dialog: the text (selectable, scrollable up to 280 high), Copy,
// Open link (http and https links with a host only) and Close.
class QrScanResultDialog : public QWidget
{
    Q_OBJECT
public:
    static QrScanResultDialog *open(QWidget *context, const QString &text);
    QrScanResultDialog(const QString &text, QWidget *parent = nullptr);

    bool offersLink() const { return m_link; }

signals:
    void closeRequested();

private:
    bool m_link;
};
