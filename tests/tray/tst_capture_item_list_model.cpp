#include "tray/capture_item_list_model.h"
#include "tray_harness.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace lumisnap;
using namespace lumisnap::testing;

class CaptureItemListModelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The store's list changing from `before` to `after` (letters name captures): the model
    // follows with the least it can say, and a checker watches every signal.
    void followsTheStore_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("insertions");
        QTest::addColumn<int>("removals");
        QTest::addColumn<int>("resets");
        QTest::newRow("first capture") << ""
                                       << "a" << 1 << 0 << 0;
        QTest::newRow("new capture in front") << "ba"
                                              << "cba" << 1 << 0 << 0;
        QTest::newRow("dismiss the middle") << "cba"
                                            << "ca" << 0 << 1 << 0;
        QTest::newRow("dismiss the last") << "a"
                                          << "" << 0 << 1 << 0;
        QTest::newRow("two apart go at once") << "edcba"
                                              << "dba" << 0 << 2 << 0;
        QTest::newRow("one goes, one comes") << "cba"
                                             << "dca" << 1 << 1 << 0;
        QTest::newRow("new ones in two places") << "ba"
                                                << "dbca" << 2 << 0 << 0;
        QTest::newRow("reordered") << "cba"
                                   << "abc" << 0 << 0 << 1;
        QTest::newRow("unchanged") << "ba"
                                   << "ba" << 0 << 0 << 0;
    }

    void followsTheStore()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(int, insertions);
        QFETCH(int, removals);
        QFETCH(int, resets);
        TrayHarness h(false);
        QHash<QChar, std::shared_ptr<CaptureItem>> captures;
        auto list = [&](const QString &names) {
            QList<std::shared_ptr<CaptureItem>> items;
            for (QChar name : names) {
                if (!captures.contains(name))
                    captures[name] = std::make_shared<CaptureItem>(solidImage({4, 4}, Qt::red));
                items.append(captures[name]);
            }
            return items;
        };
        h.store->setItems(list(before));
        CaptureItemListModel model(*h.store);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

        h.store->setItems(list(after));
        QCOMPARE(inserted.size(), insertions);
        QCOMPARE(removed.size(), removals);
        QCOMPARE(reset.size(), resets);
        QCOMPARE(model.rowCount(), after.size());
        for (int row = 0; row < after.size(); ++row) {
            QCOMPARE(model.itemAt(row), captures[after[row]]);
            QCOMPARE(model.data(model.index(row), CaptureItemListModel::IdRole).toUuid(),
                     captures[after[row]]->id);
        }
    }

    // Changes of a capture's observable fields reach its row only, and dropped captures are no
    // longer followed.
    void itemChangesReachTheirRow()
    {
        TrayHarness h(false);
        auto first = std::make_shared<CaptureItem>(solidImage({4, 4}, Qt::red));
        auto second = std::make_shared<CaptureItem>(solidImage({4, 4}, Qt::blue));
        h.store->setItems({first, second});
        CaptureItemListModel model(*h.store);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

        second->setAutosaveState(AutosaveState::failed());
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.at(0).at(0).toModelIndex().row(), 1);
        QCOMPARE(changed.at(0).at(2).value<QList<int>>(),
                 QList<int>{CaptureItemListModel::AutosaveStateRole});
        QCOMPARE(model.data(model.index(1), CaptureItemListModel::AutosaveStateRole).toInt(),
                 int(AutosaveState::Kind::failed));

        first->setImage(solidImage({8, 8}, Qt::green));
        QCOMPARE(changed.size(), 3); // the image, then the unsaved flag it sets
        QCOMPARE(changed.at(1).at(0).toModelIndex().row(), 0);
        QCOMPARE(model.data(model.index(0), CaptureItemListModel::ImageRole).value<QImage>().size(),
                 QSize(8, 8));

        h.store->setItems({second});
        changed.clear();
        first->setAutosaveState(AutosaveState::dismissed());
        QCOMPARE(changed.size(), 0);
    }
};

QTEST_MAIN(CaptureItemListModelTest)
#include "tst_capture_item_list_model.moc"
