#pragma once

#include <QList>
#include <QTimer>

class QTreeWidget;
class QTreeWidgetItem;

namespace server {

// Puts new entries under a parent in the list. The list lays out every entry again after each
// insertion, which costs more the longer the list is; so while connections keep coming, their
// entries wait and go in together every kBatchMs, too soon apart for an eye to tell. An entry after
// a quiet spell goes in at once.
class ListingBatch {
public:
    static constexpr int kBatchMs = 50;

    ListingBatch(QTreeWidget& list, QTreeWidgetItem& parent);
    ~ListingBatch(); // frees the entries still waiting
    ListingBatch(const ListingBatch&) = delete;
    ListingBatch& operator=(const ListingBatch&) = delete;

    // Takes the entry, which has no parent yet; it is listed after those added before it.
    void Add(QTreeWidgetItem* entry);
    // Frees the entry, listed or still waiting.
    void Remove(QTreeWidgetItem* entry);

private:
    void ListWaiting();
    void List(const QList<QTreeWidgetItem*>& entries);

    QTreeWidget& list_;
    QTreeWidgetItem& parent_;
    QList<QTreeWidgetItem*> waiting_;
    // Runs while entries keep coming: each tick lists those that came since the last one, and a tick
    // with none ends the burst.
    QTimer tick_;
};

} // namespace server
