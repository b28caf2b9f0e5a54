// The settings that the program makes for the toolkit before it starts, for
// the sessions that users log into: each is made only where it is needed, and
// a setting that the user made always stands.

#include "toolkit.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Every variable that the settings read or write.
const QList<QByteArray> kVariables{"DISPLAY",
                                   "WAYLAND_DISPLAY",
                                   "XDG_RUNTIME_DIR",
                                   "QT_QPA_PLATFORM",
                                   "DBUS_SESSION_BUS_ADDRESS",
                                   "QT_XCB_NO_MITSHM",
                                   "NO_AT_BRIDGE",
                                   "TMPDIR"};

// What the toolkit said while a test listened.
QStringList g_messages;

void listen(QtMsgType /*type*/, const QMessageLogContext & /*context*/, const QString &message)
{
    g_messages.append(message);
}

// Sets exactly the given variables ("NAME=value") and clears the others.
void useEnvironment(const QStringList &assignments)
{
    for (const QByteArray &name : kVariables)
        qunsetenv(name.constData());
    for (const QString &assignment : assignments) {
        const QByteArray name = assignment.section(QLatin1Char('='), 0, 0).toLatin1();
        qputenv(name.constData(), assignment.section(QLatin1Char('='), 1).toUtf8());
    }
}

} // namespace

class TestToolkit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup()
    {
        // As the program does once its application object exists, made or not.
        toolkit::applicationCreated();
        useEnvironment({});
    }

    void test_settingsSuitEachSession_data()
    {
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<bool>("userBusSocket"); // a systemd session's bus, found by its socket
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("busAddress");
        QTest::addColumn<QString>("noSharedMemory");

        const QString noBus = QStringLiteral("disabled:");
        const QString sessionBus = QStringLiteral("unix:path=/run/user/1000/bus");
        const QString x11First = QStringLiteral("xcb;wayland");
        QTest::newRow("X11 without a bus: the X11 window, and no bus started")
            << QStringList{QStringLiteral("DISPLAY=:0")} << false << x11First << noBus
            << QStringLiteral("1");
        QTest::newRow("GNOME on Wayland with Xwayland: the X11 window, the session's bus")
            << QStringList{QStringLiteral("WAYLAND_DISPLAY=wayland-0"),
                           QStringLiteral("DISPLAY=:0"),
                           QStringLiteral("DBUS_SESSION_BUS_ADDRESS=") + sessionBus}
            << false << x11First << sessionBus << QStringLiteral("1");
        QTest::newRow("Wayland without X: the toolkit's own choice, native Wayland")
            << QStringList{QStringLiteral("WAYLAND_DISPLAY=wayland-0")} << false << QString()
            << noBus << QStringLiteral("1");
        QTest::newRow("a session bus found by its socket is used, not disabled")
            << QStringList{QStringLiteral("DISPLAY=:0")} << true << x11First << QString()
            << QStringLiteral("1");
        QTest::newRow("the user's platform stands")
            << QStringList{QStringLiteral("WAYLAND_DISPLAY=wayland-0"),
                           QStringLiteral("DISPLAY=:0"), QStringLiteral("QT_QPA_PLATFORM=wayland")}
            << false << QStringLiteral("wayland") << noBus << QStringLiteral("1");
        QTest::newRow("the user's choice of image transfers stands")
            << QStringList{QStringLiteral("DISPLAY=:0"), QStringLiteral("QT_XCB_NO_MITSHM=0")}
            << false << x11First << noBus << QStringLiteral("0");
        QTest::newRow("an empty bus address is no address: the bus library reads it so too")
            << QStringList{QStringLiteral("DISPLAY=:0"),
                           QStringLiteral("DBUS_SESSION_BUS_ADDRESS=")}
            << false << x11First << noBus << QStringLiteral("1");
    }
    void test_settingsSuitEachSession()
    {
        QFETCH(QStringList, environment);
        QFETCH(bool, userBusSocket);
        QFETCH(QString, platform);
        QFETCH(QString, busAddress);
        QFETCH(QString, noSharedMemory);

        QTemporaryDir runtimeDir;
        QVERIFY(runtimeDir.isValid());
        if (userBusSocket) {
            QFile bus(runtimeDir.filePath(QStringLiteral("bus")));
            QVERIFY(bus.open(QIODevice::WriteOnly));
        }
        useEnvironment(environment << QStringLiteral("XDG_RUNTIME_DIR=") + runtimeDir.path());

        toolkit::prepare(toolkit::Desktop::FreeDesktop);

        QCOMPARE(qEnvironmentVariable("QT_QPA_PLATFORM"), platform);
        QCOMPARE(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"), busAddress);
        QCOMPARE(qEnvironmentVariable("QT_XCB_NO_MITSHM"), noSharedMemory);
    }

    // GTK, loaded for its theme on a GNOME desktop, keeps its own accessibility
    // bridge off, unless the user asked for it.
    void test_gtkAccessibilityBridge_data()
    {
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<QByteArray>("noBridge");
        QTest::newRow("not set: turned off")
            << QStringList{QStringLiteral("DISPLAY=:0")} << QByteArray("1");
        QTest::newRow("the user's 0 stands")
            << QStringList{QStringLiteral("DISPLAY=:0"), QStringLiteral("NO_AT_BRIDGE=0")}
            << QByteArray("0");
#ifndef Q_OS_WIN // where setting a variable to nothing removes it
        QTest::newRow("set to nothing by the user stands, which GTK reads as on")
            << QStringList{QStringLiteral("DISPLAY=:0"), QStringLiteral("NO_AT_BRIDGE=")}
            << QByteArray("");
#endif
    }
    void test_gtkAccessibilityBridge()
    {
        QFETCH(QStringList, environment);
        QFETCH(QByteArray, noBridge);
        useEnvironment(environment);
        toolkit::prepare(toolkit::Desktop::FreeDesktop);
        QVERIFY(qEnvironmentVariableIsSet("NO_AT_BRIDGE"));
        QCOMPARE(qgetenv("NO_AT_BRIDGE"), noBridge);
    }

    void test_aDisplayIsNeeded_data()
    {
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<bool>("hasDisplay");
        QTest::newRow("nothing named") << QStringList{} << false;
        QTest::newRow("names that are empty")
            << QStringList{QStringLiteral("DISPLAY="), QStringLiteral("WAYLAND_DISPLAY=")} << false;
        QTest::newRow("an X display") << QStringList{QStringLiteral("DISPLAY=:0")} << true;
        QTest::newRow("a Wayland display")
            << QStringList{QStringLiteral("WAYLAND_DISPLAY=wayland-0")} << true;
        QTest::newRow("a platform the user chose")
            << QStringList{QStringLiteral("QT_QPA_PLATFORM=offscreen")} << true;
    }
    void test_aDisplayIsNeeded()
    {
        QFETCH(QStringList, environment);
        QFETCH(bool, hasDisplay);
        useEnvironment(environment);
        QCOMPARE(toolkit::hasDisplay(toolkit::Desktop::FreeDesktop), hasDisplay);
    }

    // Without a runtime folder of the user's own, the toolkit's start makes
    // none, in the temporary folder or anywhere else, and says nothing of it;
    // the temporary folder is the user's again once the application exists.
    void test_theStartMakesNoRuntimeFolder_data()
    {
        QTest::addColumn<QString>("runtimeFolder");
        QTest::newRow("none named") << QString();
        QTest::newRow("one that others may read") << QStringLiteral("0755");
        QTest::newRow("the user's own") << QStringLiteral("0700");
    }
    void test_theStartMakesNoRuntimeFolder()
    {
        QFETCH(QString, runtimeFolder);
        QTemporaryDir temporary;
        QTemporaryDir runtime;
        QVERIFY(temporary.isValid() && runtime.isValid());
        QStringList environment{QStringLiteral("QT_QPA_PLATFORM=offscreen"),
                                QStringLiteral("TMPDIR=") + temporary.path()};
        if (!runtimeFolder.isEmpty()) {
            QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
            if (runtimeFolder == QStringLiteral("0755"))
                permissions
                    |= QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
            QVERIFY(QFile::setPermissions(runtime.path(), permissions));
            environment << QStringLiteral("XDG_RUNTIME_DIR=") + runtime.path();
        }
        useEnvironment(environment);

        g_messages.clear();
        const QtMessageHandler before = qInstallMessageHandler(listen);
        toolkit::prepare(toolkit::Desktop::FreeDesktop);
        {
            int argc = 1;
            char name[] = "tst_toolkit";
            char *argv[] = {name, nullptr};
            const QGuiApplication application(argc, argv);
            toolkit::applicationCreated();
            QCOMPARE(qEnvironmentVariable("TMPDIR"), temporary.path());
        }
        qInstallMessageHandler(before);

        const QStringList made
            = QDir(temporary.path())
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        QCOMPARE(made, QStringList());
        QCOMPARE(g_messages.filter(QStringLiteral("runtime"), Qt::CaseInsensitive), QStringList());
    }

    // Windows: the desktop is always there, whatever the environment names,
    // and the toolkit is left to itself. Under Wine, DISPLAY names Wine's own
    // X server, which the toolkit must not be sent to.
    void test_aNativeDesktopIsAlwaysThereAndLeftAlone()
    {
        useEnvironment({});
        QVERIFY(toolkit::hasDisplay(toolkit::Desktop::Native));
        useEnvironment({QStringLiteral("DISPLAY=:0")});
        toolkit::prepare(toolkit::Desktop::Native);
        for (const QByteArray &name : kVariables) {
            if (name != "DISPLAY")
                QVERIFY2(!qEnvironmentVariableIsSet(name.constData()), name.constData());
        }
    }
};

QTEST_APPLESS_MAIN(TestToolkit)
#include "tst_toolkit.moc"
