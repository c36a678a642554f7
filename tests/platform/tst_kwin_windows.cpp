// KWin's window list as its listing script reports it: order, numbers, bounds, layers and what is
// on screen; and the JavaScript that sends answers back, whatever the strings hold.

#include "platform/wayland/kwin_windows.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace lumisnap;

namespace {

const QString footId = QStringLiteral("{84ec4c9d-6ce5-48ae-a983-8298e308f557}");
const QString xtermId = QStringLiteral("{21f3d8b0-9b18-4134-a576-860257d7594d}");
const QString panelId = QStringLiteral("{0badf00d-0000-4000-8000-000000000001}");
const QString hiddenId = QStringLiteral("{7e57aaaa-1111-4222-8333-444455556666}");

// A window as the script reports it; `xid` for an Xwayland one.
QJsonObject reported(const QString &id, QRectF frame, int stacking, qint64 xid = 0)
{
    return {{"id", id},
            {"x11", xid},
            {"pid", 500 + stacking},
            {"owner", QStringLiteral("owner%1").arg(stacking)},
            {"title", QStringLiteral("title %1").arg(stacking)},
            {"x", frame.x()},
            {"y", frame.y()},
            {"width", frame.width()},
            {"height", frame.height()},
            {"stacking", stacking},
            {"ordinary", true},
            {"minimized", false},
            {"hidden", false},
            {"desktop", 1},
            {"allDesktops", false},
            {"opacity", 1.0}};
}

QByteArray reply(const QJsonArray &windows, int desktop = 1)
{
    return QJsonDocument(QJsonObject{{"desktop", desktop}, {"windows", windows}}).toJson();
}

QStringList idsOf(const QList<KWinWindow> &windows)
{
    QStringList ids;
    for (const KWinWindow &window : windows)
        ids.append(window.internalId);
    return ids;
}

} // namespace

class TestKWinWindows : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsWindowsFrontToBack()
    {
        // KWin reports in its own order; stacking says which is on top.
        const std::optional<QList<KWinWindow>> windows =
            parseKWinWindows(reply({reported(xtermId, QRectF(300, 300, 484, 264), 0, 4194316),
                                    reported(footId, QRectF(760.4, 390.6, 400, 300), 2),
                                    reported(panelId, QRectF(0, 1040, 1920, 40), 1)}));
        QVERIFY(windows);
        QCOMPARE(idsOf(*windows), (QStringList{footId, panelId, xtermId}));
        const PlatformWindow &foot = windows->at(0).window;
        QCOMPARE(foot.number, nativeWaylandWindowBit | 0x04ec4c9du);
        QCOMPARE(foot.bounds, QRect(760, 391, 400, 300));
        QCOMPARE(foot.ownerPid, 502);
        QCOMPARE(foot.ownerName, QStringLiteral("owner2"));
        QCOMPARE(foot.title, QStringLiteral("title 2"));
        QVERIFY(foot.isOnScreen);
        // Xwayland's windows keep their X id, which the program's own windows are known by.
        const PlatformWindow &xterm = windows->at(2).window;
        QCOMPARE(xterm.number, 4194316u);
        QVERIFY(!(xterm.number & nativeWaylandWindowBit));
        QCOMPARE(xterm.bounds, QRect(300, 300, 484, 264));
    }

    void numbersStayWithTheWindow()
    {
        // The same window has the same number in every list, and two windows differ.
        const auto first = parseKWinWindows(reply({reported(footId, QRectF(0, 0, 10, 10), 1)}));
        const auto second = parseKWinWindows(reply(
            {reported(hiddenId, QRectF(0, 0, 10, 10), 3), reported(footId, QRectF(50, 50, 10, 10), 2)}));
        QVERIFY(first && second);
        QCOMPARE(second->at(1).window.number, first->at(0).window.number);
        QVERIFY(second->at(0).window.number != second->at(1).window.number);
        QCOMPARE(kwinNativeWindowNumber(footId), first->at(0).window.number);
        QCOMPARE(kwinNativeWindowNumber(QStringLiteral("not a uuid")), 0u);
    }

    void whatIsOnScreen_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<bool>("onScreen");
        QTest::addColumn<int>("layer");
        QTest::newRow("shown") << "hidden" << QJsonValue(false) << true << 0;
        QTest::newRow("minimised") << "minimized" << QJsonValue(true) << false << 0;
        QTest::newRow("hidden") << "hidden" << QJsonValue(true) << false << 0;
        QTest::newRow("on another desktop") << "desktop" << QJsonValue(2) << false << 0;
        QTest::newRow("on every desktop") << "desktop" << QJsonValue(-1) << true << 0;
        QTest::newRow("no size") << "width" << QJsonValue(0) << false << 0;
        QTest::newRow("a dock, a desktop, a notification") << "ordinary" << QJsonValue(false) << true << 1;
    }

    void whatIsOnScreen()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFETCH(bool, onScreen);
        QFETCH(int, layer);
        QJsonObject window = reported(hiddenId, QRectF(10, 10, 300, 200), 5);
        window[key] = value;
        // Above another window that is shown: those not on screen still come last.
        const auto windows = parseKWinWindows(reply({window, reported(footId, QRectF(0, 0, 50, 50), 1)}));
        QVERIFY(windows);
        QCOMPARE(windows->size(), 2);
        QCOMPARE(windows->at(onScreen ? 0 : 1).internalId, hiddenId);
        QCOMPARE(windows->at(onScreen ? 0 : 1).window.isOnScreen, onScreen);
        QCOMPARE(windows->at(onScreen ? 0 : 1).window.layer, layer);
    }

    void anythingElseIsNoList_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("not JSON") << QByteArray("undefined");
        QTest::newRow("no desktop") << QByteArray(R"({"windows": []})");
        QTest::newRow("no windows") << QByteArray(R"({"desktop": 1})");
        QTest::newRow("windows not a list") << QByteArray(R"({"desktop": 1, "windows": {}})");
    }

    void anythingElseIsNoList()
    {
        QFETCH(QByteArray, json);
        QVERIFY(!parseKWinWindows(json));
    }

    void anEmptyDesktopIsAnEmptyList()
    {
        const auto windows = parseKWinWindows(reply({}));
        QVERIFY(windows);
        QVERIFY(windows->isEmpty());
    }

    void scriptsQuoteWhatTheyAreGiven()
    {
        // A bus name, a token or a window id with quotes, backslashes or line breaks stays one
        // string literal of the script.
        const KWinScriptReturn back{QStringLiteral(":1.42"), QStringLiteral("/a/b"), QStringLiteral("x.y"),
                                    QStringLiteral("answer"), QStringLiteral("t\"o\\k\nen'")};
        const QString call = back.jsCall(QStringLiteral("1 + 1"));
        QCOMPARE(call, QStringLiteral("callDBus(\":1.42\", \"/a/b\", \"x.y\", \"answer\", "
                                      "\"t\\\"o\\\\k\\nen'\", String(1 + 1));"));
        const QString activation = kwinActivationScript(back, QStringLiteral("{\"}; evil(); //"));
        QVERIFY(activation.contains(QStringLiteral("=== \"{\\\"}; evil(); //\"")));
    }
};

QTEST_GUILESS_MAIN(TestKWinWindows)
#include "tst_kwin_windows.moc"
