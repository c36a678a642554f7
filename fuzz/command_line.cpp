// The command line: any list of arguments (split at NUL bytes) through the parser and the
// one-shot commands, against a small scripted desktop. Paths cannot leave a private working
// folder ('/' is replaced), which holds two frames that stitch into one image.

#include "shell/command_line.h"
#include "core/capture_error.h"
#include "core/platform.h"
#include "fuzz_support.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

using namespace lumisnap;

namespace {

QImage texture(int width, int top, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            quint32 v = quint32(x) * 73856093u ^ quint32(top + y) * 19349663u;
            v ^= v >> 13;
            v *= 0x5bd1e995u;
            image.setPixel(x, y, v | 0xff000000u);
        }
    }
    return image;
}

// One 64 x 48 screen; window 5 exists, 6 is minimised, 7 is the root.
class ScriptedDesktop : public Platform {
public:
    QList<ScreenInfo> screens() const override { return {screen()}; }
    std::optional<ScreenInfo> mainScreen() const override { return screen(); }
    QPointF pointerLocation() const override { return {10, 10}; }
    bool preflightScreenCaptureAccess() override { return true; }
    bool requestScreenCaptureAccess() override { return true; }
    Expected<QImage> grabRootRect(const QRect &rect) override { return texture(64, 0, 48).copy(rect); }
    Expected<QImage> grabWindow(quint32 number) override
    {
        if (number == 5)
            return texture(20, 0, 10);
        return Error(CaptureError::windowUnavailable);
    }
    bool isCompositing() const override { return false; }
    WindowPresence windowPresence(quint32 number) const override
    {
        switch (number) {
        case 5:
            return WindowPresence::shown;
        case 6:
            return WindowPresence::notShown;
        case 7:
            return WindowPresence::rootWindow;
        default:
            return WindowPresence::noSuchWindow;
        }
    }
    QList<PlatformWindow> windows() const override { return {}; }
    qint32 processId() const override { return 1; }
    bool activateWindow(quint32) override { return false; }
    void setFloatingWindowState(quint32) override {}
    void setWindowOpacity(quint32, double) override {}
    bool preflightEventPostingAccess() override { return false; }
    bool requestEventPostingAccess(std::function<void()>) override { return false; }
    Expected<void> postWheelClicks(const QPoint &, int) override { return {}; }
    QPoint pointerRootPosition() const override { return {10, 38}; }
    void warpPointer(const QPoint &) override {}
    bool openUrl(const QUrl &) override { return false; }
    bool relaunch(const QStringList &) override { return false; }

private:
    static ScreenInfo screen()
    {
        ScreenInfo info;
        info.name = QStringLiteral("fuzz");
        info.frame = info.visibleFrame = QRectF(0, 0, 64, 48);
        info.rootGeometry = QRect(0, 0, 64, 48);
        info.displayNumber = 1;
        return info;
    }
};

QTemporaryDir *workFolder()
{
    static QTemporaryDir *folder = [] {
        auto *made = new QTemporaryDir;
        QDir::setCurrent(made->path());
        // `-o -` writes to standard output: away with it, libFuzzer reports on stderr.
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::close(null);
        return made;
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    fuzzing::ensureApplication();
    QDir folder(workFolder()->path());
    texture(60, 0, 100).save(folder.filePath(QStringLiteral("a.png")));
    texture(60, 40, 100).save(folder.filePath(QStringLiteral("b.png")));

    QStringList arguments;
    for (const QByteArray &part :
         QByteArray(reinterpret_cast<const char *>(bytes), qsizetype(size)).split('\0'))
        arguments << QString::fromUtf8(part).replace(QLatin1Char('/'), QLatin1Char('_'));
    if (arguments.size() > 12)
        return 0;

    QString out, err;
    QTextStream outStream(&out), errStream(&err);
    CommandLineServices services;
    services.connectPlatform = []() -> Expected<std::unique_ptr<Platform>> {
        return std::unique_ptr<Platform>(std::make_unique<ScriptedDesktop>());
    };
    services.sendToInstance = [](InstanceCommand, CommandStreams) {
        return 0;
    };
    const CommandLineOutcome outcome = runCommandLine(arguments, {outStream, errStream}, services);
    // Usage errors exit 2 and say what is wrong; commands that ran exit 0 or 1.
    if (const int *code = std::get_if<int>(&outcome)) {
        if (*code < 0 || *code > 2 || (*code != 0 && err.isEmpty()))
            std::abort();
    }
    for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System))
        folder.remove(name);
    return 0;
}
