#include "app/screen_access.h"

#include "support/fake_platform.h"

#include <QSignalSpy>
#include <QTest>

using namespace lumisnap;
using namespace lumisnap::testing;

class ScreenAccessTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The alert carries the desktop's own words; its settings button, where the desktop has a
    // page, opens it; without one there is a single button and nothing is opened.
    void alertFollowsTheDesktopsAdvice_data()
    {
        QTest::addColumn<QString>("settingsButton");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<int>("opened");

        QTest::newRow("a settings page, opened")
            << "Open Privacy Settings" << 0 << QStringList{"Open Privacy Settings", "Not Now"} << 1;
        QTest::newRow("a settings page, not now")
            << "Open Privacy Settings" << 1 << QStringList{"Open Privacy Settings", "Not Now"} << 0;
        QTest::newRow("no settings page") << QString() << 0 << QStringList{"OK"} << 0;
    }
    void alertFollowsTheDesktopsAdvice()
    {
        QFETCH(QString, settingsButton);
        QFETCH(int, answer);
        QFETCH(QStringList, buttons);
        QFETCH(int, opened);
        FakePlatform platform;
        platform.screenAccess = false;
        platform.screenAccessAfterRequest = false;
        platform.accessAdvice = ScreenAccessAdvice{"Title", "What to do here.", settingsButton};
        RecordingAlertPresenter alerts;
        alerts.answer = answer;
        ScreenAccess access(platform, alerts);

        QVERIFY(!access.ensure());
        QCOMPARE(alerts.alerts.size(), 1);
        QCOMPARE(alerts.alerts.first().message, QStringLiteral("Title"));
        QCOMPARE(alerts.alerts.first().informativeText, QStringLiteral("What to do here."));
        QCOMPARE(alerts.alerts.first().buttons, buttons);
        QCOMPARE(platform.openSettingsCalls, opened);
    }

    // A capture that the desktop refused (its dialog answered Deny) alerts once, reads the
    // answer again and asks no more this run.
    void aRefusedCaptureAlertsOnce()
    {
        FakePlatform platform;
        RecordingAlertPresenter alerts;
        ScreenAccess access(platform, alerts);
        QVERIFY(access.hasAccess());
        QSignalSpy changed(&access, &ScreenAccess::hasAccessChanged);

        platform.screenAccess = false;
        access.captureWasRefused();
        access.captureWasRefused();
        QCOMPARE(alerts.alerts.size(), 1);
        QVERIFY(!access.hasAccess());
        QVERIFY(!changed.isEmpty());
        QVERIFY(access.didRequestThisLaunch());

        QVERIFY(!access.ensure());
        QCOMPARE(platform.requestCalls, 0);
        QCOMPARE(alerts.alerts.size(), 1);
    }
};

QTEST_MAIN(ScreenAccessTest)
#include "tst_screen_access.moc"
