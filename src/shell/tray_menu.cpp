#include "shell/tray_menu.h"

#include "app/capture_store.h"
#include "render/symbols.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>

namespace lumisnap {

namespace {

// Runs `start` where the desktop allows it; elsewhere says plainly why it cannot.
void startUnlessUnavailable(CaptureStore &store, const char *title, QString SessionTraits::*reason,
                            void (CaptureStore::*start)())
{
    if (const QString why = store.platform().sessionTraits().*reason; !why.isEmpty()) {
        store.showAlert(
            {QCoreApplication::translate("lumisnap::TrayMenu", "%1 is not available on this desktop")
                 .arg(QCoreApplication::translate("lumisnap::TrayMenu", title)),
             why,
             {QCoreApplication::translate("lumisnap::TrayMenu", "OK")}});
        return;
    }
    (store.*start)();
}

} // namespace

TrayMenu::TrayMenu(CaptureStore &store, std::function<void()> openSettings, std::function<void()> quit,
                   QObject *parent)
    : QObject(parent), m_store(store)
{
    struct Item {
        Entry entry;
        const char *title;
        const char *icon;
        const char *shortcut;
        std::function<void()> run;
    };
    const Item items[] = {
        {captureArea, QT_TRANSLATE_NOOP("lumisnap::TrayMenu", "Capture Area"), "capture-area", "Ctrl+1",
         [&store] {
             store.captureArea();
         }},
        {captureWindow, QT_TRANSLATE_NOOP("lumisnap::TrayMenu", "Capture Window"), "capture-window", "Ctrl+2",
         [&store] {
             startUnlessUnavailable(store, "Capture Window", &SessionTraits::windowSelectionUnavailable,
                                    &CaptureStore::captureWindow);
         }},
        {captureFullScreen, QT_TRANSLATE_NOOP("lumisnap::TrayMenu", "Capture Full Screen"),
         "capture-full-screen", "Ctrl+3",
         [&store] {
             store.captureFullScreen();
         }},
        {captureScrollingArea, QT_TRANSLATE_NOOP("lumisnap::TrayMenu", "Capture Scrolling Area"),
         "capture-scrolling-area", "Ctrl+4",
         [&store] {
             startUnlessUnavailable(store, "Capture Scrolling Area",
                                    &SessionTraits::scrollingCaptureUnavailable,
                                    &CaptureStore::captureScrollingArea);
         }},
        {openRecentCaptures, QT_TRANSLATE_NOOP("lumisnap::TrayMenu", "Open Recent Captures"),
         "recent-captures", nullptr,
         [&store] {
             store.showTray();
         }},
        {settings, QT_TRANSLATE_NOOP("lumisnap::TrayMenu", "Settings…"), "settings", "Ctrl+,",
         std::move(openSettings)},
        {TrayMenu::quit, QT_TRANSLATE_NOOP("lumisnap::TrayMenu", "Quit Lumisnap"), "quit", "Ctrl+Q",
         std::move(quit)},
    };
    for (const Item &item : items) {
        if (item.entry == openRecentCaptures || item.entry == TrayMenu::quit)
            m_menu.addSeparator();
        QAction *action =
            m_menu.addAction(symbolIcon(QString::fromLatin1(item.icon), m_menu.palette()), tr(item.title));
        if (item.shortcut) {
            action->setShortcut(QKeySequence(QString::fromLatin1(item.shortcut)));
            action->setShortcutVisibleInContextMenu(true);
        }
        connect(action, &QAction::triggered, this, item.run);
        m_actions[item.entry] = action;
    }
    connect(&store, &CaptureStore::isCapturingChanged, this, &TrayMenu::updateEnabledStates);
    connect(&store, &CaptureStore::itemsChanged, this, &TrayMenu::updateEnabledStates);
    connect(&m_menu, &QMenu::aboutToShow, this, &TrayMenu::updateEnabledStates);
    // Where Capture Window works differently (the desktop's own dialog picks the window), its
    // entry says so.
    if (const QString note = store.platform().sessionTraits().windowSelectionNote; !note.isEmpty()) {
        m_actions[captureWindow]->setToolTip(note);
        m_menu.setToolTipsVisible(true);
    }
    m_menu.installEventFilter(this);
    updateEnabledStates();
}

bool TrayMenu::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != &m_menu || event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    // An open popup menu takes the keyboard: its entries' shortcuts are ours to run.
    const QKeySequence pressed(static_cast<QKeyEvent *>(event)->keyCombination());
    for (QAction *action : m_actions) {
        if (action->shortcut().isEmpty() || action->shortcut() != pressed)
            continue;
        if (action->isEnabled()) {
            m_menu.hide();
            action->trigger();
        }
        return true;
    }
    return false;
}

TrayMenu::~TrayMenu() = default;

void TrayMenu::updateEnabledStates()
{
    const bool capturing = m_store.isCapturing();
    for (Entry entry : {captureArea, captureWindow, captureFullScreen, captureScrollingArea})
        m_actions[entry]->setEnabled(!capturing);
    m_actions[openRecentCaptures]->setEnabled(!m_store.items().isEmpty());
}

} // namespace lumisnap
