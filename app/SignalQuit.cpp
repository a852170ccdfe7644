#include "app/SignalQuit.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>

#include "framework/WinApp.h"

namespace varnex {
namespace {

int g_signalPipe[2] = {-1, -1};

// Only async-signal-safe work here: one byte into the pipe, read back in the event loop. The
// interrupted code may be about to read errno, so the write must not change it.
void OnSignal(int) {
    const int saved = errno;
    const char byte = 1;
    (void)!write(g_signalPipe[0], &byte, 1);
    errno = saved;
}

}  // namespace

void QuitOnTerminationSignals() {
    if (g_signalPipe[0] >= 0) return;
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0) return;
    auto* notifier =
        new QSocketNotifier(g_signalPipe[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char byte;
        (void)!read(g_signalPipe[1], &byte, 1);
        // Not quit(), which asks the windows to close: a modal question or the progress window
        // of a job would refuse and keep the program running.
        CWinApp::EndNow();
    });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

}  // namespace varnex
