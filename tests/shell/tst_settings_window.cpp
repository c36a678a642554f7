// The settings window against the scripted desktop: what each tab shows, and the Permissions
// tab's states and actions.

#include "app/capture_store.h"
#include "shell/application_shell.h"
#include "shell/settings_texts.h"
#include "shell/settings_window.h"
#include "support/fake_platform.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace lumisnap;
using namespace std::chrono_literals;
using lumisnap::testing::FakePlatform;
using lumisnap::testing::RecordingAlertPresenter;

namespace {

struct Settings {
    // Without a folder, captures go to the user's Downloads folder.
    explicit Settings(bool access,
                      std::optional<QString> folder = QDir::home().filePath(QStringLiteral("Pictures/Shots")))
    {
        platform.screenAccess = access;
        platform.screenAccessAfterRequest = false;
        store = std::make_unique<CaptureStore>(
            ImageExportService(folder ? std::optional(QUrl::fromLocalFile(*folder)) : std::nullopt), alerts,
            30s, platform);
        window = std::make_unique<SettingsWindow>(*store);
    }

    QString text(const char *name) const { return window->findChild<QLabel *>(QLatin1String(name))->text(); }
    QAbstractButton *button(const char *name) const
    {
        return window->findChild<QAbstractButton *>(QLatin1String(name));
    }
    bool actionsShown() const
    {
        return !window->findChild<QWidget *>(QStringLiteral("permissionActions"))->isHidden();
    }
    // The colour of the status symbol, away from its cut-out mark.
    QColor statusColor() const
    {
        const QImage icon =
            window->findChild<QLabel *>(QStringLiteral("screenAccessIcon"))->pixmap().toImage();
        return icon.pixelColor(icon.width() * 3 / 10, icon.height() * 8 / 10);
    }

    FakePlatform platform;
    RecordingAlertPresenter alerts;
    std::unique_ptr<CaptureStore> store;
    std::unique_ptr<SettingsWindow> window;
};

bool isGreen(const QColor &c)
{
    return c.green() > 150 && c.red() < 100 && c.alpha() > 200;
}
bool isOrange(const QColor &c)
{
    return c.red() > 200 && c.green() > 100 && c.green() < 180 && c.blue() < 60 && c.alpha() > 200;
}

} // namespace

class SettingsWindowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void texts_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("home");
        QTest::addColumn<QString>("shown");
        QTest::newRow("in home") << "/home/ada/Downloads"
                                 << "/home/ada"
                                 << "~/Downloads";
        QTest::newRow("home itself") << "/home/ada"
                                     << "/home/ada/"
                                     << "~";
        QTest::newRow("same prefix, other folder") << "/home/adam/Downloads"
                                                   << "/home/ada"
                                                   << "/home/adam/Downloads";
        QTest::newRow("outside home") << "/srv/shots"
                                      << "/home/ada"
                                      << "/srv/shots";
        QTest::newRow("root home") << "/Downloads"
                                   << "/"
                                   << "/Downloads";
    }

    void texts()
    {
        QFETCH(QString, folder);
        QFETCH(QString, home);
        QFETCH(QString, shown);
        QCOMPARE(folderText(folder, home), shown);
    }

    void autosaveDelayIsWholeSeconds()
    {
        QCOMPARE(autosaveDelayText(30s), QStringLiteral("30 seconds"));
        QCOMPARE(autosaveDelayText(1500ms), QStringLiteral("1 seconds"));
    }

    void generalTab()
    {
        Settings settings(true);
        QCOMPARE(settings.window->tabs().count(), 2);
        QCOMPARE(settings.window->tabs().tabText(0), QStringLiteral("General"));
        QCOMPARE(settings.window->tabs().tabText(1), QStringLiteral("Permissions"));
        QCOMPARE(settings.window->tabs().size(), QSize(520, 360));
        QCOMPARE(settings.text("autosaveDetail"), QStringLiteral("30 seconds"));
        // The real save folder, home written as ~.
        QCOMPARE(settings.text("saveLocationDetail"), QStringLiteral("~/Pictures/Shots"));
    }

    // The Downloads folder is read whenever the window is drawn: a change of the user's folders
    // shows without building the window again.
    void saveLocationFollowsTheUsersFolders()
    {
        QTemporaryDir config;
        QVERIFY(config.isValid());
        const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
        const auto useDownloads = [&](const QString &folder) {
            QFile dirs(QDir(config.path()).filePath(QStringLiteral("user-dirs.dirs")));
            QVERIFY(dirs.open(QIODevice::WriteOnly | QIODevice::Truncate));
            dirs.write("XDG_DOWNLOAD_DIR=\"" + QFile::encodeName(folder) + "\"\n");
        };
        useDownloads(QStringLiteral("/srv/first"));
        Settings settings(true, std::nullopt);
        settings.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(settings.window.get()));
        QCOMPARE(settings.text("saveLocationDetail"), QStringLiteral("/srv/first"));

        useDownloads(QStringLiteral("/srv/second"));
        settings.window->grab(); // drawn again
        QCOMPARE(settings.text("saveLocationDetail"), QStringLiteral("/srv/second"));
        if (oldConfig.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", oldConfig);
    }

    void permissionStates_data()
    {
        QTest::addColumn<bool>("access");
        QTest::newRow("allowed") << true;
        QTest::newRow("needs access") << false;
    }

    void permissionStates()
    {
        QFETCH(bool, access);
        Settings settings(access);
        QCOMPARE(settings.text("screenAccessStatus"),
                 access ? QStringLiteral("Allowed") : QStringLiteral("Needs access"));
        QVERIFY(access ? isGreen(settings.statusColor()) : isOrange(settings.statusColor()));
        QVERIFY(settings.button("recheckButton"));
        QCOMPARE(settings.button("recheckButton")->toolTip(), QStringLiteral("Recheck"));
        QCOMPARE(settings.actionsShown(), !access);
        QCOMPARE(settings.button("requestAccessButton")->text(), QStringLiteral("Request Access"));
        QCOMPARE(settings.button("requestAccessButton")->property("prominent").toBool(), true);
        QCOMPARE(settings.button("systemSettingsButton")->text(), QStringLiteral("System Settings"));
        QCOMPARE(settings.button("systemSettingsButton")->property("prominent").toBool(), false);
        QCOMPARE(settings.button("restartButton")->text(), QStringLiteral("Restart Lumisnap"));
    }

    // The desktop's settings are offered only where it has a page for screen access; elsewhere
    // the pane says what to do instead.
    void settingsPageOnlyWhereOneExists_data()
    {
        QTest::addColumn<QString>("settingsButton");
        QTest::newRow("no page (X11, every Wayland desktop)") << QString();
        QTest::newRow("a page") << QStringLiteral("Open Privacy Settings");
    }
    void settingsPageOnlyWhereOneExists()
    {
        QFETCH(QString, settingsButton);
        Settings settings(false);
        settings.platform.accessAdvice = ScreenAccessAdvice{
            QStringLiteral("Title"), QStringLiteral("Install the portal."), settingsButton};
        settings.window->recheckScreenAccess();
        QAbstractButton *systemSettings = settings.button("systemSettingsButton");
        QLabel *advice = settings.window->findChild<QLabel *>(QStringLiteral("screenAccessAdvice"));
        // The row that holds the button, and the advice, show or hide as a whole.
        QCOMPARE(systemSettings->parentWidget()->isHidden(), settingsButton.isEmpty());
        QCOMPARE(advice->isHidden(), !settingsButton.isEmpty());
        QCOMPARE(advice->text(), QStringLiteral("Install the portal."));
        if (!settingsButton.isEmpty()) {
            systemSettings->click();
            QCOMPARE(settings.platform.openSettingsCalls, 1);
        }
    }

    // The desktop is asked at most once per run, and the alert is shown at most once.
    void requestAccessTwice()
    {
        Settings settings(false);
        settings.button("requestAccessButton")->click();
        settings.button("requestAccessButton")->click();
        QCOMPARE(settings.platform.requestCalls, 1);
        QCOMPARE(settings.alerts.alerts.size(), 1);
        QCOMPARE(settings.alerts.alerts.first().message,
                 QStringLiteral("Screen Recording access is required"));
        QCOMPARE(settings.text("screenAccessStatus"), QStringLiteral("Needs access"));
    }

    // A grant made elsewhere shows after Recheck, and when the window is shown again.
    void grantIsPickedUp()
    {
        Settings settings(false);
        settings.platform.screenAccess = true;
        QCOMPARE(settings.text("screenAccessStatus"), QStringLiteral("Needs access"));
        settings.button("recheckButton")->click();
        QCOMPARE(settings.text("screenAccessStatus"), QStringLiteral("Allowed"));
        QVERIFY(!settings.actionsShown());

        settings.platform.screenAccess = false;
        settings.window->show();
        QCOMPARE(settings.text("screenAccessStatus"), QStringLiteral("Needs access"));
        QVERIFY(settings.actionsShown());
    }

    void restartGoesThroughTheGuardAndRelaunches()
    {
        Settings settings(false);
        settings.button("restartButton")->click();
        QTRY_COMPARE(settings.platform.relaunches.size(), 1);
    }

    // Open settings makes the window once and brings it forward each time.
    void openSettingsReusesTheWindow()
    {
        FakePlatform platform;
        RecordingAlertPresenter alerts;
        ApplicationShell::Options options;
        options.quit = [] {
        };
        ApplicationShell shell(platform, alerts, std::move(options));
        QVERIFY(!shell.settingsWindow());
        shell.openSettings();
        SettingsWindow *window = shell.settingsWindow();
        QVERIFY(window && window->isVisible());
        window->close();
        shell.openSettings();
        QCOMPARE(shell.settingsWindow(), window);
        QVERIFY(window->isVisible());
    }
};

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    SettingsWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_settings_window.moc"
