#include "platform/x11/x11_platform.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>

#include <algorithm>
#include <vector>

namespace lumisnap {

bool X11Platform::openUrl(const QUrl &url)
{
    // The desktop's URL handlers need a GUI application.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return false;
    return QDesktopServices::openUrl(url);
}

bool X11Platform::relaunch(const QStringList &arguments)
{
    if (!QCoreApplication::instance())
        return false;
    return QProcess::startDetached(QCoreApplication::applicationFilePath(), arguments);
}

int X11Platform::showAlert(const AlertRequest &alert)
{
    const int lastIndex = std::max(0, int(alert.buttons.size()) - 1);
    // Without widgets nobody can answer: take the last, cancel-like, button.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return lastIndex;

    QMessageBox box;
    box.setIcon(QMessageBox::Warning);
    box.setText(alert.message);
    box.setInformativeText(alert.informativeText);
    std::vector<QPushButton *> buttons;
    for (int i = 0; i < alert.buttons.size(); ++i) {
        const auto role = i == 0                          ? QMessageBox::AcceptRole
                          : i == alert.buttons.size() - 1 ? QMessageBox::RejectRole
                                                          : QMessageBox::ActionRole;
        buttons.push_back(box.addButton(alert.buttons[i], role));
    }
    if (buttons.empty())
        buttons.push_back(box.addButton(QMessageBox::Ok));
    box.setDefaultButton(buttons.front());
    box.setEscapeButton(buttons.back());
    box.exec();
    const auto chosen = std::find(buttons.begin(), buttons.end(), box.clickedButton());
    return chosen == buttons.end() ? lastIndex : int(chosen - buttons.begin());
}

} // namespace lumisnap
