// One libFuzzer target per property check; the build names the check in LINECHAT_FUZZ_CHECK.
#include "FuzzTarget.h"
#include "TextProperties.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return fuzzing::RunCheck(fuzzing::LINECHAT_FUZZ_CHECK, data, size);
}
