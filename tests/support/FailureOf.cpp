/*
 * Runs fn and returns the message of any platform::Exception it throws; other exceptions pass
 * through to the caller.
 */
#include "FailureOf.h"

#include "Exception.h"

namespace testsupport {

QString FailureOf(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const platform::Exception& failure) {
        return failure.Message();
    }
    return {};
}

} // namespace testsupport
