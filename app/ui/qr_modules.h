#pragma once

#include <QList>
#include <QString>

// The module matrix of a QR code, as libqrencode lays it out; each page draws
// it in its own look.
namespace qv::ui {

enum class QrErrorLevel { medium, high };

// The modules of `payload` row by row (true: dark), its side in `side`; empty
// with side 0 when the text is empty or cannot be encoded.
QList<bool> qrModules(const QString &payload, QrErrorLevel level, int *side);

} // namespace qv::ui
