// Every text the program's windows show comes through a translation. Under a pseudo-language
// that wraps each translated text in ⟦…⟧, the menu, the tray and its cards, a pinned shot, the
// editor, the settings window, the scrolling capture panel and the alerts are opened for real,
// and every text a user can see or hear (window titles, labels, buttons, menu entries, tab names,
// tooltips, placeholders, accessible names, alert texts) must be wrapped. A text that bypasses
// tr() shows up unwrapped.

#include "app/capture_store.h"
#include "shell/application_shell.h"
#include "shell/settings_window.h"
#include "support/fake_platform.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

using namespace lumisnap;
using namespace lumisnap::testing;

namespace {

enum class Scene {
    trayMenu,
    tray,
    cardMenu,
    pinnedShot,
    editor,
    settingsGeneral,
    settingsPermissions,
    scrollingCapture,
    alerts,
};

} // namespace

Q_DECLARE_METATYPE(Scene)

namespace {

// Texts that are not words of the program: its name, and paths.
bool isData(const QString &text)
{
    return text == QLatin1String("Lumisnap") || text.startsWith(QLatin1Char('~')) ||
           text.startsWith(QLatin1Char('/'));
}

// What remains of `text` outside its translated (⟦…⟧) parts.
QString unwrapped(QString text)
{
    static const QRegularExpression innermost(QStringLiteral("⟦[^⟦⟧]*⟧"));
    for (QString before; before != text;) {
        before = text;
        text.remove(innermost);
    }
    return text;
}

bool hasWords(const QString &text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetter(); });
}

struct Texts {
    QStringList all;
    void add(const QString &where, const QString &text)
    {
        if (!text.isEmpty())
            all << where + QLatin1String(": ") + text;
    }
    QStringList untranslated() const
    {
        QStringList found;
        for (const QString &entry : all) {
            const QString text = entry.section(QLatin1String(": "), 1);
            if (!isData(text) && hasWords(unwrapped(text)))
                found << entry;
        }
        return found;
    }
};

void collect(QWidget *widget, Texts &texts)
{
    if (!widget->isVisible())
        return;
    const QString where = QString::fromLatin1(widget->metaObject()->className());
    if (widget->isWindow())
        texts.add(where + QLatin1String(" title"), widget->windowTitle());
    texts.add(where + QLatin1String(" tooltip"), widget->toolTip());
    texts.add(where + QLatin1String(" accessible name"), widget->accessibleName());
    texts.add(where + QLatin1String(" accessible description"), widget->accessibleDescription());
    if (auto *label = qobject_cast<QLabel *>(widget))
        texts.add(where, label->text());
    if (auto *button = qobject_cast<QAbstractButton *>(widget))
        texts.add(where, button->text());
    if (auto *field = qobject_cast<QLineEdit *>(widget))
        texts.add(where + QLatin1String(" placeholder"), field->placeholderText());
    if (auto *tabs = qobject_cast<QTabWidget *>(widget))
        for (int i = 0; i < tabs->count(); ++i)
            texts.add(where + QLatin1String(" tab"), tabs->tabText(i));
    for (QAction *action : widget->actions())
        if (!action->isSeparator())
            texts.add(where + QLatin1String(" action"), action->text());
    for (QWidget *child : widget->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        collect(child, texts);
}

// Every shown window of the program, and every alert it asked for.
Texts shownTexts(const RecordingAlertPresenter &alerts)
{
    Texts texts;
    for (QWidget *window : QApplication::topLevelWidgets())
        collect(window, texts);
    for (const AlertRequest &alert : alerts.alerts) {
        texts.add(QStringLiteral("alert"), alert.message);
        texts.add(QStringLiteral("alert text"), alert.informativeText);
        for (const QString &button : alert.buttons)
            texts.add(QStringLiteral("alert button"), button);
    }
    return texts;
}

QImage picture()
{
    QImage image(QSize(640, 400), QImage::Format_RGB32);
    image.fill(QColor(40, 120, 200));
    return image;
}

// Waits for a shown window that is, or holds, a widget of `className`.
bool waitForWindow(const char *className)
{
    return QTest::qWaitFor([className] {
        const QWidgetList windows = QApplication::topLevelWidgets();
        return std::any_of(windows.begin(), windows.end(), [className](QWidget *window) {
            const QList<QWidget *> children = window->findChildren<QWidget *>();
            return window->isVisible() &&
                   (window->inherits(className) ||
                    std::any_of(children.begin(), children.end(),
                                [className](QWidget *child) { return child->inherits(className); }));
        });
    });
}

} // namespace

class PseudoLocaleTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_translator.load(QStringLiteral(LUMISNAP_PSEUDO_TRANSLATION)));
        QVERIFY(QCoreApplication::installTranslator(&m_translator));
    }

    void everyShownTextIsTranslated_data()
    {
        QTest::addColumn<Scene>("scene");
        QTest::addColumn<QString>("window");
        QTest::newRow("tray menu") << Scene::trayMenu << QStringLiteral("QMenu");
        QTest::newRow("tray of captures") << Scene::tray << QStringLiteral("lumisnap::CaptureTrayView");
        QTest::newRow("capture card menu") << Scene::cardMenu << QStringLiteral("QMenu");
        QTest::newRow("pinned shot") << Scene::pinnedShot << QStringLiteral("lumisnap::PinnedShotPanel");
        QTest::newRow("editor") << Scene::editor << QStringLiteral("lumisnap::AnnotationCanvasView");
        QTest::newRow("settings, General")
            << Scene::settingsGeneral << QStringLiteral("lumisnap::SettingsWindow");
        QTest::newRow("settings, Permissions without access")
            << Scene::settingsPermissions << QStringLiteral("lumisnap::SettingsWindow");
        QTest::newRow("scrolling capture panel")
            << Scene::scrollingCapture << QStringLiteral("lumisnap::ScrollingCaptureControls");
        QTest::newRow("alerts") << Scene::alerts << QString();
    }

    void everyShownTextIsTranslated()
    {
        QFETCH(Scene, scene);
        QFETCH(QString, window);
        QTemporaryDir downloads;
        QTemporaryDir drags;
        FakePlatform platform;
        platform.screenList = {FakePlatform::makeScreen({0, 0}, {1280, 800}, 1.0, 1, 800)};
        RecordingAlertPresenter alerts;
        ApplicationShell::Options options;
        options.exportService = ImageExportService(QUrl::fromLocalFile(downloads.path()), drags.path());
        options.quit = [] {
        };
        ApplicationShell shell(platform, alerts, std::move(options));
        CaptureStore &store = shell.store();
        const auto firstItem = [&store] {
            return store.items().front();
        };

        switch (scene) {
        case Scene::trayMenu:
            store.addCapture(picture());
            shell.menu().popup(QPoint(100, 100));
            break;
        case Scene::tray:
            store.addCapture(picture());
            store.addCapture(picture());
            break;
        case Scene::cardMenu: {
            store.addCapture(picture());
            QVERIFY(waitForWindow("lumisnap::CaptureTrayView"));
            QWidget *card = nullptr;
            for (QWidget *top : QApplication::topLevelWidgets())
                for (QWidget *widget : top->findChildren<QWidget *>())
                    if (widget->inherits("lumisnap::CaptureTrayItemView") && widget->isVisible())
                        card = widget;
            QVERIFY(card);
            QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(20, 20),
                                    card->mapToGlobal(QPoint(20, 20)));
            QCoreApplication::sendEvent(card, &event);
            break;
        }
        case Scene::pinnedShot:
            store.addCapture(picture());
            store.pinItem(*firstItem());
            break;
        case Scene::editor:
            store.addCapture(picture());
            store.editItem(firstItem());
            break;
        case Scene::settingsGeneral:
            shell.openSettings();
            break;
        case Scene::settingsPermissions:
            shell.openSettings();
            platform.screenAccess = false;
            shell.settingsWindow()->tabs().setCurrentIndex(1);
            shell.settingsWindow()->recheckScreenAccess();
            break;
        case Scene::scrollingCapture:
            store.startScrollingCapture(picture(), QRectF(300, 200, 640, 400));
            QVERIFY(store.scrollingController());
            break;
        case Scene::alerts:
            // No access to the screen: the store explains; no window to pick: it says so.
            platform.screenAccess = false;
            platform.screenAccessAfterRequest = false;
            store.captureFullScreen();
            QVERIFY(QTest::qWaitFor([&alerts] { return !alerts.alerts.isEmpty(); }));
            platform.screenAccess = true;
            store.setHasScreenCaptureAccess(true);
            shell.runCommand(InstanceCommand::showTray, [&alerts](std::optional<QString> refusal) {
                alerts.alerts.append({refusal.value_or(QString()), {}, {}});
            });
            break;
        }
        if (!window.isEmpty())
            QVERIFY2(waitForWindow(window.toLatin1().constData()),
                     qPrintable(window + QLatin1String(" not shown")));
        QCoreApplication::processEvents();

        const Texts texts = shownTexts(alerts);
        const QStringList translated = texts.all.filter(QStringLiteral("⟦"));
        QVERIFY2(translated.size() >= 2, qPrintable(texts.all.join(QLatin1Char('\n'))));
        const QStringList untranslated = texts.untranslated();
        QVERIFY2(untranslated.isEmpty(),
                 qPrintable(QLatin1String("not translated:\n") + untranslated.join(QLatin1Char('\n'))));
        for (QWidget *top : QApplication::topLevelWidgets())
            top->hide();
    }

private:
    QTranslator m_translator;
};

QTEST_MAIN(PseudoLocaleTest)
#include "tst_pseudo_locale.moc"
