#pragma once

#include "tray/tray_layout.h"

#include <QAbstractButton>
#include <QString>

namespace lumisnap {

// One of the card's four actions: a symbol above its title.
class TrayActionButton : public QAbstractButton {
    Q_OBJECT
public:
    TrayActionButton(TraySymbol symbol, const QString &title, QWidget *parent = nullptr);
    TraySymbol symbol() const { return m_symbol; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    TraySymbol m_symbol;
};

} // namespace lumisnap
