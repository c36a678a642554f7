#include "menu/command_line.h"
#include "platform/x11/x11_platform.h"

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>

#include <cstdio>

using namespace lumisnap;

int main(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);

    {
        QCoreApplication commandApp(argc, argv);
        QTextStream out(stdout);
        QTextStream err(stderr);
        const auto exitCode = runCommandLine(arguments, {out, err}, [] { return X11Platform::connect(); });
        if (exitCode)
            return *exitCode;
    }

    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Lumisnap"));
    app.setQuitOnLastWindowClosed(false);

    auto platform = X11Platform::connect();
    if (!platform) {
        std::fprintf(stderr, "lumisnap: %s\n", qPrintable(platform.error().message()));
        return 1;
    }

    QMenu menu;
    QAction *quit = menu.addAction(QStringLiteral("Quit Lumisnap"));
    quit->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
    QObject::connect(quit, &QAction::triggered, &app, &QApplication::quit);

    QSystemTrayIcon tray(QIcon::fromTheme(QStringLiteral("camera-photo")), &app);
    tray.setToolTip(QStringLiteral("Lumisnap"));
    tray.setContextMenu(&menu);
    if (QSystemTrayIcon::isSystemTrayAvailable())
        tray.show();
    else
        std::fprintf(stderr, "lumisnap: no system tray is running; use the command line (lumisnap --help)\n");

    return app.exec();
}
