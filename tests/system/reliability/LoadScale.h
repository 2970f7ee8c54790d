#pragma once

// Sizes of the heavy cases are multiplied by LINECHAT_RELIABILITY_SCALE (default 1), which the
// sanitized build sets lower.
namespace reliability {

double Scale();

} // namespace reliability
