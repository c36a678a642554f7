#pragma once

#include "core/error.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>

namespace lumisnap {

struct AlertRequest {
    QString message;
    QString informativeText;
    QStringList buttons; // the first is the default button, the last the one Escape chooses
};

// Modal alerts are the GUI's business: the store and the windows reach them through this
// interface, which the shell implements with message boxes and tests implement by recording.
class AlertPresenter {
public:
    virtual ~AlertPresenter() = default;
    // Shows a modal alert and returns the index of the button chosen.
    virtual int showAlert(const AlertRequest &alert) = 0;
    // An alert built from an error: its description as the message and one OK button.
    void presentError(const Error &error)
    {
        showAlert(
            {error.message(), QString(), {QCoreApplication::translate("lumisnap::AlertPresenter", "OK")}});
    }
};

} // namespace lumisnap
