// The running program's wiring against the scripted desktop: the menu's entries and their states,
// and the ways the program ends (the menu, `lumisnap quit`, a stop from outside) with the quit
// guard in between.

#include "app/capture_store.h"
#include "core/capture_error.h"
#include "shell/application_shell.h"
#include "shell/icons.h"
#include "shell/tray_menu.h"
#include "support/fake_platform.h"
#include "support/images.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

using namespace lumisnap;
using lumisnap::testing::solidImage;
using namespace std::chrono_literals;
using lumisnap::testing::FakePlatform;
using lumisnap::testing::RecordingAlertPresenter;

namespace {

// Records the alerts, and runs `whileShown` as each one is up.
struct ObservedAlerts : RecordingAlertPresenter {
    std::function<void()> whileShown;
    int showAlert(const AlertRequest &alert) override
    {
        if (whileShown)
            whileShown();
        return RecordingAlertPresenter::showAlert(alert);
    }
};

// One 400x300 screen showing dark cyan; saves go to `downloads`, or fail when `writable` is false.
struct Program {
    explicit Program(bool writable = true, SessionTraits traits = {})
    {
        platform.traits = std::move(traits);
        platform.screenList = {FakePlatform::makeScreen({0, 0}, {400, 300}, 1.0, 1, 300)};
        platform.pointer = {100, 100};
        platform.rootImage = solidImage({400, 300}, Qt::darkCyan);
        // A folder below a plain file cannot be created: every save fails.
        blocker.open();
        const QString folder =
            writable ? downloads.path() : blocker.fileName() + QStringLiteral("/Downloads");
        ApplicationShell::Options options;
        options.exportService = ImageExportService(QUrl::fromLocalFile(folder));
        options.quit = [this] {
            ++quits;
        };
        shell = std::make_unique<ApplicationShell>(platform, alerts, std::move(options));
    }

    CaptureStore &store() const { return shell->store(); }
    QStringList savedFiles() const { return QDir(downloads.path()).entryList(QDir::Files); }

    // Runs a command as the session bus does; the answer: empty when taken, else the refusal.
    std::optional<std::optional<QString>> command(InstanceCommand command)
    {
        std::optional<std::optional<QString>> answer;
        shell->runCommand(command, [&answer](std::optional<QString> refusal) { answer = refusal; });
        return answer;
    }

    QTemporaryDir downloads;
    QTemporaryFile blocker;
    FakePlatform platform;
    ObservedAlerts alerts;
    int quits = 0;
    std::unique_ptr<ApplicationShell> shell;
};

QAction *entry(Program &program, TrayMenu::Entry which)
{
    const QList<QAction *> actions = program.shell->menu().actions();
    int index = 0;
    for (QAction *action : actions) {
        if (action->isSeparator())
            continue;
        if (index++ == which)
            return action;
    }
    return nullptr;
}

} // namespace

class ApplicationShellTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void menuEntriesInOrder()
    {
        Program program;
        QStringList layout;
        for (QAction *action : program.shell->menu().actions()) {
            layout << (action->isSeparator() ? QStringLiteral("--")
                                             : action->text() + QLatin1Char('|') +
                                                   action->shortcut().toString(QKeySequence::PortableText));
            QVERIFY(action->isSeparator() || !action->icon().isNull());
        }
        QCOMPARE(layout, (QStringList{
                             QStringLiteral("Capture Area|Ctrl+1"),
                             QStringLiteral("Capture Window|Ctrl+2"),
                             QStringLiteral("Capture Full Screen|Ctrl+3"),
                             QStringLiteral("Capture Scrolling Area|Ctrl+4"),
                             QStringLiteral("--"),
                             QStringLiteral("Open Recent Captures|"),
                             QString::fromUtf8("Settings\u2026|Ctrl+,"),
                             QStringLiteral("--"),
                             QStringLiteral("Quit Lumisnap|Ctrl+Q"),
                         }));
    }

    // Where the desktop's own dialog picks the window, Capture Window's entry says so.
    void windowEntryTellsWhereTheDesktopPicks_data()
    {
        QTest::addColumn<QString>("note");
        QTest::newRow("overlays") << QString();
        QTest::newRow("the desktop's dialog") << QStringLiteral("The desktop's dialog picks the window.");
    }

    void windowEntryTellsWhereTheDesktopPicks()
    {
        QFETCH(QString, note);
        SessionTraits traits;
        traits.desktopPicksWindow = !note.isEmpty();
        traits.windowSelectionNote = note;
        Program program(true, traits);
        QCOMPARE(entry(program, TrayMenu::captureWindow)->toolTip() == note, !note.isEmpty());
        QCOMPARE(program.shell->menu().toolTipsVisible(), !note.isEmpty());
    }

    void menuEnabledStates()
    {
        Program program;
        const auto enabled = [&] {
            QString states;
            for (int e = TrayMenu::captureArea; e <= TrayMenu::quit; ++e)
                states +=
                    entry(program, TrayMenu::Entry(e))->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
            return states;
        };
        // Captures | Open Recent Captures | Settings… | Quit
        QCOMPARE(enabled(), QStringLiteral("1111011"));

        // The capture entries are off while a capture is being taken; the others stay.
        entry(program, TrayMenu::captureFullScreen)->trigger();
        QVERIFY(program.store().isCapturing());
        QCOMPARE(enabled(), QStringLiteral("0000011"));
        // ... and the capture command from outside is refused, with the reason.
        QCOMPARE(program.command(InstanceCommand::captureArea),
                 std::optional<std::optional<QString>>(QStringLiteral("A capture is already in progress.")));

        // Once it has landed, captures are back and the recent captures can be opened.
        QTRY_VERIFY(!program.store().isCapturing());
        QCOMPARE(program.store().items().size(), 1);
        QCOMPARE(enabled(), QStringLiteral("1111111"));

        program.store().dismissItem(*program.store().items().first());
        QCOMPARE(enabled(), QStringLiteral("1111011"));
    }

    // The open menu has the keyboard: a shortcut runs its entry, unless the entry is disabled.
    void shortcutsInTheOpenMenu()
    {
        Program program;
        QMenu &menu = program.shell->menu();
        menu.popup(QPoint(10, 10));
        QVERIFY(QTest::qWaitForWindowExposed(&menu));
        QTest::keyClick(&menu, Qt::Key_3, Qt::ControlModifier);
        QVERIFY(program.store().isCapturing());
        QVERIFY(!menu.isVisible());

        // During the capture, Ctrl+4 does nothing; Ctrl+, still opens the settings.
        menu.popup(QPoint(10, 10));
        QVERIFY(QTest::qWaitForWindowExposed(&menu));
        QTest::keyClick(&menu, Qt::Key_4, Qt::ControlModifier);
        QVERIFY(!program.store().areaSelectionController());
        QVERIFY(!program.shell->settingsWindow());
        QTest::keyClick(&menu, Qt::Key_Comma, Qt::ControlModifier);
        QVERIFY(program.shell->settingsWindow());
        QTRY_VERIFY(!program.store().isCapturing());
    }

    // Quit from the menu and from `lumisnap quit`: unsaved captures are written first; a save
    // that fails refuses the quit, shows why, and the caller learns it.
    void quitGoesThroughTheGuard_data()
    {
        QTest::addColumn<bool>("fromMenu");
        QTest::addColumn<bool>("writable");
        QTest::newRow("menu, saved") << true << true;
        QTest::newRow("menu, save fails") << true << false;
        QTest::newRow("command, saved") << false << true;
        QTest::newRow("command, save fails") << false << false;
    }

    void quitGoesThroughTheGuard()
    {
        QFETCH(bool, fromMenu);
        QFETCH(bool, writable);
        Program program(writable);
        program.store().addCapture(solidImage({40, 30}, Qt::red));

        std::optional<std::optional<QString>> answer;
        if (fromMenu)
            entry(program, TrayMenu::quit)->trigger();
        else
            answer = program.command(InstanceCommand::quit);

        QCOMPARE(program.quits, writable ? 1 : 0);
        QCOMPARE(program.savedFiles().size(), writable ? 1 : 0);
        QCOMPARE(program.alerts.alerts.size(), writable ? 0 : 1);
        if (!fromMenu) {
            QVERIFY(answer.has_value());
            QCOMPARE(answer->has_value(), !writable);
            if (!writable)
                QVERIFY(answer->value().contains(QLatin1String("could not be saved")));
        }
    }

    // A quit or a stop that arrives while a full-screen capture is being taken waits for it, so
    // that `lumisnap full; lumisnap quit` keeps the capture.
    void endingWaitsForTheCaptureBeingTaken_data()
    {
        QTest::addColumn<bool>("fromOutside");
        QTest::newRow("quit") << false;
        QTest::newRow("stop from outside") << true;
    }

    void endingWaitsForTheCaptureBeingTaken()
    {
        QFETCH(bool, fromOutside);
        Program program;
        QVERIFY(!program.command(InstanceCommand::captureFullScreen)->has_value());
        QVERIFY(program.store().isCapturing());
        if (fromOutside)
            program.shell->stopFromOutside();
        else
            program.shell->requestQuit();
        QCOMPARE(program.quits, 0);
        QTRY_COMPARE(program.quits, 1);
        QCOMPARE(program.savedFiles().size(), 1);
    }

    // A stop from outside cannot be refused: the program ends even when a save fails, without
    // a modal alert in the way.
    void stopFromOutsideEndsEvenWhenASaveFails()
    {
        Program program(false);
        program.store().addCapture(solidImage({40, 30}, Qt::red));
        program.shell->stopFromOutside();
        QCOMPARE(program.quits, 1);
        QVERIFY(program.alerts.alerts.isEmpty());
        QCOMPARE(program.store().items().first()->autosaveState().kind(), AutosaveState::Kind::failed);
    }

    // No caller of a command waits on a modal alert: its answer, the alert's reason when the
    // alert means the command failed, goes out before the alert is shown. Commands that do
    // nothing say why.
    void answersComeBeforeAlerts_data()
    {
        QTest::addColumn<InstanceCommand>("command");
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("answer"); // how the refusal starts; "ALERT": the alert's message
        QTest::addColumn<int>("quits");
        QTest::newRow("window, none to pick") << InstanceCommand::captureWindow << "no windows"
                                              << "No window was selected." << 0;
        QTest::newRow("area, screen access refused") << InstanceCommand::captureArea << "no access"
                                                     << "ALERT" << 0;
        QTest::newRow("area, screen access refused again")
            << InstanceCommand::captureArea << "no access, asked before"
            << Error(CaptureError::accessDenied).message() << 0;
        QTest::newRow("quit, a save fails")
            << InstanceCommand::quit << "unwritable"
            << "A capture could not be saved, so Lumisnap keeps running: " << 0;
        // A stop while the quit's alert is up ends the program; the caller had its answer.
        QTest::newRow("quit, a save fails, then a stop") << InstanceCommand::quit << "unwritable, stopped"
                                                         << "A capture could not be saved" << 1;
    }

    void answersComeBeforeAlerts()
    {
        QFETCH(InstanceCommand, command);
        QFETCH(QString, situation);
        QFETCH(QString, answer);
        QFETCH(int, quits);
        Program program(!situation.startsWith(QLatin1String("unwritable")));
        if (command == InstanceCommand::quit)
            program.store().addCapture(solidImage({40, 30}, Qt::red));
        if (situation.startsWith(QLatin1String("no access"))) {
            program.platform.screenAccess = false;
            program.platform.screenAccessAfterRequest = false;
        }
        if (situation == QLatin1String("no access, asked before")) {
            program.command(InstanceCommand::captureArea);
            program.alerts.alerts.clear();
        }

        std::optional<std::optional<QString>> answered;
        QList<std::optional<std::optional<QString>>> answeredWhenShown;
        program.alerts.whileShown = [&] {
            answeredWhenShown << answered;
            if (situation.endsWith(QLatin1String("stopped")))
                program.shell->stopFromOutside();
        };
        program.shell->runCommand(command, [&](std::optional<QString> refusal) {
            QVERIFY(!answered.has_value()); // one answer only
            answered = refusal;
        });

        QVERIFY(answered.has_value() && answered->has_value());
        const bool alerted = situation != QLatin1String("no access, asked before");
        QCOMPARE(program.alerts.alerts.size(), alerted ? 1 : 0);
        if (answer == QLatin1String("ALERT"))
            answer = program.alerts.alerts.first().message;
        QVERIFY2(answered->value().startsWith(answer), qPrintable(answered->value()));
        if (alerted)
            QCOMPARE(answeredWhenShown.first(), answered);
        QCOMPARE(program.quits, quits);
        QVERIFY(!program.store().isCapturing());
    }

    // The tray icon is drawn in code (no SVG renderer at start); it must look like data/icons'
    // lumisnap.svg, which the desktop entry and the hicolor theme use.
    void applicationIconLooksLikeItsSvg()
    {
        const QImage drawn = applicationIcon().pixmap(128).toImage().convertToFormat(QImage::Format_ARGB32);
        const QImage svg = QIcon(QStringLiteral(":/lumisnap/icons/lumisnap.svg"))
                               .pixmap(128)
                               .toImage()
                               .convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(drawn.size(), svg.size());
        qint64 difference = 0;
        int differingPixels = 0;
        for (int y = 0; y < svg.height(); ++y) {
            for (int x = 0; x < svg.width(); ++x) {
                const QRgb a = drawn.pixel(x, y), b = svg.pixel(x, y);
                const int d = qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) +
                              qAbs(qBlue(a) - qBlue(b)) + qAbs(qAlpha(a) - qAlpha(b));
                difference += d;
                differingPixels += d > 96;
            }
        }
        // Edges may differ by antialiasing; shapes may not.
        QVERIFY2(differingPixels < 128 * 128 / 100, qPrintable(QString::number(differingPixels)));
        QVERIFY(difference / (128 * 128) < 8);
    }

    void recentCapturesCommandNeedsACapture()
    {
        Program program;
        QCOMPARE(program.command(InstanceCommand::showTray),
                 std::optional<std::optional<QString>>(QStringLiteral("There are no recent captures.")));
        program.store().addCapture(solidImage({40, 30}, Qt::red));
        QCOMPARE(program.command(InstanceCommand::showTray), std::make_optional(std::optional<QString>()));
    }
};

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    ApplicationShellTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_application_shell.moc"
