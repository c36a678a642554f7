#include "core/capture_error.h"
#include "core/capture_item.h"
#include "render/image_export_service.h"
#include "support/images.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace lumisnap;

namespace {

QImage opaqueImage(QSize size = {64, 48}, QColor color = QColor(20, 120, 220))
{
    return lumisnap::testing::solidImage(size, color);
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

mode_t modeOf(const QString &path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

Annotation rectangleMark()
{
    Annotation mark;
    mark.tool = AnnotationTool::rectangle;
    mark.start = {0.2, 0.2};
    mark.end = {0.8, 0.8};
    mark.color = AnnotationColor::red;
    mark.width = StrokeWidth::thick;
    return mark;
}

} // namespace

class ImageExportServiceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // A zone 5 h 30 min east of UTC, so local time visibly differs from UTC.
        qputenv("TZ", "XST-05:30");
        tzset();
    }

    void fileNameUsesLocalTime_data()
    {
        QTest::addColumn<QDateTime>("date");
        QTest::addColumn<QString>("expected");
        QTest::newRow("local") << QDateTime(QDate(2025, 3, 7), QTime(14, 5, 9))
                               << QStringLiteral("Lumisnap 2025-03-07 at 14.05.09.png");
        QTest::newRow("utc shown in local time") << QDateTime(QDate(2025, 3, 7), QTime(8, 35, 9), Qt::UTC)
                                                 << QStringLiteral("Lumisnap 2025-03-07 at 14.05.09.png");
        QTest::newRow("late utc is the next local day")
            << QDateTime(QDate(2024, 12, 31), QTime(23, 0, 0), Qt::UTC)
            << QStringLiteral("Lumisnap 2025-01-01 at 04.30.00.png");
    }

    void fileNameUsesLocalTime()
    {
        QFETCH(QDateTime, date);
        QFETCH(QString, expected);
        QCOMPARE(ImageExportService::fileName(date), expected);
    }

    void savesInTheSameSecondNeverOverwrite()
    {
        QTemporaryDir dir;
        const ImageExportService service(QUrl::fromLocalFile(dir.path()));
        const QDateTime when(QDate(2025, 3, 7), QTime(14, 5, 9));
        const QString stem = dir.filePath(QStringLiteral("Lumisnap 2025-03-07 at 14.05.09"));
        // An unrelated file already holds the fourth name.
        QFile unrelated(stem + QStringLiteral(".4.png"));
        QVERIFY(unrelated.open(QIODevice::WriteOnly));
        unrelated.write("not ours");
        unrelated.close();

        const QList<QImage> images = {opaqueImage({10, 10}, Qt::red), opaqueImage({11, 10}, Qt::green),
                                      opaqueImage({12, 10}, Qt::blue), opaqueImage({13, 10}, Qt::white)};
        QStringList paths;
        for (const QImage &image : images) {
            const Expected<QUrl> url = service.save(image, when);
            QVERIFY2(url.hasValue(), qPrintable(url ? QString() : url.error().message()));
            paths << url->toLocalFile();
        }
        QCOMPARE(paths, QStringList({stem + QStringLiteral(".png"), stem + QStringLiteral(".2.png"),
                                     stem + QStringLiteral(".3.png"), stem + QStringLiteral(".5.png")}));
        // Every file still holds its own image, and the unrelated one its bytes.
        for (int i = 0; i < images.size(); ++i)
            QCOMPARE(QImage::fromData(readAll(paths[i]), "png").convertToFormat(images[i].format()),
                     images[i]);
        QCOMPARE(readAll(unrelated.fileName()), QByteArray("not ours"));
    }

    void saveCreatesAMissingFolder()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("home/user/Downloads"));
        const ImageExportService service(QUrl::fromLocalFile(folder));
        const Expected<QUrl> url = service.save(opaqueImage(), QDateTime::currentDateTime());
        QVERIFY(url.hasValue());
        QCOMPARE(QFileInfo(url->toLocalFile()).absolutePath(), folder);
        QVERIFY(QFileInfo::exists(url->toLocalFile()));
    }

    void saveFailuresWriteNothing_data()
    {
        QTest::addColumn<QString>("folder"); // relative to a fresh temporary folder
        QTest::addColumn<QImage>("image");
        QTest::addColumn<bool>("emptyCapture");
        QTest::addColumn<QString>("reason"); // what the message says, if it matters
        QTest::newRow("no pixels") << QStringLiteral("out") << QImage() << true << QString();
        // A regular file stands where a parent folder should be created.
        QTest::newRow("uncreatable folder")
            << QStringLiteral("blocker/out") << opaqueImage() << false << QString();
        // The folder, or a folder above it, is a symbolic link to nothing.
        QTest::newRow("dangling symbolic link")
            << QStringLiteral("dangling") << opaqueImage() << false
            << QStringLiteral("“DIR/dangling” is a symbolic link to “DIR/nowhere”, "
                              "which does not exist");
        QTest::newRow("dangling symbolic link above")
            << QStringLiteral("dangling/out") << opaqueImage() << false
            << QStringLiteral("“DIR/dangling” is a symbolic link to “DIR/nowhere”, which does not exist");
    }

    void saveFailuresWriteNothing()
    {
        QFETCH(QString, folder);
        QFETCH(QImage, image);
        QFETCH(bool, emptyCapture);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QFile blocker(dir.filePath(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QVERIFY(
            QFile::link(dir.filePath(QStringLiteral("nowhere")), dir.filePath(QStringLiteral("dangling"))));
        reason.replace(QLatin1String("DIR"), dir.path());
        const ImageExportService service(QUrl::fromLocalFile(dir.filePath(folder)));
        const Expected<QUrl> url = service.save(image, QDateTime::currentDateTime());
        QVERIFY(!url.hasValue());
        QCOMPARE(url.error().is(CaptureError::emptyCapture), emptyCapture);
        QCOMPARE(url.error().isSystemError(), !emptyCapture);
        QVERIFY(!url.error().message().isEmpty());
        QVERIFY2(url.error().message().contains(reason), qPrintable(url.error().message()));
        QVERIFY(!QFileInfo::exists(dir.filePath(folder)));
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("nowhere"))));
    }

    void unwritableFolderReportsTheSystemError()
    {
        if (::geteuid() == 0)
            QSKIP("permissions do not bind root");
        QTemporaryDir dir;
        QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        const ImageExportService service(QUrl::fromLocalFile(dir.path()));
        const Expected<QUrl> url = service.save(opaqueImage(), QDateTime::currentDateTime());
        QFile::setPermissions(dir.path(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QVERIFY(!url.hasValue());
        QVERIFY(url.error().isSystemError());
        QVERIFY2(url.error().message().contains(QStringLiteral("Permission denied")),
                 qPrintable(url.error().message()));
        QVERIFY(QDir(dir.path()).isEmpty());
    }

    void aFailedWriteLeavesNoTruncatedFile()
    {
        // The file size limit makes writes past 4 KiB fail, as a full disk would.
        QTemporaryDir dir;
        const ImageExportService service(QUrl::fromLocalFile(dir.path()));
        QImage noisy(256, 256, QImage::Format_RGB32);
        for (int y = 0; y < noisy.height(); ++y)
            for (int x = 0; x < noisy.width(); ++x)
                noisy.setPixel(x, y, qRgb((x * 7919 + y * 104729) & 0xff, (x * y) & 0xff, (x ^ y) & 0xff));
        rlimit previous{};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &previous), 0);
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = previous;
        small.rlim_cur = 4096;
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
        const Expected<QUrl> url = service.save(noisy, QDateTime::currentDateTime());
        ::setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previousHandler);
        QVERIFY(!url.hasValue());
        QVERIFY(url.error().isSystemError());
        QVERIFY(QDir(dir.path()).isEmpty());
    }

    void outputFolderDefaultsToDownloads()
    {
        QTemporaryDir home;
        const QByteArray previousHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(home.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral(".config"))));
        const QString folder = ImageExportService().outputDirectoryURL().toLocalFile();
        qputenv("HOME", previousHome);
        qunsetenv("XDG_CONFIG_HOME");
        QCOMPARE(folder, home.filePath(QStringLiteral("Downloads")));
    }

    void dragFileIsReusedUntilTheContentChanges()
    {
        QTemporaryDir dir;
        const ImageExportService service(std::nullopt, dir.path());
        CaptureItem item(opaqueImage());

        const Expected<QUrl> first = service.temporaryDragFile(item);
        QVERIFY(first.hasValue());
        const QString path = first->toLocalFile();
        QCOMPARE(QFileInfo(path).fileName(),
                 QStringLiteral("Lumisnap-%1.png").arg(item.id.toString(QUuid::WithoutBraces).toUpper()));
        QCOMPARE(modeOf(path), mode_t(0600));
        QCOMPARE(modeOf(QFileInfo(path).absolutePath()), mode_t(0700));
        QCOMPARE(QImage::fromData(readAll(path), "png").convertToFormat(item.baseImage.format()),
                 item.baseImage);

        // Unchanged: the very same file, not rewritten (a marker we put in it survives).
        QFile marker(path);
        QVERIFY(marker.open(QIODevice::Append));
        marker.write("marker");
        marker.close();
        const Expected<QUrl> second = service.temporaryDragFile(item);
        QVERIFY(second.hasValue());
        QCOMPARE(*second, *first);
        QVERIFY(readAll(path).endsWith("marker"));

        // Changed: rendered again, and a fresh file of the new image.
        item.setAnnotations({rectangleMark()});
        QVERIFY(!QFileInfo::exists(path));
        const Expected<QUrl> third = service.temporaryDragFile(item);
        QVERIFY(third.hasValue());
        QVERIFY(!item.needsRender);
        const QImage dragged = QImage::fromData(readAll(third->toLocalFile()), "png");
        QCOMPARE(dragged.convertToFormat(QImage::Format_ARGB32_Premultiplied),
                 item.image().convertToFormat(QImage::Format_ARGB32_Premultiplied));
        QVERIFY(dragged.convertToFormat(item.baseImage.format()) != item.baseImage);

        // Removed by someone else: written again.
        QVERIFY(QFile::remove(third->toLocalFile()));
        const Expected<QUrl> fourth = service.temporaryDragFile(item);
        QVERIFY(fourth.hasValue());
        QVERIFY(QFileInfo::exists(fourth->toLocalFile()));
    }

    void dragFolderMustBeOursAndPrivate()
    {
        QTemporaryDir dir;
        const ImageExportService service(std::nullopt, dir.path());
        const QString folder = dir.filePath(QStringLiteral("lumisnap-%1").arg(::getuid()));

        // A symlink planted under the folder's name is refused, and nothing is written through it.
        QTemporaryDir elsewhere;
        QVERIFY(QFile::link(elsewhere.path(), folder));
        CaptureItem item(opaqueImage());
        const Expected<QUrl> refused = service.temporaryDragFile(item);
        QVERIFY(!refused.hasValue());
        QVERIFY(refused.error().isSystemError());
        QVERIFY(QDir(elsewhere.path()).isEmpty());
        QVERIFY(QFile::remove(folder));

        // A folder of ours whose mode was widened is made private again.
        QVERIFY(QDir().mkdir(folder));
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0755) == 0);
        QVERIFY(service.temporaryDragFile(item).hasValue());
        QCOMPARE(modeOf(folder), mode_t(0700));
    }

    void dragOfAnImageWithoutPixelsFails()
    {
        QTemporaryDir dir;
        const ImageExportService service(std::nullopt, dir.path());
        CaptureItem item{QImage()};
        const Expected<QUrl> url = service.temporaryDragFile(item);
        QVERIFY(!url.hasValue());
        QVERIFY(url.error().is(CaptureError::emptyCapture));
        QVERIFY(!item.temporaryDragURL);
    }

    void renderIfNeeded_data()
    {
        QTest::addColumn<bool>("marked");
        QTest::addColumn<bool>("background");
        QTest::addColumn<QSize>("renderedSize");
        QTest::addColumn<bool>("sameAsBase");
        QTest::newRow("nothing") << false << false << QSize(100, 60) << true;
        QTest::newRow("annotations") << true << false << QSize(100, 60) << false;
        // Border ⌈0.08 × 100⌉ = 8 on each side.
        QTest::newRow("background") << false << true << QSize(116, 76) << false;
    }

    void renderIfNeeded()
    {
        QFETCH(bool, marked);
        QFETCH(bool, background);
        QFETCH(QSize, renderedSize);
        QFETCH(bool, sameAsBase);
        const ImageExportService service;
        CaptureItem item(opaqueImage({100, 60}));
        item.setAnnotations(marked ? QList<Annotation>{rectangleMark()} : QList<Annotation>());
        item.setUsesGradientBackground(background);
        item.setHasUnsavedChanges(false);
        QVERIFY(item.needsRender);

        QVERIFY(service.renderIfNeeded(item).hasValue());
        QVERIFY(!item.needsRender);
        QVERIFY(item.hasUnsavedChanges());
        QCOMPARE(item.image().size(), renderedSize);
        const QImage rendered = item.image().convertToFormat(item.baseImage.format());
        QCOMPARE(rendered == item.baseImage, sameAsBase);

        // Nothing changed since: no render at all, the image object stays.
        const qint64 key = item.image().cacheKey();
        item.setHasUnsavedChanges(false);
        QVERIFY(service.renderIfNeeded(item).hasValue());
        QCOMPARE(item.image().cacheKey(), key);
        QVERIFY(!item.hasUnsavedChanges());
    }

    void renderFailureLeavesTheItemAsItWas()
    {
        const ImageExportService service;
        CaptureItem item{QImage()};
        item.setAnnotations({rectangleMark()});
        const Expected<void> result = service.renderIfNeeded(item);
        QVERIFY(!result.hasValue());
        QVERIFY(result.error().is(CaptureError::emptyCapture));
        QVERIFY(item.needsRender);
        QVERIFY(item.image().isNull());
    }
};

QTEST_MAIN(ImageExportServiceTest)
#include "tst_image_export_service.moc"
