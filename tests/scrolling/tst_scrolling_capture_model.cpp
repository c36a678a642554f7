#include "core/capture_error.h"
#include "scripted_scroll_driver.h"
#include "scrolling/scrolling_capture_error.h"
#include "scrolling/scrolling_capture_model.h"
#include "textured_page.h"

#include <QSignalSpy>
#include <QTest>

using namespace lumisnap;
using lumisnap::testing::ScriptedScrollDriver;
using lumisnap::testing::texturedRows;
using Phase = ScrollingCaptureModel::Phase;

Q_DECLARE_METATYPE(std::optional<lumisnap::Error>)

namespace {

const QString readyText = QStringLiteral("Ready to capture. Auto-Scroll will move the page for you.");
const QString autoScrollText =
    QStringLiteral("Scrolling and capturing… You can pause or finish at any time.");
const QString manualText = QStringLiteral("Scroll down slowly. New content is captured automatically.");
const QString pausingText = QStringLiteral("Pausing after the current section…");
const QString pausedText = QStringLiteral("Paused. Resume to continue, or Done to keep this capture.");
const QString finishingText = QStringLiteral("Finishing the current section…");
const QString composingText = QStringLiteral("Creating your screenshot…");
const QString noMoreMovementText =
    QStringLiteral("No more movement detected. Click Done, or Resume if more content loads.");
const QString didNotMoveText = QStringLiteral(
    "The page did not move. Turn off Auto-Scroll to scroll manually, or choose a different area.");
const QString permissionText =
    QStringLiteral("Allow Lumisnap in System Settings → Privacy & Security → "
                   "Accessibility, then try again. You can also turn off Auto-Scroll.");

constexpr int width = 200;
constexpr int viewport = 100; // a 200 x 100 point region at scale 1: each section scrolls 35 points
const QRectF region(300, 400, width, viewport);

const QStringList startLog{"hasPermission", "prepare", "wait 350", "validate", "capture"};
const QStringList sectionLog{"validate", "scroll 35", "wait 650", "validate", "capture"};

QStringList repeated(const QStringList &part, int times)
{
    QStringList all;
    for (int i = 0; i < times; ++i)
        all += part;
    return all;
}

QImage opaque(const QImage &image)
{
    return image.convertToFormat(QImage::Format_RGB32);
}

// A model over a scripted page, recording every phase, status and end it reports.
struct Harness {
    ScriptedScrollDriver *driver = nullptr;
    std::unique_ptr<ScrollingCaptureModel> model;
    QList<Phase> phases;
    QStringList statuses;
    QList<std::optional<QImage>> ends;

    explicit Harness(int pageHeight, const QImage &initial = {})
    {
        auto scripted = std::make_unique<ScriptedScrollDriver>();
        driver = scripted.get();
        driver->page = texturedRows(width, 0, pageHeight, 7);
        driver->viewportHeight = viewport;
        const QImage first = initial.isNull() ? driver->frameAt(0) : initial;
        auto created = ScrollingCaptureModel::create(first, region, std::move(scripted));
        if (!created)
            qFatal("model not created: %s", qPrintable(created.error().message()));
        model = std::move(*created);
        QObject::connect(model.get(), &ScrollingCaptureModel::phaseChanged, model.get(),
                         [this] { phases.append(model->phase()); });
        QObject::connect(model.get(), &ScrollingCaptureModel::statusChanged, model.get(),
                         [this] { statuses.append(model->status()); });
        model->setOnEnd([this](std::optional<QImage> image) { ends.append(std::move(image)); });
    }

    // Runs the event loop until the model is in `phase` (the loop suspends in the stitcher).
    bool reaches(Phase phase, int timeout = 10000)
    {
        return QTest::qWaitFor([&] { return model->phase() == phase; }, timeout);
    }

    // Acts once when the `n`-th (1-based) event `event` happens.
    void at(const QString &event, int n, std::function<void()> action)
    {
        auto count = std::make_shared<int>(0);
        auto previous = driver->onEvent;
        driver->onEvent = [=](const QString &e) {
            if (previous)
                previous(e);
            if (e == event && ++*count == n)
                action();
        };
    }
};

} // namespace

class TestScrollingCaptureModel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void creation_data();
    void creation();
    void autoScrollRunsUntilTheContentStops_data();
    void autoScrollRunsUntilTheContentStops();
    void requestsTakeEffectAfterTheCurrentSection_data();
    void requestsTakeEffectAfterTheCurrentSection();
    void resumeContinuesOnTheSameImage();
    void unalignedFramesAreRecapturedTwice_data();
    void unalignedFramesAreRecapturedTwice();
    void failuresPauseWithTheirMessage_data();
    void failuresPauseWithTheirMessage();
    void finishStillDeliversAfterAFailure();
    void startWithoutPermission();
    void aLaterYesStartsTheCaptureThatAsked_data();
    void aLaterYesStartsTheCaptureThatAsked();
    void manualModePollsTheUsersScrolling();
    void finishWhenReadyGivesTheInitialImage();
    void cancelEndsOnceWithNothing_data();
    void cancelEndsOnceWithNothing();
};

void TestScrollingCaptureModel::creation_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<std::optional<Error>>("error");
    QTest::newRow("no image") << QImage() << std::optional<Error>(CaptureError::emptyCapture);
    QTest::newRow("39 pixels wide") << texturedRows(39, 0, 100)
                                    << std::optional<Error>(ScrollingCaptureError::invalidImage);
    QTest::newRow("59 pixels tall") << texturedRows(100, 0, 59)
                                    << std::optional<Error>(ScrollingCaptureError::invalidImage);
    QTest::newRow("40 x 60") << texturedRows(40, 0, 60) << std::optional<Error>();
}

void TestScrollingCaptureModel::creation()
{
    QFETCH(QImage, image);
    QFETCH(std::optional<Error>, error);
    auto created =
        ScrollingCaptureModel::create(image, QRectF(0, 0, 40, 60), std::make_unique<ScriptedScrollDriver>());
    QCOMPARE(created.hasValue(), !error);
    if (error) {
        QCOMPARE(created.error(), *error);
        return;
    }
    const ScrollingCaptureModel &model = **created;
    QCOMPARE(model.phase(), Phase::ready);
    QCOMPARE(model.sections(), 1);
    QCOMPARE(model.pixelHeight(), 60);
    QCOMPARE(model.preview(), image);
    QVERIFY(!model.needsPermission());
    QVERIFY(model.autoScroll());
    QCOMPARE(model.status(), readyText);
}

void TestScrollingCaptureModel::autoScrollRunsUntilTheContentStops_data()
{
    QTest::addColumn<int>("pageHeight");
    QTest::addColumn<QList<int>>("measured");
    QTest::addColumn<QString>("finalStatus");
    // 300 rows: five full scrolls of 35 rows and one of 25 reach the end, then three still sections.
    QTest::newRow("long page") << 300 << QList<int>{35, 35, 35, 35, 35, 25, 0, 0, 0} << noMoreMovementText;
    QTest::newRow("one short scroll") << 120 << QList<int>{20, 0, 0, 0} << noMoreMovementText;
    QTest::newRow("page that does not move") << viewport << QList<int>{0, 0, 0} << didNotMoveText;
}

void TestScrollingCaptureModel::autoScrollRunsUntilTheContentStops()
{
    QFETCH(int, pageHeight);
    QFETCH(QList<int>, measured);
    QFETCH(QString, finalStatus);
    Harness h(pageHeight);
    QList<QSize> previews;
    QObject::connect(h.model.get(), &ScrollingCaptureModel::previewChanged, h.model.get(),
                     [&] { previews.append(h.model->preview().size()); });

    h.model->start();
    // The scripted driver answers at once, so when the stitcher's thread is quicker than this one,
    // a page that does not move may already have paused here; h.phases below holds the order.
    QVERIFY(h.reaches(Phase::paused));

    const int moving = int(measured.size()) - 3;
    QStringList expected = startLog + repeated(sectionLog, moving + 1) + QStringList{"wait 600"} +
                           sectionLog + QStringList{"wait 600"} + sectionLog;
    QCOMPARE(h.driver->log, expected);
    QCOMPARE(h.driver->measuredRows, measured);
    QCOMPARE(h.phases, (QList<Phase>{Phase::capturing, Phase::paused}));
    QCOMPARE(h.statuses, (QStringList{autoScrollText, finalStatus}));
    QCOMPARE(h.model->pixelHeight(), pageHeight);
    QCOMPARE(h.model->sections(), moving + 1);
    // The first frame at its point size, then the stitcher's preview after every section that moved.
    QCOMPARE(previews.size(), moving + 1);
    QCOMPARE(previews.last(), moving ? previewSize(width, pageHeight) : QSize(width, viewport));
    QVERIFY(h.ends.isEmpty());

    h.model->finish();
    QVERIFY(h.reaches(Phase::closed));
    QCOMPARE(h.ends.size(), 1);
    QVERIFY(h.ends.front());
    QCOMPARE(opaque(*h.ends.front()), opaque(h.driver->page));
    QCOMPARE(h.statuses.last(), composingText);
}

void TestScrollingCaptureModel::requestsTakeEffectAfterTheCurrentSection_data()
{
    QTest::addColumn<bool>("finish");
    QTest::newRow("pause") << false;
    QTest::newRow("finish") << true;
}

void TestScrollingCaptureModel::requestsTakeEffectAfterTheCurrentSection()
{
    QFETCH(bool, finish);
    Harness h(600);
    // The request arrives while the second section waits for the content to settle.
    h.at("wait 650", 2, [&] { finish ? h.model->finish() : h.model->pause(); });
    h.model->start();
    QVERIFY(h.reaches(finish ? Phase::closed : Phase::paused));

    // The section in progress is still captured and stitched, and nothing follows it.
    QCOMPARE(h.driver->log, startLog + repeated(sectionLog, 2));
    QCOMPARE(h.model->pixelHeight(), viewport + 2 * 35);
    if (finish) {
        QCOMPARE(h.phases, (QList<Phase>{Phase::capturing, Phase::finishing, Phase::closed}));
        QCOMPARE(h.statuses, (QStringList{autoScrollText, finishingText, composingText}));
        QCOMPARE(h.ends.size(), 1);
        QCOMPARE(opaque(h.ends.front().value_or(QImage())),
                 opaque(h.driver->page.copy(0, 0, width, viewport + 70)));
    } else {
        QCOMPARE(h.phases, (QList<Phase>{Phase::capturing, Phase::paused}));
        QCOMPARE(h.statuses, (QStringList{autoScrollText, pausingText, pausedText}));
        QVERIFY(h.ends.isEmpty());
    }
}

void TestScrollingCaptureModel::resumeContinuesOnTheSameImage()
{
    Harness h(600);
    h.at("wait 650", 1, [&] { h.model->pause(); });
    h.model->start();
    QVERIFY(h.reaches(Phase::paused));
    h.driver->log.clear();

    // Resuming skips the first frame and goes on stitching onto what was stored.
    h.at("wait 650", 2, [&] { h.model->finish(); });
    h.model->start();
    QCOMPARE(h.model->phase(), Phase::capturing);
    QVERIFY(h.reaches(Phase::closed));
    QCOMPARE(h.driver->log, (QStringList{"hasPermission", "prepare"} + repeated(sectionLog, 2)));
    QCOMPARE(opaque(h.ends.front().value_or(QImage())),
             opaque(h.driver->page.copy(0, 0, width, viewport + 3 * 35)));
}

void TestScrollingCaptureModel::unalignedFramesAreRecapturedTwice_data()
{
    QTest::addColumn<int>("badFrames");
    QTest::addColumn<bool>("aligned");
    QTest::newRow("one bad frame") << 1 << true;
    QTest::newRow("two bad frames") << 2 << true;
    QTest::newRow("three bad frames") << 3 << false;
}

void TestScrollingCaptureModel::unalignedFramesAreRecapturedTwice()
{
    QFETCH(int, badFrames);
    QFETCH(bool, aligned);
    Harness h(600);
    // The first section's frames show unrelated content until the content settles.
    h.at("scroll 35", 1, [&] {
        for (int i = 0; i < badFrames; ++i)
            h.driver->frames.push_back(texturedRows(width, 0, viewport, 99 + i));
    });
    if (aligned)
        h.at("wait 650", 2, [&] { h.model->pause(); });
    h.model->start();
    QVERIFY(h.reaches(Phase::paused));

    const QStringList retry{"wait 400", "validate", "capture"};
    const int retries = std::min(badFrames, 2);
    QStringList expected = startLog + sectionLog + repeated(retry, retries);
    if (aligned)
        expected += sectionLog;
    QCOMPARE(h.driver->log, expected);
    if (aligned) {
        QCOMPARE(h.model->status(), pausedText);
        QCOMPARE(h.model->pixelHeight(), viewport + 70);
        QVERIFY(h.driver->explainedErrors.isEmpty());
    } else {
        // The driver may explain an alignment failure after a scroll; here it keeps the error.
        QCOMPARE(h.model->status(), Error(ScrollingCaptureError::noOverlap).message());
        QCOMPARE(h.driver->explainedErrors, QList<Error>{ScrollingCaptureError::noOverlap});
        QCOMPARE(h.model->pixelHeight(), viewport);
    }
}

void TestScrollingCaptureModel::failuresPauseWithTheirMessage_data()
{
    QTest::addColumn<QString>("failingCall"); // which call fails
    QTest::addColumn<int>("occurrence");
    QTest::addColumn<Error>("error");
    QTest::addColumn<bool>("needsPermission");
    QTest::newRow("validate before the first frame")
        << "validate" << 1 << Error(ScrollDriverError::targetChanged) << false;
    QTest::newRow("validate at a section boundary")
        << "validate" << 2 << Error(ScrollDriverError::targetChanged) << false;
    QTest::newRow("validate after the settle wait")
        << "validate" << 3 << Error(ScrollDriverError::noTarget) << false;
    QTest::newRow("scroll without permission")
        << "scroll" << 1 << Error(ScrollDriverError::permission) << true;
    QTest::newRow("scroll event refused")
        << "scroll" << 2 << Error(ScrollDriverError::eventUnavailable) << false;
    QTest::newRow("capture fails") << "capture" << 2 << Error::system(QStringLiteral("X server gone"))
                                   << false;
    QTest::newRow("capture of the first frame")
        << "capture" << 1 << Error(CaptureError::emptyCapture) << false;
}

void TestScrollingCaptureModel::failuresPauseWithTheirMessage()
{
    QFETCH(QString, failingCall);
    QFETCH(int, occurrence);
    QFETCH(Error, error);
    QFETCH(bool, needsPermission);
    Harness h(600);
    auto &results = failingCall == "validate" ? h.driver->validateResults
                    : failingCall == "scroll" ? h.driver->scrollResults
                                              : h.driver->captureResults;
    for (int i = 1; i < occurrence; ++i)
        results.push_back(std::nullopt);
    results.push_back(error);

    h.model->start();
    QVERIFY(h.reaches(Phase::paused));
    QCOMPARE(h.model->status(), error.message());
    QCOMPARE(h.model->needsPermission(), needsPermission);
    QCOMPARE(h.phases, (QList<Phase>{Phase::capturing, Phase::paused}));
    QVERIFY(h.ends.isEmpty());
    // Nothing happens after the failing call.
    QVERIFY(h.driver->log.last().startsWith(failingCall));
}

void TestScrollingCaptureModel::finishStillDeliversAfterAFailure()
{
    Harness h(600);
    h.at("wait 650", 2, [&] {
        h.model->finish();
        h.driver->captureResults = {Error(CaptureError::emptyCapture)};
    });
    h.model->start();
    QVERIFY(h.reaches(Phase::closed));
    QCOMPARE(h.phases, (QList<Phase>{Phase::capturing, Phase::paused, Phase::finishing, Phase::closed}));
    QCOMPARE(h.statuses, (QStringList{autoScrollText, finishingText,
                                      Error(CaptureError::emptyCapture).message(), composingText}));
    QCOMPARE(h.ends.size(), 1);
    QCOMPARE(opaque(h.ends.front().value_or(QImage())),
             opaque(h.driver->page.copy(0, 0, width, viewport + 35)));
}

void TestScrollingCaptureModel::startWithoutPermission()
{
    Harness h(600);
    h.driver->permission = false;
    h.model->start();
    QCOMPARE(h.model->phase(), Phase::ready);
    QVERIFY(h.model->needsPermission());
    QCOMPARE(h.model->status(), permissionText);
    QCOMPARE(h.driver->permissionRequests, 1);
    QCOMPARE(h.driver->log, (QStringList{"hasPermission", "requestPermission"}));

    // Scrolling by hand needs no permission; a start that goes through clears the request.
    h.model->setAutoScroll(false);
    h.at("wait 60", 1, [&] { h.model->pause(); });
    h.statuses.clear();
    h.model->start();
    QVERIFY(!h.model->needsPermission());
    QVERIFY(h.reaches(Phase::paused));
    QCOMPARE(h.statuses, (QStringList{manualText, pausingText, pausedText}));
    QCOMPARE(h.driver->log.count("hasPermission"), 1);
}

// The desktop asks the user in a dialog of its own: a yes goes on with the start the user asked
// for, without a second press, unless the capture has moved on meanwhile.
void TestScrollingCaptureModel::aLaterYesStartsTheCaptureThatAsked_data()
{
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<bool>("allowed");
    QTest::addColumn<bool>("starts");
    QTest::newRow("nothing") << QString() << true << true;
    QTest::newRow("Start Capture pressed again") << "start" << true << true;
    QTest::newRow("Auto-Scroll turned off") << "manual" << true << false;
    QTest::newRow("cancelled") << "cancel" << true << false;
    QTest::newRow("still not allowed") << QString() << false << false;
}

void TestScrollingCaptureModel::aLaterYesStartsTheCaptureThatAsked()
{
    QFETCH(QString, meanwhile);
    QFETCH(bool, allowed);
    QFETCH(bool, starts);
    Harness h(600);
    h.driver->permission = false;
    h.model->start();
    QVERIFY(h.driver->grantPermission);
    if (meanwhile == QLatin1String("start"))
        h.model->start();
    else if (meanwhile == QLatin1String("manual"))
        h.model->setAutoScroll(false);
    else if (meanwhile == QLatin1String("cancel"))
        h.model->cancel();
    h.driver->log.clear();

    h.driver->permission = allowed;
    h.driver->grantPermission();
    if (starts) {
        QVERIFY(!h.model->needsPermission());
        QCOMPARE(h.model->phase(), Phase::capturing);
        QVERIFY(h.reaches(Phase::paused));
        QCOMPARE(h.driver->log.count(QStringLiteral("prepare")), 1);
        QCOMPARE(h.phases.count(Phase::capturing), 1);
    } else {
        QVERIFY(!h.phases.contains(Phase::capturing));
        QVERIFY(!h.driver->log.contains(QLatin1String("prepare")));
    }
}

void TestScrollingCaptureModel::manualModePollsTheUsersScrolling()
{
    Harness h(600);
    h.model->setAutoScroll(false);
    // The user holds still for a long while, then scrolls by 40 rows, then by 30.
    h.at("wait 60", 12, [&] { h.driver->position = 40; });
    h.at("wait 60", 14, [&] { h.driver->position = 70; });
    h.at("wait 60", 16, [&] { h.model->finish(); });
    h.model->start();
    QVERIFY(h.reaches(Phase::closed));

    QCOMPARE(h.driver->log.filter("scroll").size(), 0);
    QCOMPARE(h.driver->log.count("wait 60"), 16);
    QCOMPARE(h.driver->log.mid(0, 4), startLog.mid(1));
    QCOMPARE(h.driver->log.mid(4, 3), (QStringList{"validate", "wait 60", "validate"}));
    QVERIFY(h.driver->measuredRows.isEmpty());
    QCOMPARE(h.phases, (QList<Phase>{Phase::capturing, Phase::finishing, Phase::closed}));
    QCOMPARE(opaque(h.ends.front().value_or(QImage())),
             opaque(h.driver->page.copy(0, 0, width, viewport + 70)));
}

void TestScrollingCaptureModel::finishWhenReadyGivesTheInitialImage()
{
    QImage initial = texturedRows(2 * width, 0, 2 * viewport, 3);
    initial.setDevicePixelRatio(2);
    Harness h(600, initial);
    QCOMPARE(h.model->scale(), 2.0);
    h.model->finish();
    QCOMPARE(h.model->phase(), Phase::finishing);
    h.model->finish(); // ignored while finishing
    QVERIFY(h.reaches(Phase::closed));
    QCOMPARE(h.ends.size(), 1);
    const QImage &image = h.ends.front().value_or(QImage());
    QCOMPARE(opaque(image), opaque(initial));
    QCOMPARE(image.deviceIndependentSize(), QSizeF(width, viewport));
    QVERIFY(h.driver->log.isEmpty());

    h.model->cancel();
    h.model->finish();
    QCOMPARE(h.ends.size(), 1);
    QCOMPARE(h.phases.last(), Phase::closed);
    QCOMPARE(h.phases.count(Phase::closed), 1);
}

void TestScrollingCaptureModel::cancelEndsOnceWithNothing_data()
{
    QTest::addColumn<QString>("when");
    QTest::newRow("ready") << "";
    QTest::newRow("waiting for the first frame") << "wait 350";
    QTest::newRow("waiting for the content to settle") << "wait 650";
    QTest::newRow("capturing") << "capture";
    QTest::newRow("composing the final image") << "compose";
}

void TestScrollingCaptureModel::cancelEndsOnceWithNothing()
{
    QFETCH(QString, when);
    Harness h(600);
    if (when.isEmpty()) {
        h.model->cancel();
    } else if (when == "compose") {
        h.at("wait 650", 3, [&] { h.model->finish(); });
        QObject::connect(h.model.get(), &ScrollingCaptureModel::statusChanged, h.model.get(), [&] {
            if (h.model->status() == composingText)
                h.model->cancel();
        });
        h.model->start();
    } else {
        h.at(when, 2 - (when == "wait 350"), [&] { h.model->cancel(); });
        h.model->start();
    }
    QVERIFY(h.reaches(Phase::closed));
    const QStringList log = h.driver->log;
    const QString status = h.model->status();
    // Late results of the loop and the composition are dropped.
    QTest::qWait(50);
    QCOMPARE(h.ends.size(), 1);
    QVERIFY(!h.ends.front());
    QCOMPARE(h.phases.last(), Phase::closed);
    QCOMPARE(h.phases.count(Phase::closed), 1);
    QCOMPARE(h.driver->log, log);
    QCOMPARE(h.model->status(), status);
    h.model->start();
    h.model->cancel();
    QCOMPARE(h.ends.size(), 1);
    QCOMPARE(h.model->phase(), Phase::closed);
}

QTEST_MAIN(TestScrollingCaptureModel)
#include "tst_scrolling_capture_model.moc"
