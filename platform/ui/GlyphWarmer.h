#pragma once

#include <QDeadlineTimer>
#include <QFont>
#include <QStringView>
#include <vector>

namespace platform {

// Measures each character once with a font, a few at a time, so that a text's layout after it
// finds every glyph already loaded. The first measurement of a glyph is what costs: some 20 µs a
// Chinese glyph, so a layout of a thousand characters new to the process would hold the window
// for tens of milliseconds in one go, where warming them first can be spread over many passes.
class GlyphWarmer {
public:
    // Characters measured in one go, between two looks at the deadline.
    static constexpr qsizetype kRunChars = 64;

    // Measures the characters of text that this warmer has not measured yet, at least one run,
    // and more while the deadline has not passed. True when every character of text is measured.
    bool Measure(const QFont& font, QStringView text, const QDeadlineTimer& deadline);

private:
    bool IsMeasured(char32_t c) const { return c < measured_.size() && measured_[c]; }
    void Forget(const QFont& font);

    QFont font_;
    std::vector<bool> measured_; // by code point
};

} // namespace platform
