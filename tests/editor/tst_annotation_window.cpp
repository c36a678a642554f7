#include "app/capture_store.h"
#include "editor/annotation_canvas_view.h"
#include "editor/annotation_window_controller.h"
#include "editor_test_support.h"
#include "support/fake_platform.h"

#include <QDir>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

using namespace lumisnap;
using namespace lumisnap::testing;
using namespace std::chrono_literals;

namespace {

// The real store with the real editor windows, a scripted desktop and a temporary Downloads.
struct Program {
    QTemporaryDir downloads;
    FakePlatform platform;
    RecordingAlertPresenter alerts;
    std::unique_ptr<CaptureStore> store;

    Program()
    {
        platform.screenList = {FakePlatform::makeScreen({0, 0}, {1280, 800}, 1.0, 1, 800)};
        CaptureControllerFactories factories;
        factories.annotationWindow = makeAnnotationWindowFactory(alerts, platform);
        store = std::make_unique<CaptureStore>(ImageExportService(QUrl::fromLocalFile(downloads.path())),
                                               alerts, 30s, platform, std::move(factories));
    }
    std::shared_ptr<CaptureItem> capture()
    {
        store->addCapture(editorCapture());
        return store->items().first();
    }
    AnnotationEditorWindow *windowOf(const CaptureItem &item) const
    {
        auto *controller = dynamic_cast<AnnotationWindowControllerImpl *>(store->editorController(item.id));
        return controller ? controller->window() : nullptr;
    }
    QStringList saved() const { return QDir(downloads.path()).entryList(QDir::Files); }
};

} // namespace

class AnnotationWindowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void opensOneTitledWindowPerCapture()
    {
        Program program;
        const auto item = program.capture();
        program.store->editItem(item);
        AnnotationEditorWindow *window = program.windowOf(*item);
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCOMPARE(window->windowTitle(), QStringLiteral("Annotate Capture"));
        QCOMPARE(window->size(), QSize(980, 720));
        QCOMPARE(window->minimumSize(), QSize(820, 560));
        QCOMPARE(program.platform.activatedWindows.last(), quint32(window->winId()));
        QCOMPARE(item->autosaveState(), AutosaveState::pausedForEditing());

        // Edit again: the same window, restored when minimised.
        window->showMinimized();
        QTRY_VERIFY(window->isMinimized());
        program.store->editItem(item);
        QCOMPARE(program.windowOf(*item), window);
        QTRY_VERIFY(!window->isMinimized());
        QVERIFY(window->isVisible());

        // Another capture gets a window of its own.
        const auto other = program.capture();
        program.store->editItem(other);
        QVERIFY(program.windowOf(*other));
        QVERIFY(program.windowOf(*other) != window);
    }

    // Closing without applying starts a fresh countdown; the window goes away afterwards.
    void closingResumesTheCountdown()
    {
        Program program;
        const auto item = program.capture();
        program.store->editItem(item);
        QPointer<AnnotationEditorWindow> window = program.windowOf(*item);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        window->close();
        QVERIFY(!program.store->editorController(item->id));
        QCOMPARE(item->autosaveState(), AutosaveState::scheduled());
        QTRY_VERIFY(!window);
    }

    // Ctrl+Return saves at once and keeps the window; closing then resumes nothing.
    void applySavesAndKeepsTheWindow()
    {
        Program program;
        const auto item = program.capture();
        program.store->editItem(item);
        AnnotationEditorWindow *window = program.windowOf(*item);
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        dragOnCapture(window->editor()->canvas(), {0.2, 0.2}, {0.7, 0.6});
        QCOMPARE(item->annotations().size(), 1);
        QTest::keyClick(window, Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(program.saved().size(), 1);
        QCOMPARE(item->autosaveState().kind(), AutosaveState::Kind::saved);
        QVERIFY(!item->hasUnsavedChanges());
        QVERIFY(window->isVisible());
        window->close();
        QCOMPARE(item->autosaveState().kind(), AutosaveState::Kind::saved);
        QCOMPARE(program.saved().size(), 1);
    }

    // Dismissing a capture closes its editor.
    void dismissingClosesTheEditor()
    {
        Program program;
        const auto item = program.capture();
        program.store->editItem(item);
        QPointer<AnnotationEditorWindow> window = program.windowOf(*item);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        program.store->dismissItem(*item);
        QVERIFY(!window || !window->isVisible());
        QCOMPARE(item->autosaveState(), AutosaveState::dismissed());
        QTRY_VERIFY(!window);
    }
};

QTEST_MAIN(AnnotationWindowTest)
#include "tst_annotation_window.moc"
