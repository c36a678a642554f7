#pragma once

#include "core/error.h"

#include <QCoroTask>
#include <QDBusConnection>
#include <QDateTime>
#include <QImage>
#include <QString>
#include <QVariantMap>

#include <chrono>

namespace lumisnap {

// What the desktop remembers about letting programs take screenshots without asking.
enum class StoredScreenshotPermission { granted, denied, undecided };

// The desktop's screenshot service, org.freedesktop.portal.Screenshot, on a session bus (or, in
// tests, a peer connection that serves it). A call is non-interactive unless asked: the desktop
// takes the whole desktop without letting the user choose, after its own permission dialog where
// it has one. An interactive call lets the user choose in the desktop's dialog (a window, an area
// or a screen).
class ScreenshotPortal {
public:
    explicit ScreenshotPortal(QDBusConnection bus,
                              QString service = QStringLiteral("org.freedesktop.portal.Desktop"));

    // Whether the portal offers screenshots: its Screenshot interface answers within `timeout`
    // (the first call may start the portal).
    bool isAvailable(std::chrono::milliseconds timeout) const;

    // The permission store's answer for programs outside a sandbox (table and id "screenshot",
    // the application id empty), as GNOME keeps it. Undecided when nothing is stored or the store
    // does not answer within `timeout`.
    StoredScreenshotPermission storedPermission(std::chrono::milliseconds timeout) const;

    // Asks for a screenshot and waits for the desktop's answer until `deadline`; past it the
    // request is closed (dismissing any dialog) and the result is DesktopPictureError::timedOut.
    // Returns the path of the file the desktop wrote. When `interactive`, the user closing the
    // desktop's dialog gives CancelledError::cancelled.
    QCoro::Task<Expected<QString>> requestFile(std::chrono::milliseconds deadline,
                                               bool interactive = false) const;

    // requestFile, then the picture read from that file, which is deleted.
    QCoro::Task<Expected<QImage>> takePicture(std::chrono::milliseconds deadline,
                                              bool interactive = false) const;
    // requestFile, then the bytes of that file, which is deleted, not decoded.
    QCoro::Task<Expected<QByteArray>> takePictureFile(std::chrono::milliseconds deadline) const;

    // The file named by a Request's Response: `response` 0 with a local "uri" in `results`.
    static Expected<QString> fileFromResponse(uint response, const QVariantMap &results);

    // Reads the picture at `path` and deletes the file. Only a file of this user written at or
    // after `requested` is read (a shared path such as /tmp/out.png may hold another user's
    // picture, or an old one); such a file of this user is still deleted.
    static Expected<QImage> takeFile(const QString &path, const QDateTime &requested);
    // As takeFile, but the file's bytes, not decoded.
    static Expected<QByteArray> takeFileBytes(const QString &path, const QDateTime &requested);

private:
    QDBusConnection m_bus;
    QString m_service;
};

} // namespace lumisnap
