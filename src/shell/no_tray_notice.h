#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace lumisnap {

// Tells the user, once, that the desktop has no tray to show the program's icon in, and how to
// capture without it: a desktop notification where a notification server runs on the session
// bus, else a small window of its own. Neither waits for an answer nor blocks anything.
class NoTrayNotice : public QObject {
    Q_OBJECT
public:
    explicit NoTrayNotice(QDBusConnection bus, QObject *parent = nullptr);
    ~NoTrayNotice() override;

    static QString summary();
    static QString body();

    // Shows the notice; only the first call does anything.
    void show();

    enum class Shown { nothing, pending, notification, window };
    Shown shown() const { return m_shown; }
    // The window, while it is open.
    QWidget *window() const { return m_window; }

Q_SIGNALS:
    // The notice reached the user, as a notification or as the window.
    void delivered(lumisnap::NoTrayNotice::Shown how);

private:
    void showWindow();

    QDBusConnection m_bus;
    Shown m_shown = Shown::nothing;
    QPointer<QWidget> m_window;
};

} // namespace lumisnap
