#pragma once

#include <algorithm>
#include <vector>

namespace bench {

// The middle value (the upper one of an even count); 0 when there is none.
template <typename Value> double Median(std::vector<Value> values) {
    if (values.empty())
        return 0;
    const auto middle = values.begin() + std::ptrdiff_t(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return double(*middle);
}

} // namespace bench
