#pragma once

#include <QByteArray>
#include <QSize>
#include <optional>

namespace xls {

// The platform's metafile player, given a metafile that passed the limit checks: the size
// in pixels (96 dpi) at which it plays, or nothing when it does not play.
std::optional<QSize> playedEmfSize(const QByteArray& bytes);
std::optional<QSize> playedWmfSize(const QByteArray& bytes); // with or without a placeable header

} // namespace xls
