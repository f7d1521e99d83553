/*
 * Turns an interruption into the interrupted() Qt signal, delivered through the event loop. On
 * Unix that is SIGINT or SIGTERM; on Windows it is a console Ctrl-C, Ctrl-Break or close event. On
 * Unix the handler only writes one byte into a self-pipe, and a QSocketNotifier on the pipe's read
 * end emits the signal. On Windows the console handler queues the signal onto the registered
 * watch. Each handler restores default handling once it fires, so a second interruption ends the
 * process. The pipe and the watch pointer are file-level globals shared by every instance.
 */
#include "cli/Interrupt.h"

#include <QMetaObject>

#ifdef Q_OS_UNIX
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif
#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace lumivex::cli {

namespace {

#ifdef Q_OS_UNIX
// Index 0 is the read end, watched by the notifier, and index 1 is the write end, used by
// onSignal. Both are -1 while no pipe is open.
int g_pipe[2] = {-1, -1};

// Only what is safe in a signal handler: one byte into the pipe, and the
// usual meaning back for the next signal.
void onSignal(int sig) {
    const char byte = char(sig);
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
}
#endif

#ifdef Q_OS_WIN
InterruptWatch* g_watch = nullptr;

BOOL WINAPI onConsoleEvent(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) {
        return FALSE;
    }
    // Removing this handler lets the next console event take the default path and end the process.
    SetConsoleCtrlHandler(onConsoleEvent, FALSE);
    if (g_watch) {
        QMetaObject::invokeMethod(g_watch, &InterruptWatch::interrupted, Qt::QueuedConnection);
    }
    return TRUE;
}
#endif

}  // namespace

InterruptWatch::InterruptWatch(QObject* parent) : QObject(parent) {
#ifdef Q_OS_UNIX
    if (::pipe(g_pipe) != 0) {
        return;
    }
    ::fcntl(g_pipe[0], F_SETFD, FD_CLOEXEC);
    ::fcntl(g_pipe[1], F_SETFD, FD_CLOEXEC);
    auto* notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this, notifier] {
        char byte = 0;
        [[maybe_unused]] const ssize_t n = ::read(g_pipe[0], &byte, 1);
        // Disabling the notifier makes interrupted() fire at most once per watch, even if more
        // bytes arrive.
        notifier->setEnabled(false);
        emit interrupted();
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART makes blocking system calls that a signal cuts short resume instead of failing
    // with EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
#endif
#ifdef Q_OS_WIN
    g_watch = this;
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
#endif
}

InterruptWatch::~InterruptWatch() {
#ifdef Q_OS_UNIX
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    if (g_pipe[0] >= 0) {
        ::close(g_pipe[0]);
        ::close(g_pipe[1]);
        g_pipe[0] = g_pipe[1] = -1;
    }
#endif
#ifdef Q_OS_WIN
    SetConsoleCtrlHandler(onConsoleEvent, FALSE);
    g_watch = nullptr;
#endif
}

}  // namespace lumivex::cli
