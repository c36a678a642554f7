#include "tray/spring.h"
#include "tray/tray_layout.h"

#include <QTest>

using namespace lumisnap;
using namespace std::chrono_literals;

Q_DECLARE_METATYPE(std::optional<QRectF>)
Q_DECLARE_METATYPE(AutosaveState)
Q_DECLARE_METATYPE(AutosaveBadge)

class TrayLayoutTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void traySizeAndParking_data()
    {
        QTest::addColumn<qsizetype>("count");
        QTest::addColumn<std::optional<QRectF>>("visible");
        QTest::addColumn<QRectF>("parked");

        // A 1920 x 1080 screen with a 30-point panel along its bottom.
        const std::optional<QRectF> screen = QRectF(0, 30, 1920, 1050);
        QTest::newRow("none counts as one") << qsizetype(0) << screen << QRectF(18, 48, 248, 168);
        QTest::newRow("one card") << qsizetype(1) << screen << QRectF(18, 48, 248, 168);
        QTest::newRow("two cards grow upwards") << qsizetype(2) << screen << QRectF(18, 48, 248, 326);
        QTest::newRow("three cards") << qsizetype(3) << screen << QRectF(18, 48, 248, 484);
        QTest::newRow("four cards") << qsizetype(4) << screen << QRectF(18, 48, 248, 642);
        QTest::newRow("six cards: four show") << qsizetype(6) << screen << QRectF(18, 48, 248, 642);
        QTest::newRow("low screen") << qsizetype(6) << std::optional<QRectF>(QRectF(0, 0, 1024, 500))
                                    << QRectF(18, 18, 248, 460);
        QTest::newRow("low screen, one card fits")
            << qsizetype(1) << std::optional<QRectF>(QRectF(0, 0, 1024, 500)) << QRectF(18, 18, 248, 168);
        QTest::newRow("no main screen")
            << qsizetype(6) << std::optional<QRectF>() << QRectF(18, 18, 248, 642);
        QTest::newRow("visible area off the origin")
            << qsizetype(2) << std::optional<QRectF>(QRectF(-1280, -144, 1280, 1024))
            << QRectF(-1262, -126, 248, 326);
    }

    void traySizeAndParking()
    {
        QFETCH(qsizetype, count);
        QFETCH(std::optional<QRectF>, visible);
        QFETCH(QRectF, parked);
        QCOMPARE(traySize(count, visible), parked.size());
        QCOMPARE(parkedTrayFrame(count, visible), parked);
    }

    // A moved tray keeps its top edge: y + height stays.
    void movedTrayKeepsItsTopLeft_data()
    {
        QTest::addColumn<QRectF>("frame");
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<QRectF>("expected");
        QTest::newRow("grows downwards")
            << QRectF(300, 500, 248, 168) << QSizeF(248, 326) << QRectF(300, 342, 248, 326);
        QTest::newRow("shrinks towards the top")
            << QRectF(300, 342, 248, 326) << QSizeF(248, 168) << QRectF(300, 500, 248, 168);
    }

    void movedTrayKeepsItsTopLeft()
    {
        QFETCH(QRectF, frame);
        QFETCH(QSizeF, size);
        QFETCH(QRectF, expected);
        QCOMPARE(frameKeepingTopLeft(frame, size), expected);
    }

    // The thumbnail takes the middle of the image with its own proportions.
    void fill_data()
    {
        QTest::addColumn<QSizeF>("image");
        QTest::addColumn<QRectF>("source");
        QTest::newRow("much wider: cut at the sides") << QSizeF(2280, 510) << QRectF(570, 0, 1140, 510);
        QTest::newRow("taller: cut above and below") << QSizeF(228, 408) << QRectF(0, 153, 228, 102);
        QTest::newRow("same proportions: all of it") << QSizeF(456, 204) << QRectF(0, 0, 456, 204);
        QTest::newRow("smaller than the thumbnail") << QSizeF(114, 102) << QRectF(0, 25.5, 114, 51);
    }

    void fill()
    {
        QFETCH(QSizeF, image);
        QFETCH(QRectF, source);
        QCOMPARE(fillSourceRect(image, QSizeF(228, 102)), source);
    }

    // The pinned image fits its panel, centred; a panel raised to its minimum size letterboxes it.
    void fit_data()
    {
        QTest::addColumn<QSizeF>("image");
        QTest::addColumn<QRectF>("fitted");
        QTest::newRow("wider than the panel") << QSizeF(600, 60) << QRectF(0, 15, 300, 30);
        QTest::newRow("taller than the panel") << QSizeF(100, 200) << QRectF(135, 0, 30, 60);
        QTest::newRow("same proportions") << QSizeF(900, 180) << QRectF(0, 0, 300, 60);
        QTest::newRow("small images grow to fit") << QSizeF(20, 20) << QRectF(120, 0, 60, 60);
    }

    void fit()
    {
        QFETCH(QSizeF, image);
        QFETCH(QRectF, fitted);
        QCOMPARE(fitRect(image, QRectF(0, 0, 300, 60)), fitted);
    }

    void countdown_data()
    {
        QTest::addColumn<qint64>("elapsedMs");
        QTest::addColumn<qint64>("delayMs");
        QTest::addColumn<double>("fraction");
        QTest::newRow("just scheduled") << qint64(0) << qint64(30000) << 1.0;
        QTest::newRow("a third gone") << qint64(10000) << qint64(30000) << 2.0 / 3.0;
        QTest::newRow("due") << qint64(30000) << qint64(30000) << 0.0;
        QTest::newRow("overdue") << qint64(45000) << qint64(30000) << 0.0;
        QTest::newRow("clock behind the schedule") << qint64(-5000) << qint64(30000) << 1.0;
        QTest::newRow("no delay") << qint64(0) << qint64(0) << 0.0;
        QTest::newRow("negative delay") << qint64(0) << qint64(-10) << 0.0;
    }

    void countdown()
    {
        QFETCH(qint64, elapsedMs);
        QFETCH(qint64, delayMs);
        QFETCH(double, fraction);
        const QDateTime scheduled = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000);
        QCOMPARE(
            countdownFraction(scheduled, std::chrono::milliseconds(delayMs), scheduled.addMSecs(elapsedMs)),
            fraction);
    }

    void badge_data()
    {
        QTest::addColumn<AutosaveState>("state");
        QTest::addColumn<bool>("unsaved");
        QTest::addColumn<qint64>("delayMs");
        QTest::addColumn<AutosaveBadge>("badge");
        using K = AutosaveBadge::Kind;
        const QUrl file = QUrl::fromLocalFile(QStringLiteral("/tmp/a.png"));
        QTest::newRow("scheduled") << AutosaveState::scheduled() << true << qint64(30000)
                                   << AutosaveBadge{K::countdown, TraySymbol::checkmark, BadgeTint::green,
                                                    QStringLiteral("Autosaves to Downloads in 30s")};
        QTest::newRow("scheduled: whole seconds, fraction dropped")
            << AutosaveState::scheduled() << true << qint64(12999)
            << AutosaveBadge{K::countdown, TraySymbol::checkmark, BadgeTint::green,
                             QStringLiteral("Autosaves to Downloads in 12s")};
        QTest::newRow("paused by move")
            << AutosaveState::pausedByMove() << true << qint64(30000)
            << AutosaveBadge{K::symbol, TraySymbol::pauseFill, BadgeTint::orange,
                             QStringLiteral("Autosave paused because the tray was moved")};
        QTest::newRow("paused for editing") << AutosaveState::pausedForEditing() << true << qint64(30000)
                                            << AutosaveBadge{K::symbol, TraySymbol::pencil, BadgeTint::orange,
                                                             QStringLiteral("Autosave paused while editing")};
        QTest::newRow("failed") << AutosaveState::failed() << true << qint64(30000)
                                << AutosaveBadge{K::symbol, TraySymbol::exclamationmarkTriangle,
                                                 BadgeTint::red,
                                                 QStringLiteral("Save failed. Use Save to retry.")};
        QTest::newRow("saved, edited since")
            << AutosaveState::saved(file) << true << qint64(30000)
            << AutosaveBadge{K::symbol, TraySymbol::pencil, BadgeTint::orange,
                             QStringLiteral("Unsaved edits")};
        QTest::newRow("saved") << AutosaveState::saved(file) << false << qint64(30000)
                               << AutosaveBadge{K::symbol, TraySymbol::checkmark, BadgeTint::green,
                                                QStringLiteral("Saved to Downloads")};
        QTest::newRow("dismissed") << AutosaveState::dismissed() << true << qint64(30000) << AutosaveBadge{};
    }

    void badge()
    {
        QFETCH(AutosaveState, state);
        QFETCH(bool, unsaved);
        QFETCH(qint64, delayMs);
        QFETCH(AutosaveBadge, badge);
        QCOMPARE(autosaveBadge(state, unsaved, std::chrono::milliseconds(delayMs)), badge);
    }

    void springs_data()
    {
        QTest::addColumn<double>("response");
        QTest::addColumn<double>("damping");
        QTest::newRow("tray") << traySpring.response << traySpring.dampingFraction;
        QTest::newRow("hover") << hoverSpring.response << hoverSpring.dampingFraction;
        QTest::newRow("critical") << 0.3 << 1.0;
    }

    // A spring starts at rest, overshoots only when underdamped, and has settled when its
    // settling time says so.
    void springs()
    {
        QFETCH(double, response);
        QFETCH(double, damping);
        const Spring spring{response, damping};
        QCOMPARE(spring.value(0), 0.0);
        double peak = 0;
        for (double t = 0; t <= spring.settlingTime(); t += 0.001)
            peak = std::max(peak, spring.value(t));
        QCOMPARE(peak > 1.0, damping < 1.0);
        QVERIFY(peak < 1.1);
        for (double t = spring.settlingTime(); t < spring.settlingTime() + 1; t += 0.01)
            QVERIFY2(std::abs(spring.value(t) - 1) < 1e-3, qPrintable(QString::number(t)));
    }
};

QTEST_GUILESS_MAIN(TrayLayoutTest)
#include "tst_tray_layout.moc"
