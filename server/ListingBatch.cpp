#include "ListingBatch.h"

#include <QTreeWidget>
#include <utility>

namespace server {

ListingBatch::ListingBatch(QTreeWidget& list, QTreeWidgetItem& parent)
    : list_(list)
    , parent_(parent) {
    tick_.setInterval(kBatchMs);
    QObject::connect(&tick_, &QTimer::timeout, [this] { ListWaiting(); });
}

ListingBatch::~ListingBatch() {
    qDeleteAll(waiting_);
}

void ListingBatch::Add(QTreeWidgetItem* entry) {
    if (tick_.isActive()) {
        waiting_.append(entry);
        return;
    }
    List({entry});
    tick_.start();
}

void ListingBatch::Remove(QTreeWidgetItem* entry) {
    waiting_.removeOne(entry);
    delete entry; // a listed entry leaves the list
}

void ListingBatch::ListWaiting() {
    if (waiting_.isEmpty()) {
        tick_.stop();
        return;
    }
    List(std::exchange(waiting_, {}));
}

void ListingBatch::List(const QList<QTreeWidgetItem*>& entries) {
    parent_.addChildren(entries);
    // The user may have folded the parent; a new entry shows it again. Expanding an expanded
    // entry costs nothing.
    list_.expandItem(&parent_);
}

} // namespace server
