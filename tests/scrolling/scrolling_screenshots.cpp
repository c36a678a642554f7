// Pictures of the scrolling capture's controls panel in each phase, in the light and the dark
// palette, and of the panel with the dashed outline on a desktop, for the README:
//   scripts/with-desktop --screens 1280x800 -- build/tests/scrolling/scrolling_screenshots docs
// With --compositor picom runs while the desktop picture is taken, and it is written as
// scrolling-desktop-compositor.png. The capture runs against a scripted driver
// over a list shown by this program, so every phase can be held for its picture.

#include "platform/x11/x11_platform.h"
#include "scripted_scroll_driver.h"
#include "scrolling/scrolling_capture_window_controller.h"
#include "support/screenshots.h"

#include <QApplication>
#include <QListWidget>
#include <QProcess>
#include <QScreen>
#include <QTest>

#include <cstdio>

using namespace lumisnap;
using namespace lumisnap::testing;
using Phase = ScrollingCaptureModel::Phase;

namespace {

std::unique_ptr<QListWidget> list(int rows, int visible)
{
    static const QStringList words =
        QStringLiteral("Invoice Report Meeting Notes Budget Draft Summary Review Plan "
                       "Photos Archive Contract Roadmap Agenda Slides Backup")
            .split(QLatin1Char(' '));
    auto widget = std::make_unique<QListWidget>();
    widget->setWindowTitle(QStringLiteral("Documents"));
    widget->setFrameShape(QFrame::NoFrame);
    widget->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    widget->setAlternatingRowColors(true);
    for (int i = 0; i < rows; ++i) {
        QPixmap mark(12, 12);
        mark.fill(QColor::fromHsv((i * 47) % 360, 150, 225));
        widget->addItem(new QListWidgetItem(QIcon(mark), QStringLiteral("%1 %2 %3 — %4.pdf")
                                                             .arg(words.at(i % words.size()))
                                                             .arg(words.at((i * 7 + 3) % words.size()))
                                                             .arg(2020 + i % 6)
                                                             .arg(i + 1, 3, 10, QLatin1Char('0'))));
    }
    widget->setFixedSize(460, widget->sizeHintForRow(0) * visible);
    return widget;
}

// Waits for `condition`; says so when it does not come, and the picture is taken anyway.
template <typename Condition> void waitFor(Condition condition, int timeout, const char *what)
{
    if (!QTest::qWaitFor(condition, timeout))
        std::fprintf(stderr, "gave up waiting for %s\n", what);
}

struct Shots {
    Platform &platform;
    QDir dir;
    QRectF region; // global space
    QImage page;   // the whole list
    int viewport = 0;

    void save(const QImage &image, const QString &name) { savePicture(image, dir, name); }

    std::unique_ptr<ScrollingCaptureWindowController> controller(ScriptedScrollDriver *&driver)
    {
        auto scripted = std::make_unique<ScriptedScrollDriver>();
        driver = scripted.get();
        driver->page = page;
        driver->viewportHeight = viewport;
        ScrollingCaptureRequest request;
        request.firstImage = driver->frameAt(0);
        request.rect = region;
        request.onEnd = [](std::optional<QImage>) {
        };
        // As on X11, where the panel offers the settings while input cannot be posted.
        auto created = ScrollingCaptureWindowController::create(std::move(request), std::move(scripted),
                                                                platform, [] { return false; });
        if (!created)
            qFatal("%s", qPrintable(created.error().message()));
        (*created)->showWindow();
        QWidget *panel = &(*created)->panel();
        waitFor([&] { return panel->isVisible() && panel->windowHandle()->isExposed(); }, 5000, "the panel");
        return std::move(*created);
    }

    void panel(ScrollingCaptureWindowController &c, const QString &name)
    {
        QTest::qWait(300);
        save(c.panel().grab().toImage(), name);
    }

    void everyPhase(const QString &suffix)
    {
        ScriptedScrollDriver *driver = nullptr;
        {
            auto c = controller(driver);
            panel(*c, QStringLiteral("scrolling-ready%1.png").arg(suffix));
            driver->realWaits = true;
            c->model().start();
            waitFor([&] { return c->model().pixelHeight() > viewport + 100; }, 10000, "sections");
            panel(*c, QStringLiteral("scrolling-capturing%1.png").arg(suffix));
            waitFor([&] { return c->model().phase() == Phase::paused; }, 60000, "the end of the list");
            panel(*c, QStringLiteral("scrolling-paused%1.png").arg(suffix));
            // Done: the composition is quick, so the picture is taken in the same turn.
            c->model().finish();
            save(c->panel().grab().toImage(), QStringLiteral("scrolling-finishing%1.png").arg(suffix));
        }
        {
            auto c = controller(driver);
            driver->permission = false;
            c->model().start();
            panel(*c, QStringLiteral("scrolling-permission%1.png").arg(suffix));
            c->model().cancel();
        }
    }
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const ScreenshotOptions options = ScreenshotOptions::fromArguments(app.arguments());
    const QDir &dir = options.dir;
    auto x11 = X11Platform::connect();
    if (!x11) {
        std::fprintf(stderr, "%s\n", qPrintable(x11.error().message()));
        return 1;
    }
    const Compositor compositor(options.compositor);

    // The content: a list whose viewport is the region.
    auto shown = list(60, 16);
    shown->move(80, 120);
    shown->show();
    waitFor([&] { return shown->windowHandle() && shown->windowHandle()->isExposed(); }, 5000, "the list");
    QTest::qWait(300);
    auto whole = list(60, 60);
    whole->setAttribute(Qt::WA_DontShowOnScreen);
    whole->show();
    const QRect viewport(shown->viewport()->mapToGlobal(QPoint(0, 0)), shown->viewport()->size());
    const int screenHeight = QGuiApplication::primaryScreen()->geometry().height();
    Shots shots{
        **x11, dir,
        QRectF(viewport.x(), screenHeight - viewport.bottom() - 1, viewport.width(), viewport.height()),
        whole->viewport()->grab().toImage(), viewport.height()};

    // The desktop: the list, its outline and the panel while capturing.
    {
        ScriptedScrollDriver *driver = nullptr;
        auto c = shots.controller(driver);
        driver->realWaits = true;
        c->model().start();
        waitFor([&] { return c->model().pixelHeight() > viewport.height() + 150; }, 10000, "sections");
        QTest::qWait(400);
        const QString file =
            dir.filePath(options.compositor ? QStringLiteral("scrolling-desktop-compositor.png")
                                            : QStringLiteral("scrolling-desktop.png"));
        const QRect frame =
            shown->frameGeometry().united(c->panel().frameGeometry()).adjusted(-16, -16, 16, 16);
        QProcess::execute(QStringLiteral("import"),
                          {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("-crop"),
                           QStringLiteral("%1x%2+%3+%4")
                               .arg(frame.width())
                               .arg(frame.height())
                               .arg(frame.x())
                               .arg(frame.y()),
                           QStringLiteral("+repage"), file});
        std::printf("%s\n", qPrintable(file));
        c->model().cancel();
    }
    if (options.compositor)
        return 0;

    for (const auto &[scheme, palette] : lightAndDark()) {
        QApplication::setPalette(palette);
        shots.everyPhase(scheme == QLatin1String("light") ? QString() : QLatin1Char('-') + scheme);
    }
    return 0;
}
