#include "shell/no_tray_notice.h"

#include "shell/icons.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace lumisnap {

namespace {

const QString notificationService = QStringLiteral("org.freedesktop.Notifications");
// A notification server that takes longer than this is taken for none.
constexpr int notifyTimeoutMs = 10000;

} // namespace

NoTrayNotice::NoTrayNotice(QDBusConnection bus, QObject *parent) : QObject(parent), m_bus(std::move(bus)) {}

NoTrayNotice::~NoTrayNotice()
{
    delete m_window;
}

QString NoTrayNotice::summary()
{
    return tr("Lumisnap is running without a tray icon");
}

QString NoTrayNotice::body()
{
    return tr("This desktop has no tray to show Lumisnap's icon and menu in. Capture from the command line "
              "instead: bind \"lumisnap area\" to a keyboard shortcut in your desktop's keyboard settings "
              "(\"lumisnap --help\" lists the other commands). On GNOME, the AppIndicator extension adds a "
              "tray: install the package gnome-shell-extension-appindicator, then turn the extension on "
              "in Extensions and log in again.");
}

void NoTrayNotice::show()
{
    if (m_shown != Shown::nothing)
        return;
    m_shown = Shown::pending;
    if (!m_bus.isConnected()) {
        showWindow();
        return;
    }
    QDBusMessage notify =
        QDBusMessage::createMethodCall(notificationService, QStringLiteral("/org/freedesktop/Notifications"),
                                       notificationService, QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("io.lumisnap.Lumisnap"));
    notify << QStringLiteral("Lumisnap") << quint32(0) << QStringLiteral("io.lumisnap.Lumisnap") << summary()
           << body() << QStringList() << hints << qint32(0); // until the user closes it
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(notify, notifyTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
        call->deleteLater();
        const QDBusPendingReply<quint32> reply = *call;
        if (reply.isError()) {
            // No server on this bus (or one that failed): the window says it instead.
            showWindow();
            return;
        }
        m_shown = Shown::notification;
        Q_EMIT delivered(m_shown);
    });
}

void NoTrayNotice::showWindow()
{
    // A dialog of a fixed size: tiling window managers (sway) float it instead of giving it a
    // column of the screen.
    auto *window = new QWidget(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(summary());
    window->setWindowIcon(applicationIcon());
    auto *layout = new QVBoxLayout(window);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    auto *text = new QLabel(body(), window);
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text->setFixedWidth(420);
    layout->addWidget(text);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, window);
    connect(buttons, &QDialogButtonBox::accepted, window, &QWidget::close);
    layout->addWidget(buttons);
    m_window = window;
    m_shown = Shown::window;
    window->show();
    Q_EMIT delivered(m_shown);
}

} // namespace lumisnap
