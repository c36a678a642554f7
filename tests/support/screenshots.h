#pragma once

#include <QDir>
#include <QImage>
#include <QList>
#include <QPalette>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <utility>

namespace lumisnap::testing {

// For the programs that take the README's pictures (not tests): run inside scripts/with-desktop
// as   PROGRAM [DIR] [--compositor]

// What the command line asks for.
struct ScreenshotOptions {
    QDir dir;                // where the pictures go (made when missing); "." when not given
    bool compositor = false; // picom runs while the pictures are taken

    static ScreenshotOptions fromArguments(const QStringList &arguments);
};

// The palettes the pictures are taken in: the style's own light one, and a dark one.
QPalette lightPalette();
QPalette darkPalette();
// Both, each with the word the pictures taken in it carry in their names.
QList<std::pair<QString, QPalette>> lightAndDark();

// Writes `image` as `name` in `dir` and prints its path, or says on stderr that it could not.
void savePicture(const QImage &image, const QDir &dir, const QString &name);

// picom (xrender) while this lives, when `run` is set; the constructor returns once the X server
// has a compositing manager, or says on stderr that it gave up waiting.
class Compositor {
public:
    explicit Compositor(bool run);
    ~Compositor();
    Compositor(const Compositor &) = delete;
    Compositor &operator=(const Compositor &) = delete;

private:
    QProcess m_picom;
};

} // namespace lumisnap::testing
