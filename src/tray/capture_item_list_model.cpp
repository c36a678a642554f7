#include "tray/capture_item_list_model.h"

#include "app/capture_store.h"

#include <algorithm>

namespace lumisnap {

CaptureItemListModel::CaptureItemListModel(CaptureStore &store, QObject *parent)
    : QAbstractListModel(parent), m_store(&store), m_items(store.items())
{
    for (const auto &item : m_items)
        watch(item);
    connect(&store, &CaptureStore::itemsChanged, this, &CaptureItemListModel::follow);
}

int CaptureItemListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant CaptureItemListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const CaptureItem &item = *m_items.at(index.row());
    switch (role) {
    case IdRole:
        return item.id;
    case ImageRole:
        return item.image();
    case AutosaveStateRole:
        return int(item.autosaveState().kind());
    case HasUnsavedChangesRole:
        return item.hasUnsavedChanges();
    default:
        return {};
    }
}

QHash<int, QByteArray> CaptureItemListModel::roleNames() const
{
    return {{IdRole, "id"},
            {ImageRole, "image"},
            {AutosaveStateRole, "autosaveState"},
            {HasUnsavedChangesRole, "hasUnsavedChanges"}};
}

int CaptureItemListModel::rowOf(const CaptureItem *item) const
{
    for (int row = 0; row < m_items.size(); ++row) {
        if (m_items.at(row).get() == item)
            return row;
    }
    return -1;
}

void CaptureItemListModel::watch(const std::shared_ptr<CaptureItem> &item)
{
    const CaptureItem *raw = item.get();
    connect(item.get(), &CaptureItem::imageChanged, this, [this, raw] { changed(raw, {ImageRole}); });
    connect(item.get(), &CaptureItem::autosaveStateChanged, this,
            [this, raw] { changed(raw, {AutosaveStateRole}); });
    connect(item.get(), &CaptureItem::hasUnsavedChangesChanged, this,
            [this, raw] { changed(raw, {HasUnsavedChangesRole}); });
}

void CaptureItemListModel::changed(const CaptureItem *item, const QList<int> &roles)
{
    const int row = rowOf(item);
    if (row < 0)
        return;
    const QModelIndex at = index(row);
    Q_EMIT dataChanged(at, at, roles);
}

void CaptureItemListModel::follow()
{
    if (!m_store)
        return;
    const QList<std::shared_ptr<CaptureItem>> next = m_store->items();
    auto contains = [](const QList<std::shared_ptr<CaptureItem>> &list, const CaptureItem *item) {
        return std::any_of(list.begin(), list.end(),
                           [item](const auto &entry) { return entry.get() == item; });
    };

    // Rows that left, from the bottom up, so that the rows above keep their numbers.
    for (int row = int(m_items.size()) - 1; row >= 0; --row) {
        if (contains(next, m_items.at(row).get()))
            continue;
        int first = row;
        while (first > 0 && !contains(next, m_items.at(first - 1).get()))
            --first;
        beginRemoveRows({}, first, row);
        for (int i = row; i >= first; --i)
            disconnect(m_items.at(i).get(), nullptr, this, nullptr);
        m_items.remove(first, row - first + 1);
        endRemoveRows();
        row = first;
    }

    // The captures that stayed must keep their order; otherwise start over.
    QList<std::shared_ptr<CaptureItem>> staying;
    for (const auto &item : next) {
        if (contains(m_items, item.get()))
            staying.append(item);
    }
    if (staying != m_items) {
        beginResetModel();
        for (const auto &item : m_items)
            disconnect(item.get(), nullptr, this, nullptr);
        m_items = next;
        for (const auto &item : m_items)
            watch(item);
        endResetModel();
        return;
    }

    // New rows where they belong, in runs.
    for (int row = 0; row < next.size();) {
        if (row < m_items.size() && m_items.at(row) == next.at(row)) {
            ++row;
            continue;
        }
        int last = row;
        while (last + 1 < next.size() && !contains(m_items, next.at(last + 1).get()))
            ++last;
        beginInsertRows({}, row, last);
        for (int i = row; i <= last; ++i) {
            m_items.insert(i, next.at(i));
            watch(next.at(i));
        }
        endInsertRows();
        row = last + 1;
    }
}

} // namespace lumisnap
