#include "shell/message_box_presenter.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>
#include <vector>

namespace lumisnap {

int MessageBoxPresenter::showAlert(const AlertRequest &alert)
{
    const int lastIndex = std::max(0, int(alert.buttons.size()) - 1);
    // Without widgets nobody can answer: take the last, cancel-like, button.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return lastIndex;

    QMessageBox box;
    box.setIcon(QMessageBox::Warning);
    box.setWindowTitle(QStringLiteral("Lumisnap"));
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
