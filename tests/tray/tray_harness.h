#pragma once

#include "app/capture_store.h"
#include "support/fake_platform.h"
#include "support/images.h"
#include "tray/capture_tray_window_controller.h"
#include "tray/pinned_shot_panel.h"

#include <QDir>
#include <QTemporaryDir>

#include <chrono>

namespace lumisnap::testing {

// Stands in for the editor window: counts the requests.
struct CountingEditor : AnnotationWindowController {
    void bringForward() override {}
    void close() override {}
};

// A store on a scripted 1440 x 900 screen with a 25-point panel along its bottom, the real
// tray and pinned panels, a clock the test sets, and files in temporary folders.
struct TrayHarness {
    explicit TrayHarness(bool withFactories = true)
    {
        ScreenInfo screen = FakePlatform::makeScreen({0, 0}, {1440, 900}, 1.0, 1, 900);
        screen.visibleFrame = QRectF(0, 25, 1440, 875);
        platform.screenList = {screen};
        CaptureControllerFactories factories;
        if (withFactories) {
            factories.tray = makeCaptureTrayFactory([this] { return now; });
            factories.pinnedShot = makePinnedShotFactory(platform);
            factories.annotationWindow = [this](AnnotationWindowRequest) {
                ++editorsOpened;
                return std::make_unique<CountingEditor>();
            };
        }
        store = std::make_unique<CaptureStore>(
            ImageExportService(QUrl::fromLocalFile(downloads.path()), dragParent.path()), alerts,
            std::chrono::seconds(30), platform, std::move(factories));
    }

    CaptureTrayWindowController *tray() const
    {
        return dynamic_cast<CaptureTrayWindowController *>(store->trayController());
    }

    QTemporaryDir downloads;
    QTemporaryDir dragParent;
    FakePlatform platform;
    RecordingAlertPresenter alerts;
    QDateTime now = QDateTime::currentDateTime();
    int editorsOpened = 0;
    std::unique_ptr<CaptureStore> store;
};

} // namespace lumisnap::testing
