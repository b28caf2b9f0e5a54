#include "toolkit.h"

#include <QByteArray>
#include <QFileInfo>
#include <QString>
#include <QtGlobal>

namespace toolkit {
namespace {

void setUnlessSet(const char *name, const QByteArray &value)
{
    if (qEnvironmentVariableIsEmpty(name))
        qputenv(name, value);
}

} // namespace

bool hasDisplay()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY")
        || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

void prepare()
{
    preferPlainImageTransfers();
    preferX11Window();
    neverStartMessageBus();
}

void preferPlainImageTransfers()
{
    setUnlessSet("QT_XCB_NO_MITSHM", QByteArray("1"));
}

void preferX11Window()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return;
    // Wayland stays as the fallback, should the X server be gone.
    setUnlessSet("QT_QPA_PLATFORM", QByteArray("xcb;wayland"));
}

void neverStartMessageBus()
{
    // The bus library finds a session bus through this variable, or through
    // the per-user bus socket that a systemd session keeps.
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return;
    const QString runtimeDir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtimeDir.isEmpty() && QFileInfo::exists(runtimeDir + QStringLiteral("/bus")))
        return;
    // An address of a kind that no library connects to: the lookup fails at
    // once, instead of falling back to starting a bus.
    qputenv("DBUS_SESSION_BUS_ADDRESS", QByteArray("disabled:"));
}

} // namespace toolkit
