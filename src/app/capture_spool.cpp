#include "app/capture_spool.h"

#include "core/logging.h"
#include "core/parallel_for.h"
#include "core/png_encoder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaObject>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <QCoreApplication>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumisnap {

namespace {

// The worker's niceness: behind the interface, ahead of batch work.
constexpr int spoolNiceness = 5;

// The longest wait before a failed write is tried again, in milliseconds.
constexpr int maximumRetryInterval = 16 * 1000;

const QString imageSuffix = QStringLiteral(".png");
const QString sideSuffix = QStringLiteral(".json");

QString systemMessage(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// An open descriptor, closed when it goes.
struct Descriptor {
    int fd = -1;
    explicit Descriptor(int fd) : fd(fd) {}
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

bool writeAll(int fd, const char *data, qsizetype size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size_t(size));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

QJsonArray point(QPointF p)
{
    return QJsonArray{p.x(), p.y()};
}

std::optional<QPointF> pointFrom(const QJsonValue &value)
{
    const QJsonArray array = value.toArray();
    if (array.size() != 2 || !array[0].isDouble() || !array[1].isDouble())
        return std::nullopt;
    return QPointF(array[0].toDouble(), array[1].toDouble());
}

std::optional<Annotation> annotationFrom(const QJsonObject &object)
{
    Annotation mark;
    mark.id = QUuid::fromString(object.value(QLatin1String("id")).toString());
    const auto tool = annotationToolFromRawValue(object.value(QLatin1String("tool")).toString());
    const auto color = annotationColorFromRawValue(object.value(QLatin1String("color")).toString());
    const auto width = strokeWidthFromRawValue(object.value(QLatin1String("width")).toString());
    const auto start = pointFrom(object.value(QLatin1String("start")));
    const auto end = pointFrom(object.value(QLatin1String("end")));
    if (mark.id.isNull() || !tool || !color || !width || !start || !end)
        return std::nullopt;
    mark.tool = *tool;
    mark.color = *color;
    mark.width = *width;
    mark.start = *start;
    mark.end = *end;
    mark.text = object.value(QLatin1String("text")).toString();
    return mark;
}

// Reads a side file into `entry`; false when it is not one.
bool readSideFile(const QByteArray &data, CaptureSpool::Entry &entry)
{
    const QJsonObject object = QJsonDocument::fromJson(data).object();
    const QDateTime createdAt =
        QDateTime::fromString(object.value(QLatin1String("createdAt")).toString(), Qt::ISODateWithMs);
    const auto style = backgroundStyleFromRawValue(object.value(QLatin1String("backgroundStyle")).toString());
    if (!createdAt.isValid() || !style)
        return false;
    QList<Annotation> annotations;
    for (const auto &value : object.value(QLatin1String("annotations")).toArray()) {
        const std::optional<Annotation> mark = annotationFrom(value.toObject());
        if (!mark)
            return false;
        annotations << *mark;
    }
    entry.createdAt = createdAt;
    entry.devicePixelRatio = object.value(QLatin1String("devicePixelRatio")).toDouble(1.0);
    entry.annotations = annotations;
    entry.usesGradientBackground = object.value(QLatin1String("usesGradientBackground")).toBool();
    entry.backgroundStyle = *style;
    const QString file = object.value(QLatin1String("file")).toString();
    entry.fileURL = file.isEmpty() ? std::nullopt : std::optional<QUrl>(QUrl(file));
    return true;
}

} // namespace

CaptureSpool::CaptureSpool(QString folder, QObject *parent, std::chrono::milliseconds retryAfter)
    : QObject(parent), m_folder(std::move(folder)), m_retryAfter(retryAfter), m_worker([this] { work(); })
{
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &CaptureSpool::retryUnwritten);
}

CaptureSpool::~CaptureSpool()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_worker.join();
}

QString CaptureSpool::defaultFolder()
{
    // A relative XDG_STATE_HOME is invalid and ignored, as the base directory rules say.
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty() || !QDir::isAbsolutePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/lumisnap");
}

QByteArray CaptureSpool::sideFile(const CaptureItem &item)
{
    QJsonArray annotations;
    for (const Annotation &mark : item.annotations()) {
        annotations.append(QJsonObject{
            {QStringLiteral("id"), mark.id.toString(QUuid::WithoutBraces)},
            {QStringLiteral("tool"), rawValue(mark.tool)},
            {QStringLiteral("start"), point(mark.start)},
            {QStringLiteral("end"), point(mark.end)},
            {QStringLiteral("color"), rawValue(mark.color)},
            {QStringLiteral("width"), rawValue(mark.width)},
            {QStringLiteral("text"), mark.text},
        });
    }
    QJsonObject object{
        {QStringLiteral("createdAt"), item.createdAt.toString(Qt::ISODateWithMs)},
        {QStringLiteral("devicePixelRatio"), item.baseImage.devicePixelRatio()},
        {QStringLiteral("annotations"), annotations},
        {QStringLiteral("usesGradientBackground"), item.usesGradientBackground()},
        {QStringLiteral("backgroundStyle"), rawValue(item.backgroundStyle())},
    };
    if (item.fileURL)
        object.insert(QStringLiteral("file"), item.fileURL->toString());
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

void CaptureSpool::keep(const CaptureItem &item)
{
    const QString name = item.id.toString(QUuid::WithoutBraces);
    const QByteArray side = sideFile(item);
    std::optional<QImage> image;
    if (!m_kept.contains(item.id)) {
        m_kept.insert(item.id);
        image = item.baseImage; // shared, not copied: the image as taken never changes
        const std::lock_guard lock(m_mutex);
        m_removed.remove(name);
    }
    post([this, name, files = Unwritten{image, {}, side}] {
        if (const std::optional<Error> error = writeFiles(name, files))
            writeFailedOnWorker(*error, false);
    });
}

std::optional<Error> CaptureSpool::writeFiles(const QString &name, Unwritten files)
{
    {
        const std::lock_guard lock(m_mutex);
        if (m_removed.contains(name)) {
            m_unwritten.erase(name);
            return std::nullopt;
        }
        // The image of a write that failed goes with this one.
        if (const auto unwritten = m_unwritten.find(name); unwritten != m_unwritten.end() && !files.image) {
            files.image = unwritten->second.image;
            files.png = unwritten->second.png;
        }
    }
    // The side file first: small, and the image is restored without it should the image be the
    // one interrupted.
    Expected<void> written = writeFile(name + sideSuffix, files.side);
    if (written && files.image) {
        // One core fewer than the machine has: the interface keeps one for itself while a
        // capture is written, rather than waiting for an encoding thread's turn to end.
        if (files.png.isEmpty())
            files.png = encodePng(*files.image, {}, std::max(1, availableCores() - 1));
        written = files.png.isEmpty() ? Expected<void>(Error::system(QCoreApplication::translate(
                                            "lumisnap::CaptureSpool", "the capture has no pixels")))
                                      : writeFile(name + imageSuffix, files.png);
    }
    if (written)
        qCDebug(logStore) << "spooled" << name << (files.image ? "with its image" : "(marks only)");
    {
        const std::lock_guard lock(m_mutex);
        // Removed meanwhile: its files go, and nothing is tried again.
        if (written || m_removed.contains(name)) {
            m_unwritten.erase(name);
            return std::nullopt;
        }
        m_unwritten[name] = std::move(files);
    }
    qCWarning(logStore) << "spool write of" << name << "failed:" << written.error().message();
    return written.error();
}

void CaptureSpool::writeFailedOnWorker(const Error &error, bool retry)
{
    QMetaObject::invokeMethod(
        this,
        [this, error, retry] {
            // Each round of attempts that fails again waits twice as long as the one before: a
            // folder that stays unwritable costs little.
            if (retry)
                m_retry.setInterval(std::min(m_retry.interval() * 2, maximumRetryInterval));
            else if (!m_retry.isActive())
                m_retry.setInterval(m_retryAfter);
            if (!m_retry.isActive())
                m_retry.start();
            if (!retry)
                Q_EMIT writeFailed(error);
        },
        Qt::QueuedConnection);
}

void CaptureSpool::retryUnwritten()
{
    post([this] {
        std::map<QString, Unwritten> unwritten;
        {
            const std::lock_guard lock(m_mutex);
            unwritten = m_unwritten;
        }
        std::optional<Error> failure;
        for (const auto &[name, files] : unwritten) {
            if (std::optional<Error> error = writeFiles(name, files))
                failure = std::move(error);
        }
        if (failure)
            writeFailedOnWorker(*failure, true);
    });
}

bool CaptureSpool::isUnwritten(const QUuid &id)
{
    const std::lock_guard lock(m_mutex);
    return m_unwritten.count(id.toString(QUuid::WithoutBraces)) != 0;
}

void CaptureSpool::remove(const QUuid &id)
{
    if (!m_kept.remove(id))
        return;
    const QString name = id.toString(QUuid::WithoutBraces);
    {
        const std::lock_guard lock(m_mutex);
        m_removed.insert(name);
        m_unwritten.erase(name);
    }
    post(
        [this, name] {
            // The image first: a side file alone is never restored.
            const QByteArray folder = QFile::encodeName(m_folder);
            const Descriptor dir(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            if (dir.fd < 0)
                return;
            ::unlinkat(dir.fd, QFile::encodeName(name + imageSuffix).constData(), 0);
            ::unlinkat(dir.fd, QFile::encodeName(name + sideSuffix).constData(), 0);
            ::fsync(dir.fd);
            qCDebug(logStore) << "removed" << name << "from the spool";
        },
        true);
}

void CaptureSpool::post(std::function<void()> job, bool first)
{
    {
        const std::lock_guard lock(m_mutex);
        if (first)
            m_jobs.push_front(std::move(job));
        else
            m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

void CaptureSpool::waitForWrites()
{
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return m_jobs.empty() && !m_busy; });
}

void CaptureSpool::work()
{
    // Below the main thread, so that encoding never takes a core the interface needs; the
    // encoder's helper threads inherit this.
    ::setpriority(PRIO_PROCESS, ::gettid(), spoolNiceness);
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
        if (m_jobs.empty()) // stopping, and every write asked for is done
            return;
        std::function<void()> job = std::move(m_jobs.front());
        m_jobs.pop_front();
        m_busy = true;
        lock.unlock();
        job();
        lock.lock();
        m_busy = false;
        if (m_jobs.empty())
            m_idle.notify_all();
    }
}

Expected<void> CaptureSpool::writeFile(const QString &name, const QByteArray &data)
{
    const auto failure = [this, &name](int error) {
        return Error::system(
            QCoreApplication::translate("lumisnap::CaptureSpool", "Could not keep the capture in “%1”: %2")
                .arg(QDir::toNativeSeparators(m_folder + QLatin1Char('/') + name), systemMessage(error)));
    };
    const QByteArray folder = QFile::encodeName(m_folder);
    // The parents as the user's umask has them; mkdir below says why when they cannot be made.
    QDir().mkpath(QFileInfo(m_folder).path());
    if (::mkdir(folder.constData(), 0700) != 0 && errno != EEXIST)
        return failure(errno);
    const Descriptor dir(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (dir.fd < 0)
        return failure(errno);
    struct stat status {};
    if (::fstat(dir.fd, &status) != 0)
        return failure(errno);
    if (status.st_uid != ::geteuid())
        return failure(EPERM);
    if ((status.st_mode & 07777) != 0700 && ::fchmod(dir.fd, 0700) != 0)
        return failure(errno);

    QByteArray hidden = QFile::encodeName(QLatin1Char('.') + name) + ".XXXXXX";
    QByteArray hiddenPath = folder + '/' + hidden;
    const Descriptor file(::mkostemp(hiddenPath.data(), O_CLOEXEC)); // mode 0600
    if (file.fd < 0)
        return failure(errno);
    hidden = hiddenPath.mid(folder.size() + 1);
    const bool complete = writeAll(file.fd, data.constData(), data.size()) && ::fsync(file.fd) == 0;
    if (!complete) {
        const int error = errno;
        ::unlinkat(dir.fd, hidden.constData(), 0);
        return failure(error);
    }
    if (::renameat(dir.fd, hidden.constData(), dir.fd, QFile::encodeName(name).constData()) != 0) {
        const int error = errno;
        ::unlinkat(dir.fd, hidden.constData(), 0);
        return failure(error);
    }
    if (::fsync(dir.fd) != 0)
        return failure(errno);
    return {};
}

QList<CaptureSpool::Entry> CaptureSpool::restore(QStringList *problems)
{
    waitForWrites();
    QList<Entry> entries;
    QDir dir(m_folder);
    if (!dir.exists())
        return entries;
    const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    QSet<QString> images;
    for (const QFileInfo &file : files) {
        if (file.fileName().startsWith(QLatin1Char('.')))
            QFile::remove(file.filePath()); // left by a write that was interrupted
        else if (file.fileName().endsWith(imageSuffix))
            images.insert(file.completeBaseName());
    }
    for (const QFileInfo &file : files) {
        const QString base = file.completeBaseName();
        if (file.fileName().endsWith(sideSuffix) && !images.contains(base))
            QFile::remove(file.filePath()); // its image never got written, or was removed
    }
    for (const QString &base : images) {
        Entry entry;
        entry.id = QUuid::fromString(base);
        const QString imagePath = dir.filePath(base + imageSuffix);
        if (entry.id.isNull())
            continue;
        QFile side(dir.filePath(base + sideSuffix));
        const bool hasSide = side.open(QIODevice::ReadOnly) && readSideFile(side.readAll(), entry);
        if (!hasSide)
            entry.createdAt = QFileInfo(imagePath).lastModified();
        if (!entry.image.load(imagePath, "PNG")) {
            if (problems)
                *problems << QCoreApplication::translate("lumisnap::CaptureSpool", "“%1” could not be read")
                                 .arg(QDir::toNativeSeparators(imagePath));
            continue;
        }
        if (entry.image.hasAlphaChannel())
            entry.image.convertTo(QImage::Format_ARGB32_Premultiplied);
        entry.image.setDevicePixelRatio(entry.devicePixelRatio);
        m_kept.insert(entry.id);
        entries << entry;
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry &a, const Entry &b) { return a.createdAt < b.createdAt; });
    qCDebug(logStore) << "restored" << entries.size() << "captures from" << m_folder;
    return entries;
}

} // namespace lumisnap
