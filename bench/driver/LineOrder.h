#pragma once

#include <QStringView>
#include <unordered_map>

namespace bench {

// Checks that each client's lines show in the order it sent them. Every line the load generator
// sends starts with a head "#<client>.<index> "; the heads found whole in each logged text must
// rise for each client. A head cut between two reads is passed over: the byte count and sum that
// the log is also checked against account for what it carried.
class LineOrder {
public:
    void Add(QStringView text);
    // Heads whose index was not above the one before from the same client.
    int Misplaced() const { return misplaced_; }
    int HeadsSeen() const { return heads_; }

private:
    // Reads "<client>.<index> " at `at`; false when the text ends before the blank.
    static bool ReadHead(QStringView text, qsizetype& at, int& client, int& index);
    static bool ReadNumber(QStringView text, qsizetype& at, int& number);

    std::unordered_map<int, int> lastIndex_;
    int misplaced_ = 0;
    int heads_ = 0;
};

} // namespace bench
