#pragma once

#include "core/alert_presenter.h"

namespace lumisnap {

// Alerts as application-modal message boxes with a warning icon.
class MessageBoxPresenter : public AlertPresenter {
public:
    int showAlert(const AlertRequest &alert) override;
};

} // namespace lumisnap
