#pragma once

#include "core/capture_item.h"

#include <QAbstractListModel>
#include <QList>
#include <QPointer>

#include <memory>

namespace lumisnap {

class CaptureStore;

// The store's recent captures as a list model, newest first, one row per capture. Follows the
// store's list with row insertions and removals (a reset only when captures change order) and
// each capture's observable fields with dataChanged.
class CaptureItemListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        IdRole = Qt::UserRole + 1, // QUuid
        ImageRole,                 // QImage: the capture as last rendered
        AutosaveStateRole,         // int: AutosaveState::Kind
        HasUnsavedChangesRole,     // bool
    };

    explicit CaptureItemListModel(CaptureStore &store, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    std::shared_ptr<CaptureItem> itemAt(int row) const { return m_items.value(row); }
    int rowOf(const CaptureItem *item) const;

private:
    void follow();
    void watch(const std::shared_ptr<CaptureItem> &item);
    void changed(const CaptureItem *item, const QList<int> &roles);

    QPointer<CaptureStore> m_store;
    QList<std::shared_ptr<CaptureItem>> m_items;
};

} // namespace lumisnap
