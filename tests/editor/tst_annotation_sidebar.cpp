#include "editor/annotation_sidebar_view.h"
#include "editor/background_style_picker.h"
#include "editor/sidebar_controls.h"
#include "editor_test_support.h"

#include <QTest>

using namespace lumisnap;
using namespace lumisnap::testing;

namespace {

struct Sidebar {
    QList<AnnotationTool> tools;
    QList<AnnotationColor> colours;
    QList<StrokeWidth> widths;
    QList<CaptureBackgroundStyle> styles;
    int toggles = 0, undos = 0, applies = 0;
    std::unique_ptr<AnnotationSidebarView> view;

    explicit Sidebar(AnnotationSidebarView::State state = {})
    {
        AnnotationSidebarView::Callbacks callbacks;
        callbacks.selectTool = [this](AnnotationTool t) {
            tools << t;
        };
        callbacks.selectColor = [this](AnnotationColor c) {
            colours << c;
        };
        callbacks.selectWidth = [this](StrokeWidth w) {
            widths << w;
        };
        callbacks.toggleBackground = [this] {
            ++toggles;
        };
        callbacks.selectBackgroundStyle = [this](CaptureBackgroundStyle s) {
            styles << s;
        };
        callbacks.undo = [this] {
            ++undos;
        };
        callbacks.apply = [this] {
            ++applies;
        };
        view = std::make_unique<AnnotationSidebarView>(std::move(callbacks));
        view->setState(state);
        view->resize(240, 900);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    }
    template <typename T = QAbstractButton> T *named(const QString &name) const
    {
        for (T *candidate : view->findChildren<T *>())
            if (candidate->accessibleName() == name)
                return candidate;
        return nullptr;
    }
    bool shows(const QString &name) const
    {
        const QWidget *widget = named<QWidget>(name);
        return widget && widget->isVisibleTo(view.get());
    }
    template <typename T> QList<T *> checked() const
    {
        QList<T *> result;
        for (T *candidate : view->findChildren<T *>())
            if (candidate->isChecked())
                result << candidate;
        return result;
    }
    void click(const QString &name)
    {
        QAbstractButton *button = named(name);
        QVERIFY2(button, qPrintable(name));
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
    }
};

} // namespace

class AnnotationSidebarTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Which groups show for a tool and the background switch.
    void groupsFollowTheToolAndTheSwitch_data()
    {
        QTest::addColumn<AnnotationTool>("tool");
        QTest::addColumn<bool>("background");
        QTest::addColumn<bool>("colourAndSize");
        QTest::newRow("arrow") << AnnotationTool::arrow << false << true;
        QTest::newRow("text, background on") << AnnotationTool::text << true << true;
        QTest::newRow("pixelate") << AnnotationTool::pixelate << false << false;
        QTest::newRow("blur, background on") << AnnotationTool::blur << true << false;
    }
    void groupsFollowTheToolAndTheSwitch()
    {
        QFETCH(AnnotationTool, tool);
        QFETCH(bool, background);
        QFETCH(bool, colourAndSize);
        Sidebar sidebar({tool, AnnotationColor::red, StrokeWidth::medium, background, false,
                         CaptureBackgroundStyle::coast});
        QCOMPARE(sidebar.shows(QStringLiteral("Color")), colourAndSize);
        QCOMPARE(sidebar.shows(QStringLiteral("Size")), colourAndSize);
        QCOMPARE(sidebar.shows(QStringLiteral("Red")), colourAndSize);
        QVERIFY(sidebar.shows(QStringLiteral("Background")));
        QCOMPARE(sidebar.shows(QStringLiteral("Background style: Coast")), background);
        for (AnnotationTool each : allAnnotationTools)
            QVERIFY(sidebar.shows(toolTitleFor(each)));
    }

    // Exactly one tool row and one swatch look selected, whichever are chosen.
    void oneRowAndOneSwatchSelected()
    {
        Sidebar sidebar({AnnotationTool::step, AnnotationColor::purple, StrokeWidth::thick, false, true,
                         CaptureBackgroundStyle::coast});
        QCOMPARE(sidebar.checked<ToolRowButton>().size(), 1);
        QCOMPARE(sidebar.checked<ToolRowButton>().first()->text(), QStringLiteral("Numbers"));
        QCOMPARE(sidebar.checked<ToolRowButton>().first()->toolTip(),
                 QStringLiteral("Click to place the next number."));
        QCOMPARE(sidebar.checked<ColorSwatchButton>().size(), 1);
        QCOMPARE(sidebar.checked<ColorSwatchButton>().first()->toolTip(), QStringLiteral("Purple"));
        QVERIFY(sidebar.named(QStringLiteral("Thick"))->isChecked());
        QVERIFY(!sidebar.named(QStringLiteral("Medium"))->isChecked());
        // The selected row is drawn white on the accent colour, another one on the sidebar.
        const QImage shown = sidebar.view->grab().toImage();
        const QWidget *selected = sidebar.named(QStringLiteral("Numbers"));
        const QWidget *other = sidebar.named(QStringLiteral("Arrow"));
        const QPoint corner(selected->width() - 4, 4);
        QVERIFY(colourDistance(shown.pixel(selected->mapTo(sidebar.view.get(), corner)), accentBlue().rgb()) <
                8);
        QVERIFY(colourDistance(shown.pixel(other->mapTo(sidebar.view.get(), corner)), accentBlue().rgb()) >
                60);
    }

    // Every control reports its choice.
    void controlsReportChoices()
    {
        Sidebar sidebar({AnnotationTool::arrow, AnnotationColor::red, StrokeWidth::medium, false, true,
                         CaptureBackgroundStyle::coast});
        sidebar.click(QStringLiteral("Blur"));
        sidebar.click(QStringLiteral("Green"));
        sidebar.click(QStringLiteral("Thin"));
        sidebar.click(QStringLiteral("Background"));
        sidebar.click(QStringLiteral("Undo"));
        sidebar.click(QStringLiteral("Apply"));
        QCOMPARE(sidebar.tools, QList<AnnotationTool>{AnnotationTool::blur});
        QCOMPARE(sidebar.colours, QList<AnnotationColor>{AnnotationColor::green});
        QCOMPARE(sidebar.widths, QList<StrokeWidth>{StrokeWidth::thin});
        QCOMPARE(sidebar.toggles, 1);
        QCOMPARE(sidebar.undos, 1);
        QCOMPARE(sidebar.applies, 1);
        // The switch shows the value it is given, not its own.
        QVERIFY(!sidebar.named<SwitchButton>(QStringLiteral("Background"))->isOn());
    }

    // Undo is dimmed and inert without marks.
    void undoNeedsSomethingToUndo()
    {
        Sidebar sidebar;
        QVERIFY(!sidebar.named(QStringLiteral("Undo"))->isEnabled());
        sidebar.click(QStringLiteral("Undo"));
        QCOMPARE(sidebar.undos, 0);
        sidebar.view->setState({AnnotationTool::arrow, AnnotationColor::red, StrokeWidth::medium, false, true,
                                CaptureBackgroundStyle::coast});
        QVERIFY(sidebar.named(QStringLiteral("Undo"))->isEnabled());
    }

    // The picker opens the palette beside it; a choice writes the style and closes it.
    void pickerChoosesAStyle_data()
    {
        QTest::addColumn<CaptureBackgroundStyle>("current");
        QTest::addColumn<CaptureBackgroundStyle>("chosen");
        QTest::newRow("another style") << CaptureBackgroundStyle::coast << CaptureBackgroundStyle::lavender;
        QTest::newRow("the same style again")
            << CaptureBackgroundStyle::pearl << CaptureBackgroundStyle::pearl;
    }
    void pickerChoosesAStyle()
    {
        QFETCH(CaptureBackgroundStyle, current);
        QFETCH(CaptureBackgroundStyle, chosen);
        Sidebar sidebar(
            {AnnotationTool::arrow, AnnotationColor::red, StrokeWidth::medium, true, false, current});
        BackgroundStylePicker *picker = sidebar.view->picker();
        QCOMPARE(picker->accessibleName(), QStringLiteral("Background style: ") + title(current));
        QCOMPARE(picker->toolTip(), QStringLiteral("Choose a background"));
        QTest::mouseClick(picker, Qt::LeftButton, Qt::NoModifier, picker->rect().center());
        QVERIFY(picker->isPresented());
        BackgroundStylePalette *palette = picker->popover();
        QVERIFY(QTest::qWaitForWindowExposed(palette));
        // Beside the picker: its arrow at the picker's trailing edge.
        QCOMPARE(palette->x(), picker->mapToGlobal(QPoint(picker->width(), 0)).x());
        QList<QAbstractButton *> cells;
        for (QAbstractButton *cell : palette->findChildren<QAbstractButton *>())
            cells << cell;
        QCOMPARE(cells.size(), 8);
        int ringed = 0;
        for (QAbstractButton *cell : cells)
            ringed += cell->isChecked();
        QCOMPARE(ringed, 1);
        QAbstractButton *target = nullptr;
        for (QAbstractButton *cell : cells)
            if (cell->accessibleName() == title(chosen) + QStringLiteral(" background"))
                target = cell;
        QVERIFY(target);
        QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->rect().center());
        QCOMPARE(sidebar.styles, QList<CaptureBackgroundStyle>{chosen});
        QTRY_VERIFY(!picker->isPresented());
    }

    // The picker's own button closes an open palette, and hiding the picker closes it too.
    void paletteClosesFromThePicker()
    {
        Sidebar sidebar({AnnotationTool::arrow, AnnotationColor::red, StrokeWidth::medium, true, false,
                         CaptureBackgroundStyle::mint});
        BackgroundStylePicker *picker = sidebar.view->picker();
        picker->click();
        QVERIFY(picker->isPresented());
        picker->click();
        QTRY_VERIFY(!picker->isPresented());
        picker->click();
        QVERIFY(picker->isPresented());
        sidebar.view->setState({AnnotationTool::arrow, AnnotationColor::red, StrokeWidth::medium, false,
                                false, CaptureBackgroundStyle::mint});
        QTRY_VERIFY(!picker->isPresented());
        QVERIFY(sidebar.styles.isEmpty());
    }

private:
    static QString toolTitleFor(AnnotationTool tool)
    {
        const QStringList titles{"Arrow", "Line",    "Rectangle", "Ellipse", "Highlighter",
                                 "Text",  "Numbers", "Pixelate",  "Blur"};
        return titles[int(tool)];
    }
};

QTEST_MAIN(AnnotationSidebarTest)
#include "tst_annotation_sidebar.moc"
