#include "strip.h"

#include "bmp.h"

#include <QResource>

namespace pictures {

QPixmap load(int index)
{
    return QPixmap::fromImage(loadImage(index));
}

QImage loadImage(int index)
{
    if (index < 0 || index >= kStripSize)
        return {};
    // Stored uncompressed in the executable: decoded straight from there.
    const QResource resource(QString::fromLatin1(kStrip[index].resource));
    return decodeBmp(resource.uncompressedData());
}

QString caption(int index)
{
    if (index < 0 || index >= kStripSize)
        return {};
    return QString::fromUtf16(kStrip[index].caption);
}

} // namespace pictures
