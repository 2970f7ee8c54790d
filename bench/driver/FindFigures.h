#pragma once

#include "Suite.h"

namespace bench {

class ResultTable;

// B11: a find in the server window's full log (64 MiB) for a word that occurs rarely, beside a
// plain case-insensitive QString::indexOf over the same text in the same run.
class FindFigures {
public:
    FindFigures(const Suite::Options& options, ResultTable& table);
    void RareWord();

private:
    const Suite::Options& options_;
    ResultTable& table_;
};

} // namespace bench
