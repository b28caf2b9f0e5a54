#pragma once

#include <QByteArrayView>
#include <QImage>

namespace pictures {

// Decodes an uncompressed 24-bit Windows bitmap, the one form the built-in
// pictures take; rows may run bottom-up (positive height) or top-down.
// Anything else, or a file cut short, gives a null image.
QImage decodeBmp(QByteArrayView bytes);

} // namespace pictures
