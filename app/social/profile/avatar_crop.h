#pragma once

// Cutting the avatar: the square chosen in the editor is cut from the picked
// image, scaled down to at most kMaxSide and encoded as JPEG (quality 85).
// Pure; runs on any thread (the editor runs it on a worker).

#include <QByteArray>
#include <QVariantMap>

#include <optional>

namespace AvatarCrop {

constexpr int kMaxSide = 640;
constexpr int kJpegQuality = 85;

// The square (x, y, side) with x and y clamped into the image and side the
// least of width, height and what is left of the image to the right and below;
// none when the bytes are no image or no pixel is left.
std::optional<QByteArray> cropToSquareJpeg(const QByteArray &bytes, int x, int y, int width, int height);

// The worker's entry: {"raw": bytes, "x", "y", "width", "height"}. A "raw"
// that is not a byte array gives none; a missing integer counts as 0.
std::optional<QByteArray> cropFromRequest(const QVariantMap &request);

} // namespace AvatarCrop
