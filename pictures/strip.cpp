#include "strip.h"

#include <QImage>

namespace pictures {

QPixmap load(int index)
{
    if (index < 0 || index >= kStripSize)
        return {};
    return QPixmap::fromImage(QImage(QString::fromLatin1(kStrip[index].resource)));
}

QString caption(int index)
{
    if (index < 0 || index >= kStripSize)
        return {};
    return QString::fromUtf16(kStrip[index].caption);
}

} // namespace pictures
