#include "app/capture_store.h"
#include "core/capture_error.h"
#include "support/fake_platform.h"
#include "support/images.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace lumisnap;
using lumisnap::testing::solidImage;
using namespace std::chrono_literals;
using lumisnap::testing::FakePlatform;

namespace {

// Lists `self` in `list` while it exists, so that a test can reach the running controller and
// see when it is destroyed.
template <typename T> class Listing {
public:
    Listing(std::vector<T *> &list, T *self) : m_list(list), m_self(self) { list.push_back(self); }
    ~Listing() { std::erase(m_list, m_self); }
    Listing(const Listing &) = delete;
    Listing &operator=(const Listing &) = delete;

private:
    std::vector<T *> &m_list;
    T *m_self;
};

// Test controllers drive the store's callbacks the way the real windows do.
struct TestAreaSelection : AreaSelectionController {
    TestAreaSelection(std::vector<TestAreaSelection *> &list, AreaSelectionRequest request)
        : listing(list, this), request(std::move(request))
    {
    }
    void begin() override { ++begun; }
    // A completed selection: finish first, then deliver, then keep using this object.
    void select(const QRectF &rect, const QImage &image)
    {
        request.onFinish();
        if (request.onRegionSelection)
            request.onRegionSelection(rect, image);
        else
            request.onSelection(image);
        ++deliveries;
    }
    void escape() { request.onFinish(); }

    Listing<TestAreaSelection> listing;
    AreaSelectionRequest request;
    int begun = 0;
    int deliveries = 0;
};

struct TestWindowSelection : WindowSelectionController {
    TestWindowSelection(std::vector<TestWindowSelection *> &list, WindowSelectionRequest request)
        : listing(list, this), request(std::move(request))
    {
    }
    void begin() override {}
    void pick(quint32 number)
    {
        request.onFinish();
        request.onSelection(number);
    }

    Listing<TestWindowSelection> listing;
    WindowSelectionRequest request;
};

struct TestScrolling : ScrollingCaptureController {
    TestScrolling(std::vector<TestScrolling *> &list, ScrollingCaptureRequest request)
        : listing(list, this), request(std::move(request))
    {
    }
    void showWindow() override { ++shown; }
    void setStatusText(const QString &text) override { status = text; }
    void cancel() override { request.onEnd(std::nullopt); }

    Listing<TestScrolling> listing;
    ScrollingCaptureRequest request;
    int shown = 0;
    QString status;
};

struct TestEditor : AnnotationWindowController {
    TestEditor(std::vector<TestEditor *> &list, AnnotationWindowRequest request)
        : listing(list, this), request(std::move(request))
    {
    }
    void bringForward() override { ++broughtForward; }
    void close() override { request.onClose(); }

    Listing<TestEditor> listing;
    AnnotationWindowRequest request;
    int broughtForward = 0;
};

struct TestPin : PinnedShotController {
    TestPin(std::vector<TestPin *> &list, PinnedShotRequest request)
        : listing(list, this), request(std::move(request))
    {
    }
    void close() { request.onClose(this); }

    Listing<TestPin> listing;
    PinnedShotRequest request;
};

struct TestTray : CaptureTrayController {
    TestTray(std::vector<TestTray *> &list, std::function<void()> onMove)
        : listing(list, this), onMove(std::move(onMove))
    {
    }
    void refitWindow() override { ++refits; }
    void showWindow() override { ++shows; }
    void closeWindow() override { ++closes; }

    Listing<TestTray> listing;
    std::function<void()> onMove;
    int refits = 0;
    int shows = 0;
    int closes = 0;
};

// A store on a scripted desktop of two screens, with test controllers, saving into a temporary
// Downloads folder and recording the errors it presents.
struct Harness {
    explicit Harness(std::chrono::milliseconds autosaveDelay = 30s, bool withFactories = true)
    {
        platform.screenList = {
            FakePlatform::makeScreen({0, 0}, {800, 600}, 1.0, 1, 600),
            FakePlatform::makeScreen({800, 0}, {640, 480}, 1.0, 2, 600),
        };
        platform.rootImage = solidImage({1440, 600}, Qt::darkCyan);
        CaptureControllerFactories factories;
        if (withFactories) {
            factories.areaSelection = [this](AreaSelectionRequest request, ScreenCaptureService) {
                ++areaFactoryCalls;
                return std::make_unique<TestAreaSelection>(areas, std::move(request));
            };
            factories.windowSelection = [this](WindowSelectionRequest request) {
                return std::make_unique<TestWindowSelection>(windowSelections, std::move(request));
            };
            factories.scrollingCapture = [this](ScrollingCaptureRequest request)
                -> Expected<std::unique_ptr<ScrollingCaptureController>> {
                if (scrollingFailure)
                    return *scrollingFailure;
                return std::unique_ptr<ScrollingCaptureController>(
                    std::make_unique<TestScrolling>(scrollings, std::move(request)));
            };
            factories.tray = [this](CaptureStore &, std::function<void()> onMove) {
                ++trayFactoryCalls;
                return std::make_unique<TestTray>(trays, std::move(onMove));
            };
            factories.annotationWindow = [this](AnnotationWindowRequest request) {
                return std::make_unique<TestEditor>(editors, std::move(request));
            };
            factories.pinnedShot = [this](PinnedShotRequest request) {
                return std::make_unique<TestPin>(pins, std::move(request));
            };
        }
        store = std::make_unique<CaptureStore>(ImageExportService(QUrl::fromLocalFile(downloads.path())),
                                               alerts, autosaveDelay, platform, std::move(factories));
        store->setFullScreenDelay(fullScreenDelay);
        QObject::connect(store.get(), &CaptureStore::isCapturingChanged, store.get(),
                         [this] { capturing.append(store->isCapturing()); });
    }

    // The full-screen capture's wait for the menu to close, and a time well past it.
    static constexpr std::chrono::milliseconds fullScreenDelay{20};
    static void waitPastTheFullScreenDelay() { QTest::qWait(int(5 * fullScreenDelay.count())); }

    QStringList savedFiles() const { return QDir(downloads.path()).entryList(QDir::Files); }
    // The errors presented: alerts with a single OK button.
    QStringList errors() const
    {
        QStringList result;
        for (const AlertRequest &alert : alerts.alerts) {
            // The access alert is no error, even where it has only an OK button.
            if (alert.buttons == QStringList{QStringLiteral("OK")} &&
                alert.message != QLatin1String("Screen Recording access is required"))
                result << alert.message;
        }
        return result;
    }

    QTemporaryDir downloads;
    FakePlatform platform;
    lumisnap::testing::RecordingAlertPresenter alerts;
    QList<bool> capturing; // isCapturing after each assignment
    std::optional<Error> scrollingFailure;
    std::vector<TestAreaSelection *> areas;
    std::vector<TestWindowSelection *> windowSelections;
    std::vector<TestScrolling *> scrollings;
    std::vector<TestTray *> trays;
    std::vector<TestEditor *> editors;
    std::vector<TestPin *> pins;
    int areaFactoryCalls = 0;
    int trayFactoryCalls = 0;
    std::unique_ptr<CaptureStore> store;
};

enum class Command { full, area, window, scrolling };

void run(CaptureStore &store, Command command)
{
    switch (command) {
    case Command::full:
        return store.captureFullScreen();
    case Command::area:
        return store.captureArea();
    case Command::window:
        return store.captureWindow();
    case Command::scrolling:
        return store.captureScrollingArea();
    }
}

void addCommandRows()
{
    QTest::addColumn<Command>("command");
    QTest::newRow("full screen") << Command::full;
    QTest::newRow("area") << Command::area;
    QTest::newRow("window") << Command::window;
    QTest::newRow("scrolling") << Command::scrolling;
}

} // namespace

Q_DECLARE_METATYPE(Command)
Q_DECLARE_METATYPE(AutosaveState::Kind)

class CaptureStoreTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // --- Screen access ---------------------------------------------------------------------------

    // Without access, the first command of a run asks the system once and shows the alert once;
    // later commands only re-check, silently. No command starts and no error is presented.
    void missingAccessAsksOnceAndAlertsOnce_data() { addCommandRows(); }
    void missingAccessAsksOnceAndAlertsOnce()
    {
        QFETCH(Command, command);
        Harness h;
        h.platform.screenAccess = false;
        h.platform.screenAccessAfterRequest = false;
        for (int i = 0; i < 3; ++i)
            run(*h.store, command);

        QCOMPARE(h.platform.requestCalls, 1);
        QCOMPARE(h.alerts.alerts.size(), 1);
        const AlertRequest &alert = h.alerts.alerts.first();
        QCOMPARE(alert.message, QStringLiteral("Screen Recording access is required"));
        // An X server refuses only untrusted clients, and no settings page changes that.
        QVERIFY(alert.informativeText.contains(QLatin1String("\"ssh -Y\"")));
        QCOMPARE(alert.buttons, QStringList{QStringLiteral("OK")});
        QCOMPARE(h.platform.openSettingsCalls, 0);
        QVERIFY(h.store->didRequestScreenCaptureAccessThisLaunch());
        QVERIFY(!h.store->hasScreenCaptureAccess());
        QVERIFY(h.capturing.isEmpty());
        QCOMPARE(h.areaFactoryCalls, 0);
        QVERIFY(h.windowSelections.empty());
        Harness::waitPastTheFullScreenDelay();
        QVERIFY(h.platform.grabbedRects.isEmpty());
        QVERIFY(h.errors().isEmpty());
    }

    // Access granted by the system's prompt lets the command go on, without the alert.
    void accessGrantedByThePromptStartsTheCommand()
    {
        Harness h;
        h.platform.screenAccess = false;
        h.platform.screenAccessAfterRequest = true;
        h.store->captureArea();
        QCOMPARE(h.platform.requestCalls, 1);
        QVERIFY(h.alerts.alerts.isEmpty());
        QVERIFY(h.store->hasScreenCaptureAccess());
        QCOMPARE(h.areas.size(), size_t(1));
        QCOMPARE(h.areas.front()->begun, 1);
    }

    // --- Commands while capturing ----------------------------------------------------------------

    // While an area selection runs, any command does nothing at all: no permission check, no
    // overlay, no change of state.
    void commandWhileCapturingDoesNothing_data() { addCommandRows(); }
    void commandWhileCapturingDoesNothing()
    {
        QFETCH(Command, command);
        Harness h;
        h.store->captureArea();
        QVERIFY(h.store->isCapturing());
        const int preflights = h.platform.preflightCalls;
        const QList<bool> capturing = h.capturing;

        run(*h.store, command);
        Harness::waitPastTheFullScreenDelay();
        QCOMPARE(h.platform.preflightCalls, preflights);
        QCOMPARE(h.areaFactoryCalls, 1);
        QVERIFY(h.windowSelections.empty());
        QVERIFY(h.platform.grabbedRects.isEmpty());
        QCOMPARE(h.capturing, capturing);
        QVERIFY(h.store->items().isEmpty());
    }

    // --- isCapturing through every command and every ending ---------------------------------------

    void commandLifecycle_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QList<bool>>("capturing");
        QTest::addColumn<int>("items");
        QTest::addColumn<QStringList>("errors");

        const QList<bool> once{true, false};
        const QList<bool> twice{true, false, true, false};
        const QStringList none;
        QTest::newRow("full screen captured") << "full" << once << 1 << none;
        QTest::newRow("full screen grab refused")
            << "full-grab-fails" << once << 0 << QStringList{QStringLiteral("BadAccess")};
        QTest::newRow("full screen without any screen")
            << "full-no-screen" << once << 0
            << QStringList{QStringLiteral("Lumisnap could not find the active display.")};
        QTest::newRow("area selected") << "area-select" << once << 1 << none;
        QTest::newRow("area escaped") << "area-escape" << once << 0 << none;
        QTest::newRow("window picked") << "window-pick" << twice << 1 << none;
        QTest::newRow("window closed after it was picked")
            << "window-gone" << twice << 0
            << QStringList{QStringLiteral("The selected window is no longer available.")};
        QTest::newRow("window selection escaped") << "window-escape" << once << 0 << none;
        QTest::newRow("scrolling finished") << "scrolling-finish" << twice << 1 << none;
        QTest::newRow("scrolling cancelled") << "scrolling-cancel" << twice << 0 << none;
        QTest::newRow("scrolling window cannot open") << "scrolling-fails" << QList<bool>{true, false, false}
                                                      << 0 << QStringList{QStringLiteral("no controls")};
        QTest::newRow("scrolling selection escaped") << "scrolling-escape" << once << 0 << none;
    }

    void commandLifecycle()
    {
        QFETCH(QString, scenario);
        QFETCH(QList<bool>, capturing);
        QFETCH(int, items);
        QFETCH(QStringList, errors);

        Harness h;
        const QImage image = solidImage({40, 30}, Qt::red);
        const quint32 window = 0x1200003;
        h.platform.windowImages.insert(window, image);

        if (scenario.startsWith(QLatin1String("full"))) {
            if (scenario == QLatin1String("full-grab-fails"))
                h.platform.grabFailure = Error::system(QStringLiteral("BadAccess"));
            if (scenario == QLatin1String("full-no-screen")) {
                h.platform.screenList.clear();
                h.platform.mainScreenIndex = -1;
            }
            h.store->captureFullScreen();
            QVERIFY(h.store->isCapturing());
            QTRY_VERIFY(!h.store->isCapturing());
        } else if (scenario.startsWith(QLatin1String("area"))) {
            h.store->captureArea();
            QVERIFY(h.areas.front()->request.instruction == std::nullopt);
            if (scenario == QLatin1String("area-select"))
                h.areas.front()->select({10, 10, 40, 30}, image);
            else
                h.areas.front()->escape();
        } else if (scenario.startsWith(QLatin1String("window"))) {
            h.store->captureWindow();
            if (scenario == QLatin1String("window-escape"))
                h.windowSelections.front()->request.onFinish();
            else
                h.windowSelections.front()->pick(scenario == QLatin1String("window-pick") ? window
                                                                                          : window + 1);
            QTRY_VERIFY(!h.store->isCapturing());
        } else {
            if (scenario == QLatin1String("scrolling-fails"))
                h.scrollingFailure = Error::system(QStringLiteral("no controls"));
            h.store->captureScrollingArea();
            TestAreaSelection *area = h.areas.front();
            QCOMPARE(
                area->request.instruction.value_or(QString()),
                QStringLiteral("Select only the scrolling content. Leave fixed headers and sidebars outside. "
                               "Escape cancels."));
            if (scenario == QLatin1String("scrolling-escape")) {
                area->escape();
            } else {
                area->select({10, 10, 40, 30}, image);
                if (scenario != QLatin1String("scrolling-fails")) {
                    QCOMPARE(h.scrollings.size(), size_t(1));
                    TestScrolling *scrolling = h.scrollings.front();
                    QCOMPARE(scrolling->shown, 1);
                    QCOMPARE(scrolling->request.rect, QRectF(10, 10, 40, 30));
                    QCOMPARE(scrolling->request.firstImage, image);
                    QCOMPARE(h.store->scrollingController(),
                             static_cast<ScrollingCaptureController *>(scrolling));
                    scrolling->request.onEnd(
                        scenario == QLatin1String("scrolling-finish") ? std::optional(image) : std::nullopt);
                }
            }
        }

        QCOMPARE(h.capturing, capturing);
        QCOMPARE(h.store->items().size(), items);
        QCOMPARE(h.errors(), errors);
        // Every controller is released once it has finished, and destroyed on the next turn.
        QVERIFY(!h.store->areaSelectionController());
        QVERIFY(!h.store->windowSelectionController());
        QVERIFY(!h.store->scrollingController());
        QTRY_VERIFY(h.areas.empty() && h.windowSelections.empty() && h.scrollings.empty());
    }

    // Without the windows a command needs, it ends at once.
    void commandsWithoutControllersEndAtOnce()
    {
        Harness h(30s, false);
        for (Command command : {Command::area, Command::window, Command::scrolling})
            run(*h.store, command);
        QVERIFY(h.capturing.isEmpty());
        QVERIFY(h.errors().isEmpty());
        h.store->addCapture(solidImage({4, 4}, Qt::red)); // no tray to show: nothing happens
        QCOMPARE(h.store->items().size(), 1);
    }

    // --- Which screen a full-screen capture takes --------------------------------------------------

    void fullScreenTakesTheScreenUnderThePointer_data()
    {
        QTest::addColumn<QPointF>("pointer");
        QTest::addColumn<int>("mainScreen");
        QTest::addColumn<QRect>("grabbed");
        QTest::newRow("pointer on the main screen") << QPointF(100, 100) << 0 << QRect(0, 0, 800, 600);
        QTest::newRow("pointer on the secondary screen")
            << QPointF(900, 100) << 0 << QRect(800, 120, 640, 480);
        QTest::newRow("pointer on the border belongs to the right screen")
            << QPointF(800, 100) << 0 << QRect(800, 120, 640, 480);
        QTest::newRow("pointer off every screen: the main screen")
            << QPointF(-50, 900) << 1 << QRect(800, 120, 640, 480);
    }

    void fullScreenTakesTheScreenUnderThePointer()
    {
        QFETCH(QPointF, pointer);
        QFETCH(int, mainScreen);
        QFETCH(QRect, grabbed);
        Harness h;
        h.platform.pointer = pointer;
        h.platform.mainScreenIndex = mainScreen;
        h.store->captureFullScreen();
        QTRY_VERIFY(!h.store->isCapturing());
        QCOMPARE(h.platform.grabbedRects, QList<QRect>{grabbed});
        QCOMPARE(h.store->items().size(), 1);
        QCOMPARE(h.store->items().first()->image().size(), grabbed.size());
    }

    // --- Captures and the tray ---------------------------------------------------------------------

    // Newest first, no limit; the first capture creates and shows the tray, later ones re-fit it.
    void capturesGoToTheFrontOfTheList()
    {
        Harness h;
        QSignalSpy spy(h.store.get(), &CaptureStore::itemsChanged);
        for (int i = 0; i < 20; ++i)
            h.store->addCapture(solidImage({i + 1, 1}, Qt::blue));
        QCOMPARE(spy.count(), 20);
        QCOMPARE(h.store->items().size(), 20);
        for (int i = 0; i < 20; ++i)
            QCOMPARE(h.store->items().at(i)->image().width(), 20 - i);
        QCOMPARE(h.trayFactoryCalls, 1);
        QCOMPARE(h.trays.size(), size_t(1));
        QCOMPARE(h.trays.front()->refits, 20);
        QCOMPARE(h.trays.front()->shows, 20);
    }

    // --- Item actions and the countdown ------------------------------------------------------------

    // Every way a capture's autosave state moves, as a script of user actions. "wait" lets more
    // than a full countdown pass.
    void autosaveTransitions_data()
    {
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<AutosaveState::Kind>("state");
        QTest::addColumn<int>("files");
        using K = AutosaveState::Kind;
        const auto steps = [](const char *text) {
            return QString::fromLatin1(text).split(QLatin1Char(' '));
        };
        QTest::newRow("left alone") << steps("wait") << K::saved << 1;
        QTest::newRow("editing pauses the countdown") << steps("edit wait") << K::pausedForEditing << 0;
        QTest::newRow("closing the editor starts a new countdown")
            << steps("edit close wait") << K::saved << 1;
        QTest::newRow("apply saves at once") << steps("edit apply") << K::saved << 1;
        QTest::newRow("editing a saved capture keeps it saved")
            << steps("wait edit close wait") << K::saved << 1;
        QTest::newRow("a tray move while editing: closing schedules nothing")
            << steps("edit move close wait") << K::pausedByMove << 0;
        QTest::newRow("a tray move stops the countdown") << steps("move wait") << K::pausedByMove << 0;
        QTest::newRow("save after a move") << steps("move save") << K::saved << 1;
        QTest::newRow("saving twice writes one file") << steps("save save") << K::saved << 1;
        QTest::newRow("dismiss") << steps("dismiss wait") << K::dismissed << 0;
        QTest::newRow("dismiss while editing closes the editor")
            << steps("edit dismiss wait") << K::dismissed << 0;
    }

    void autosaveTransitions()
    {
        QFETCH(QStringList, actions);
        QFETCH(AutosaveState::Kind, state);
        QFETCH(int, files);
        Harness h(60ms);
        h.store->addCapture(solidImage({8, 6}, Qt::green));
        const std::shared_ptr<CaptureItem> item = h.store->items().first();
        for (const QString &action : actions) {
            if (action == QLatin1String("wait"))
                QTest::qWait(200);
            else if (action == QLatin1String("edit"))
                h.store->editItem(item);
            else if (action == QLatin1String("close"))
                h.editors.front()->close();
            else if (action == QLatin1String("apply"))
                h.editors.front()->request.onApply(*item);
            else if (action == QLatin1String("move"))
                h.trays.front()->onMove();
            else if (action == QLatin1String("save"))
                QVERIFY(h.store->saveItem(*item));
            else if (action == QLatin1String("dismiss"))
                h.store->dismissItem(*item);
        }
        QCOMPARE(item->autosaveState().kind(), state);
        QCOMPARE(h.savedFiles().size(), files);
        QVERIFY(h.errors().isEmpty());
        if (state == AutosaveState::Kind::dismissed) {
            QVERIFY(h.store->items().isEmpty());
            QVERIFY(!h.store->editorController(item->id));
            QTRY_VERIFY(h.editors.empty());
        }
    }

    // One editor per capture: editing again brings the open one forward.
    void oneEditorPerCapture()
    {
        Harness h;
        h.store->addCapture(solidImage({8, 6}, Qt::green));
        const std::shared_ptr<CaptureItem> item = h.store->items().first();
        h.store->editItem(item);
        h.store->editItem(item);
        QCOMPARE(h.editors.size(), size_t(1));
        QCOMPARE(h.editors.front()->broughtForward, 2);
        h.editors.front()->close();
        QVERIFY(!h.store->editorController(item->id));
        QTRY_VERIFY(h.editors.empty());
    }

    // Dismissing shrinks the tray; dismissing the last capture closes it. Files stay.
    void dismissingTheLastCaptureClosesTheTray()
    {
        Harness h;
        h.store->addCapture(solidImage({8, 6}, Qt::green));
        h.store->addCapture(solidImage({8, 6}, Qt::red));
        QVERIFY(h.store->saveItem(*h.store->items().at(1)));
        const int refits = h.trays.front()->refits;
        h.store->dismissItem(*h.store->items().first());
        QCOMPARE(h.trays.front()->refits, refits + 1);
        QCOMPARE(h.trays.front()->closes, 0);
        h.store->dismissItem(*h.store->items().first());
        QVERIFY(!h.store->trayController());
        QTRY_VERIFY(h.trays.empty());
        QCOMPARE(h.savedFiles().size(), 1);
    }

    void pinnedPanelSize_data()
    {
        QTest::addColumn<QSizeF>("image");
        QTest::addColumn<QSizeF>("panel");
        QTest::newRow("small image keeps its size") << QSizeF(300, 200) << QSizeF(300, 200);
        QTest::newRow("wide image scaled to 520") << QSizeF(1040, 400) << QSizeF(520, 200);
        QTest::newRow("tall image scaled to 520") << QSizeF(400, 2080) << QSizeF(100, 520);
        QTest::newRow("tiny image raised to the minimum") << QSizeF(20, 10) << QSizeF(80, 60);
        QTest::newRow("thin strip: scaled, then raised") << QSizeF(5200, 100) << QSizeF(520, 60);
    }

    void pinnedPanelSize()
    {
        QFETCH(QSizeF, image);
        QFETCH(QSizeF, panel);
        QCOMPARE(CaptureStore::pinnedPanelSize(image), panel);
    }

    // Each pin is a panel of its own, centred on the main screen's visible frame; closing one
    // forgets only that one.
    void pinsAreIndependentPanels()
    {
        Harness h;
        h.platform.screenList[0].visibleFrame = QRectF(0, 40, 800, 560);
        h.store->addCapture(solidImage({200, 100}, Qt::green));
        CaptureItem &item = *h.store->items().first();
        h.store->pinItem(item);
        h.store->pinItem(item);
        QCOMPARE(h.pins.size(), size_t(2));
        QCOMPARE(h.pins.front()->request.frame, QRectF(300, 270, 200, 100));
        QCOMPARE(h.pins.front()->request.image.size(), QSize(200, 100));
        TestPin *first = h.pins.front();
        first->close();
        QCOMPARE(h.store->pinnedControllers().size(), size_t(1));
        QTRY_COMPARE(h.pins.size(), size_t(1));
        QVERIFY(h.pins.front() != first);
    }

    // Copy offers the rendered image on the clipboard, as PNG too, and leaves the state alone.
    void copyPutsTheImageOnTheClipboard()
    {
        Harness h;
        h.store->addCapture(solidImage({8, 6}, Qt::green));
        CaptureItem &item = *h.store->items().first();
        Annotation mark;
        mark.tool = AnnotationTool::rectangle;
        mark.start = QPointF(0, 0);
        mark.end = QPointF(1, 1);
        mark.width = StrokeWidth::thick;
        item.setAnnotations({mark});
        h.store->copyItem(item);
        const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
        QVERIFY(mime && mime->hasImage());
        QVERIFY(mime->hasFormat(QStringLiteral("image/png")));
        const QImage copied = qvariant_cast<QImage>(mime->imageData());
        QCOMPARE(copied.size(), item.image().size());
        QVERIFY(copied.pixelColor(0, 0) != QColor(Qt::green)); // the annotated image
        QCOMPARE(item.autosaveState(), AutosaveState::scheduled());
    }

    // --- The quit guard -----------------------------------------------------------------------------

    // Refused during a scrolling capture, with the reason in its window; nothing is written.
    void quitIsRefusedDuringAScrollingCapture()
    {
        Harness h;
        h.store->addCapture(solidImage({8, 6}, Qt::green));
        h.store->captureScrollingArea();
        h.areas.front()->select({10, 10, 40, 30}, solidImage({40, 30}, Qt::red));
        TestScrolling *scrolling = h.scrollings.front();
        const int shown = scrolling->shown;
        QVERIFY(!h.store->prepareForTermination());
        QCOMPARE(scrolling->status,
                 QStringLiteral("Finish or cancel this scrolling capture before quitting Lumisnap."));
        QCOMPARE(scrolling->shown, shown + 1);
        QVERIFY(h.savedFiles().isEmpty());
    }

    // Unsaved and changed captures are written; saved, unchanged ones are not touched.
    void quitSavesWhatIsUnsaved()
    {
        Harness h;
        h.store->addCapture(solidImage({8, 6}, Qt::green));
        h.store->addCapture(solidImage({8, 6}, Qt::red));
        h.store->addCapture(solidImage({8, 6}, Qt::blue));
        CaptureItem &saved = *h.store->items().at(0);
        QVERIFY(h.store->saveItem(saved));
        const QDateTime savedAt = QFileInfo(saved.fileURL->toLocalFile()).lastModified();
        QVERIFY(h.store->prepareForTermination());
        QCOMPARE(h.savedFiles().size(), 3);
        QCOMPARE(QFileInfo(saved.fileURL->toLocalFile()).lastModified(), savedAt);
        for (const auto &item : h.store->items())
            QCOMPARE(item->autosaveState().kind(), AutosaveState::Kind::saved);
    }

    // A failing save refuses the quit after trying every capture; a later quit tries again.
    void failingSaveRefusesTheQuit()
    {
        Harness h;
        QFile blocker(h.downloads.filePath(QStringLiteral("blocked")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        h.store = std::make_unique<CaptureStore>(
            ImageExportService(QUrl::fromLocalFile(blocker.fileName() + QStringLiteral("/Downloads"))),
            h.alerts, 30s, h.platform);
        h.store->addCapture(solidImage({8, 6}, Qt::green));
        h.store->addCapture(solidImage({8, 6}, Qt::red));
        QVERIFY(!h.store->prepareForTermination());
        QCOMPARE(h.errors().size(), 2);
        QVERIFY(!h.store->prepareForTermination());
        QCOMPARE(h.errors().size(), 4);
        for (const auto &item : h.store->items())
            QCOMPARE(item->autosaveState(), AutosaveState::failed());
    }

    // A stop from outside cannot be refused: the scrolling capture ends, every capture is written
    // without an alert, and what could not be written is reported with its state.
    void forcedQuitSavesEverythingWithoutAlerts()
    {
        Harness h;
        h.store->addCapture(solidImage({8, 6}, Qt::green));
        h.store->captureScrollingArea();
        h.areas.front()->select({10, 10, 40, 30}, solidImage({40, 30}, Qt::red));
        QVERIFY(h.store->saveEverythingForForcedQuit().isEmpty());
        QVERIFY(!h.store->scrollingController());
        QCOMPARE(h.savedFiles().size(), 1);
        QVERIFY(h.alerts.alerts.isEmpty());

        QTemporaryDir other;
        QFile blocker(other.filePath(QStringLiteral("blocked")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        CaptureStore failing(
            ImageExportService(QUrl::fromLocalFile(blocker.fileName() + QStringLiteral("/x"))), h.alerts, 30s,
            h.platform);
        failing.addCapture(solidImage({8, 6}, Qt::green));
        const QStringList failures = failing.saveEverythingForForcedQuit();
        QCOMPARE(failures.size(), 1);
        QVERIFY2(failures.first().contains(QLatin1String("autosave scheduled")),
                 qPrintable(failures.first()));
        QVERIFY(h.alerts.alerts.isEmpty());
    }

    // Restart quits only after the quit guard allowed it and the new instance started.
    void restartRelaunchesThenQuits()
    {
        Harness h;
        int quits = 0;
        h.store->setQuitHandler([&quits] { ++quits; });
        h.store->addCapture(solidImage({8, 6}, Qt::green));
        h.store->restartApplication();
        QCOMPARE(h.savedFiles().size(), 1);
        QTRY_COMPARE(quits, 1);
        QCOMPARE(h.platform.relaunches.size(), 1);
    }

    // --- Cancellation -------------------------------------------------------------------------------

    // Waits that have ended leave no callback registered on the token, however they ended.
    void finishedWaitsLeaveNothingRegistered()
    {
        TaskHandle handle;
        int finished = 0;
        const auto wait = [](CancellationToken token, int &count) -> QCoro::Task<> {
            co_await sleepFor(1ms, token);
            ++count;
        };
        for (int i = 0; i < 50; ++i)
            wait(handle.token(), finished);
        QCOMPARE(handle.pendingCallbacks(), size_t(50));
        QTRY_COMPARE(finished, 50);
        QCOMPARE(handle.pendingCallbacks(), size_t(0));

        TaskHandle cancelled;
        bool completed = true;
        [](CancellationToken token, bool &result) -> QCoro::Task<> {
            result = co_await sleepFor(10s, token);
        }(cancelled.token(), completed);
        cancelled.cancel();
        QTRY_VERIFY(!completed);
        QCOMPARE(cancelled.pendingCallbacks(), size_t(0));
    }

    // --- Lifetime ----------------------------------------------------------------------------------

    // Callbacks and tasks that outlive the store do nothing.
    void nothingTouchesAGoneStore()
    {
        const std::chrono::milliseconds autosaveDelay = 50ms;
        Harness h(autosaveDelay);
        h.store->captureArea();
        const AreaSelectionRequest request = h.areas.front()->request;
        h.store->addCapture(solidImage({8, 6}, Qt::green));
        h.store.reset();
        request.onFinish();
        request.onSelection(solidImage({8, 6}, Qt::red));

        Harness h2;
        h2.store->captureFullScreen();
        h2.store.reset();
        // Well past both the autosave's and the full-screen capture's waits.
        QTest::qWait(int(5 * std::max(autosaveDelay, Harness::fullScreenDelay).count()));
        QVERIFY(h.savedFiles().isEmpty());
        QVERIFY(h.errors().isEmpty() && h2.errors().isEmpty());
        QVERIFY(h2.platform.grabbedRects.isEmpty());
    }
};

QTEST_MAIN(CaptureStoreTest)
#include "tst_capture_store.moc"
