#pragma once

#include <QIcon>

namespace server {

// The server window's small pictures, 16 x 16, drawn here rather than loaded from files.
class ServerIcons {
public:
    static constexpr int kSize = 16;

    // "Listen": a dish aerial on its stand.
    static QIcon DishAerial();
    // "Exit": a laboratory flask.
    static QIcon Flask();
    // The tree's entries: a globe. It looks the same whether its entry is selected or not.
    static QIcon Globe();
};

} // namespace server
