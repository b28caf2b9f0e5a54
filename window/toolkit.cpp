#include "toolkit.h"

#include <QByteArray>
#include <QtGlobal>

namespace toolkit {

void preferPlainImageTransfers()
{
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", QByteArray("1"));
}

} // namespace toolkit
