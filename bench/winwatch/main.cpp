// Measures a program's start from the outside, under an X server: the time from exec to the first
// window it maps, and its resident memory once it has settled, all of it and the private
// (anonymous) part that is the program's own rather than shared library and font pages, and the
// processor time its threads had used when the window mapped (on a busy machine the wall time
// also counts the waits for a core). One line per run:
//   window_ms <ms> rss_kib <KiB> anon_kib <KiB> cpu_ms <ms>
//   linechat_winwatch <program> [arguments...]
#include "Clock.h"

#include <X11/Xlib.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <string>
#include <sys/select.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kMapTimeoutMs = 20000;
// Time for the program to finish what it does after the window appears (first paint, fonts).
constexpr int kSettleMs = 1000;
constexpr int kExitTimeoutMs = 5000;

// A "<name>: <n> kB" field of /proc/<pid>/status, or -1.
long StatusKiB(pid_t pid, const std::string& name) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    const std::string key = name + ':';
    for (std::string line; std::getline(status, line);)
        if (line.rfind(key, 0) == 0)
            return std::stol(line.substr(key.size()));
    return -1;
}

// Processor time of all the process's threads so far, from each one's schedstat; -1 on failure.
std::int64_t ProcessorNs(pid_t pid) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* directory = opendir(tasks.c_str());
    if (directory == nullptr)
        return -1;
    std::int64_t total = 0;
    while (const dirent* entry = readdir(directory)) {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream schedstat(tasks + '/' + entry->d_name + "/schedstat");
        std::int64_t running = 0;
        if (schedstat >> running)
            total += running;
    }
    closedir(directory);
    return total;
}

// Waits for the first MapNotify among the root window's children. Returns its time or 0.
std::int64_t WaitForMap(Display* display) {
    const std::int64_t deadline = testkit::NowNs() + std::int64_t(kMapTimeoutMs) * 1000000;
    const int fd = ConnectionNumber(display);
    while (testkit::NowNs() < deadline) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify)
                return testkit::NowNs();
        }
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(fd, &readable);
        timeval wait{0, 1000};
        select(fd + 1, &readable, nullptr, nullptr, &wait);
    }
    return 0;
}

void EndChild(pid_t pid) {
    kill(pid, SIGTERM);
    for (int waited = 0; waited < kExitTimeoutMs; waited += 10) {
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        usleep(10000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <program> [arguments...]\n", argv[0]);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "cannot open the X display\n");
        return 1;
    }
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);
    const std::int64_t start = testkit::NowNs();
    const pid_t pid = fork();
    if (pid < 0) {
        std::perror("fork");
        return 1;
    }
    if (pid == 0) {
        execv(argv[1], argv + 1);
        std::perror("execv");
        _exit(127);
    }
    const std::int64_t mapped = WaitForMap(display);
    const std::int64_t processor = ProcessorNs(pid);
    usleep(kSettleMs * 1000);
    const long resident = StatusKiB(pid, "VmRSS");
    const long anonymous = StatusKiB(pid, "RssAnon");
    EndChild(pid);
    XCloseDisplay(display);
    if (mapped == 0) {
        std::fprintf(stderr, "no window within %d ms\n", kMapTimeoutMs);
        return 1;
    }
    if (resident < 0 || anonymous < 0 || processor < 0) {
        std::fprintf(stderr, "no memory or processor figures in /proc/%d\n", int(pid));
        return 1;
    }
    std::printf("window_ms %.1f rss_kib %ld anon_kib %ld cpu_ms %.1f\n", double(mapped - start) / 1e6,
                resident, anonymous, double(processor) / 1e6);
    return 0;
}
