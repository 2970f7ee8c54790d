#pragma once

#include <QString>
#include <functional>
#include <utility>

namespace platform {

// Every entry from the event loop into the programs' own code (a command, a key, a socket
// notification) runs through Run(), so that an exception never crosses Qt's code. A failure ends
// the handler and goes to the failure handler: the application's error report in the programs.
//
// Who wraps what, once:
// - a socket component runs each handler assigned to it with RunAssigned(), and each of its own
//   entries from the event loop with Run(), for the failures it raises itself. So a failing
//   handler ends alone, the component's steps after it still run, and handlers are assigned bare;
// - whoever connects a widget's signal or takes an event from Qt (a command, a key, a timer)
//   wraps that handler with Guarded() or Run() where it connects or takes it.
class HandlerGuard {
public:
    using FailureHandler = std::function<void(const QString& message)>;

    static void SetFailureHandler(FailureHandler handler);
    static void Run(const std::function<void()>& handler) noexcept;
};

// Wraps a handler for Qt's connect(): the returned callable runs it under the guard.
template <class Handler> auto Guarded(Handler handler) {
    return [handler = std::move(handler)]() { HandlerGuard::Run(handler); };
}

// Runs an assigned handler (a socket component's OnRead, say) under the guard; an empty one does
// nothing. Arguments pass by reference, so a handler may change an error code it is given.
template <class Handler, class... Args> void RunAssigned(const Handler& handler, Args&&... args) {
    if (handler)
        HandlerGuard::Run([&] { handler(std::forward<Args>(args)...); });
}

} // namespace platform
