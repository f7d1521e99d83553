/*
 * Creates, configures and closes a pseudo-terminal pair with POSIX calls, and reads back the rate
 * set on its slave side. openPseudoTerminal follows the order the pair needs: open the master,
 * grant and unlock it, get the slave's name, open the slave, make it raw, then make the master
 * non-blocking. A failing step reports its name with the system's error text and closes whatever
 * was opened. closePseudoTerminal closes only descriptors that are not -1 and then resets them, so
 * it accepts a pair opened in part or already closed.
 */
#include "sim/Pty.h"

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace lumivex::sim {

bool openPseudoTerminal(PseudoTerminal* pty, QString* error) {
#ifdef Q_OS_UNIX
    // The message is built before closePseudoTerminal runs, since its close calls may change
    // errno.
    auto fail = [&](const char* step) {
        if (error) {
            *error = QStringLiteral("%1: %2").arg(QLatin1String(step), QString::fromLocal8Bit(std::strerror(errno)));
        }
        closePseudoTerminal(pty);
        return false;
    };
    pty->masterFd = posix_openpt(O_RDWR | O_NOCTTY);
    if (pty->masterFd < 0) {
        return fail("posix_openpt");
    }
    if (grantpt(pty->masterFd) != 0) {
        return fail("grantpt");
    }
    if (unlockpt(pty->masterFd) != 0) {
        return fail("unlockpt");
    }
    char name[256] = {};
    if (ptsname_r(pty->masterFd, name, sizeof name) != 0) {
        return fail("ptsname");
    }
    pty->slavePath = QString::fromLocal8Bit(name);
    // The slave stays open here as well, beside whatever the program opens.
    pty->slaveFd = ::open(name, O_RDWR | O_NOCTTY);
    if (pty->slaveFd < 0) {
        return fail("open slave");
    }
    // Raw from the start: no echo, no line editing, no character mapping,
    // whatever the program sets when it opens its side.
    termios tio{};
    if (tcgetattr(pty->slaveFd, &tio) != 0) {
        return fail("tcgetattr");
    }
    cfmakeraw(&tio);
    // The slave starts at 115200 baud; pseudoTerminalBaud reports whatever rate the program sets
    // afterwards.
    cfsetspeed(&tio, B115200);
    if (tcsetattr(pty->slaveFd, TCSANOW, &tio) != 0) {
        return fail("tcsetattr");
    }
    const int flags = fcntl(pty->masterFd, F_GETFL);
    // Non-blocking, so FdDevice's reads and writes on the master return at once instead of
    // waiting.
    if (flags < 0 || fcntl(pty->masterFd, F_SETFL, flags | O_NONBLOCK) != 0) {
        return fail("fcntl");
    }
    return true;
#else
    Q_UNUSED(pty);
    if (error) {
        *error = QStringLiteral("pseudo-terminals are not available on this system");
    }
    return false;
#endif
}

void closePseudoTerminal(PseudoTerminal* pty) {
#ifdef Q_OS_UNIX
    if (pty->slaveFd >= 0) {
        ::close(pty->slaveFd);
    }
    if (pty->masterFd >= 0) {
        ::close(pty->masterFd);
    }
#endif
    pty->slaveFd = -1;
    pty->masterFd = -1;
    pty->slavePath.clear();
}

}  // namespace lumivex::sim

namespace lumivex::sim {

// Maps the slave's output speed to a number; a closed slave, a failed query or a speed outside the
// listed ones gives 0.
int pseudoTerminalBaud(const PseudoTerminal& pty) {
#ifdef Q_OS_UNIX
    termios tio{};
    if (pty.slaveFd < 0 || tcgetattr(pty.slaveFd, &tio) != 0) {
        return 0;
    }
    switch (cfgetospeed(&tio)) {
    case B2400: return 2400;
    case B4800: return 4800;
    case B9600: return 9600;
    case B19200: return 19200;
    case B38400: return 38400;
    case B57600: return 57600;
    case B115200: return 115200;
    default: return 0;
    }
#else
    Q_UNUSED(pty);
    return 0;
#endif
}

}  // namespace lumivex::sim
