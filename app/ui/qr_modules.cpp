/*
 * Encodes text as UTF-8 through libqrencode and copies the symbol into plain bools, one per
 * module.
 */
#include "app/ui/qr_modules.h"

#include <qrencode.h>

namespace qv::ui {

QList<bool> qrModules(const QString &payload, QrErrorLevel level, int *side)
{
    *side = 0;
    const QByteArray bytes = payload.toUtf8();
    if (bytes.isEmpty())
        return {};
    QRcode *code = QRcode_encodeData(int(bytes.size()), reinterpret_cast<const unsigned char *>(bytes.constData()), 0,
                                     level == QrErrorLevel::high ? QR_ECLEVEL_H : QR_ECLEVEL_M);
    if (!code)
        return {};
    QList<bool> modules;
    modules.reserve(code->width * code->width);
    // The lowest bit of a libqrencode byte is the dark flag; the others describe the module's
    // role, so they are masked off.
    for (int i = 0; i < code->width * code->width; ++i)
        modules.append(code->data[i] & 1);
    *side = code->width;
    QRcode_free(code);
    return modules;
}

} // namespace qv::ui
