#pragma once

// Reads the QR codes of one picture (a camera frame or a chosen image file).
// Pure and thread-safe: the scanner page runs it on a worker thread.

#include <QImage>
#include <QStringList>

namespace qv::wallet {

// The texts of the QR codes found in `image`, in the reader's order; a code
// without text gives an empty entry. Large pictures are read at most
// kReadSide pixels on their longer side.
[[nodiscard]] QStringList readQrTexts(const QImage &image);

inline constexpr int kQrReadSide = 1600;

} // namespace qv::wallet
