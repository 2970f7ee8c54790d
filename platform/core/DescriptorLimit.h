#pragma once

namespace platform {

// Raises the soft limit on open descriptors to the hard limit, so that a server can hold as many
// clients as the system allows. Returns the soft limit now in force.
long RaiseDescriptorLimit();

} // namespace platform
