// lumivex-cardsim: a virtual controller card on a pseudo-terminal, a serial
// device or a TCP port (as behind a serial device server), so the program
// can be tried without hardware.

#include "link/Protocol.h"
#include "sim/CardModel.h"
#include "sim/CardServer.h"
#include "sim/FdDevice.h"
#include "sim/Pty.h"
#include "sim/TcpCardService.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QSerialPort>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <memory>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#include <unistd.h>
#endif

using namespace lumivex;
using namespace lumivex::sim;

namespace {

#ifdef Q_OS_UNIX
// The handler writes a byte into end 1; a notifier in the event loop watches end 0.
int g_signalPipe[2] = {-1, -1};

void onSignal(int) {
    const char c = 1;
    // Only one byte is written, a call that is allowed inside a signal handler; quitting happens
    // later in the event loop.
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &c, 1);
}

// Ends the event loop on SIGINT and SIGTERM, so the log and the state folder
// are left complete.
void quitOnSignals(QCoreApplication& app) {
    // Without the pair the signals keep their default action and end the process at once.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0) {
        return;
    }
    auto* notifier = new QSocketNotifier(qintptr(g_signalPipe[0]), QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [&app] {
        char c = 0;
        [[maybe_unused]] const ssize_t n = ::read(g_signalPipe[0], &c, 1);
        app.quit();
    });
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    // Interrupted system calls resume instead of failing.
    sa.sa_flags = SA_RESTART;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}
#endif

// Prints the message on stderr and returns the code for main to return: 2 for wrong options, 1 by
// default for anything that fails.
int fail(const QString& text, int code = 1) {
    std::fprintf(stderr, "lumivex-cardsim: %s\n", qPrintable(text));
    return code;
}

// An absent option leaves *out at its default and counts as valid; a value that does not parse or
// falls outside min..max returns false without changing *out.
bool parseInt(const QCommandLineParser& p, const QString& name, int min, int max, int* out) {
    if (!p.isSet(name)) {
        return true;
    }
    bool ok = false;
    const int v = p.value(name).toInt(&ok);
    if (!ok || v < min || v > max) {
        return false;
    }
    *out = v;
    return true;
}

// A list of numbers from 1 ("K,K,..."); false when one is not.
bool parseNumbers(const QCommandLineParser& p, const QString& name, QSet<int>* out) {
    // Empty parts are skipped, so "3,,5" gives 3 and 5, and an absent option leaves the set empty.
    for (const QString& part : p.value(name).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int k = part.trimmed().toInt(&ok);
        if (!ok || k < 1) {
            return false;
        }
        out->insert(k);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("lumivex-cardsim"));

    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("A virtual controller card that speaks the card protocol."));
    p.addHelpOption();
    p.addOptions({
        {QStringLiteral("pty"), QStringLiteral("Create a pseudo-terminal and print its device path first.")},
        {QStringLiteral("port"), QStringLiteral("Serve on an existing serial device."), QStringLiteral("DEV")},
        {QStringLiteral("tcp"),
         QStringLiteral("Serve on TCP port N of 127.0.0.1, one client at a time (0: a free port), and print "
                        "tcp://127.0.0.1:N first."),
         QStringLiteral("N")},
        {QStringLiteral("baud"), QStringLiteral("Rate of --port (default 115200)."), QStringLiteral("N")},
        {QStringLiteral("line-rate"), QStringLiteral("Emulate the wire time of N baud."), QStringLiteral("N")},
        {QStringLiteral("ack-delay"), QStringLiteral("Answer MS milliseconds late."), QStringLiteral("MS")},
        {QStringLiteral("drop-ack"), QStringLiteral("Never acknowledge the K-th program block (K,K,...)."),
         QStringLiteral("K")},
        {QStringLiteral("drop-chunk-ack"),
         QStringLiteral("Never acknowledge font or firmware chunk number K (K,K,...)."), QStringLiteral("K")},
        {QStringLiteral("silent"), QStringLiteral("Never answer these command letters."), QStringLiteral("LETTERS")},
        {QStringLiteral("verbatim"),
         QStringLiteral("Answer these command letters with the command's own bytes."), QStringLiteral("LETTERS")},
        {QStringLiteral("echo"),
         QStringLiteral("Repeat every received byte at once, as a line with an RS-485 adapter does.")},
        {QStringLiteral("log"), QStringLiteral("Append one JSON line per received frame."), QStringLiteral("FILE")},
        {QStringLiteral("state-dir"), QStringLiteral("Write the stored programs and the card's state here."),
         QStringLiteral("DIR")},
        {QStringLiteral("chunk-size"), QStringLiteral("Font chunk size offered (default 3072)."), QStringLiteral("N")},
        {QStringLiteral("width"), QStringLiteral("Initial screen width in pixels (default 64)."), QStringLiteral("W")},
        {QStringLiteral("height"), QStringLiteral("Initial screen height in pixels (default 32)."), QStringLiteral("H")},
        {QStringLiteral("dual"), QStringLiteral("Initial screen has two colours.")},
        {QStringLiteral("oe"), QStringLiteral("Initial OE polarity: 0 active low, 1 active high (default)."),
         QStringLiteral("N")},
        {QStringLiteral("speeds"),
         QStringLiteral("Initial speed levels: display speed, stay time, exit speed, border, line (default 1,1,1,5,3)."),
         QStringLiteral("L,L,L,L,L")},
        {QStringLiteral("load-udisk"),
         QStringLiteral("Take the programs and settings of a U-disk program file first, as the card does at "
                        "power-up; without --pty, --port or --tcp, write the state and end."),
         QStringLiteral("FILE")},
        {QStringLiteral("strict-rate"),
         QStringLiteral("With --pty: hear only bytes sent at the card's own rate (--baud, changed by 'Q').")},
    });
    p.process(app);

    // Counts the serving modes; exactly one is required, except that --load-udisk with none of
    // them only loads the file and ends.
    const int where = int(p.isSet(QStringLiteral("pty"))) + int(p.isSet(QStringLiteral("port"))) +
                      int(p.isSet(QStringLiteral("tcp")));
    const bool loadOnly = where == 0 && p.isSet(QStringLiteral("load-udisk"));
    if (where != 1 && !loadOnly) {
        return fail(QStringLiteral("give one of --pty, --port DEV or --tcp N (or --load-udisk FILE alone)"), 2);
    }

    CardConfig config;
    ServerOptions options;
    int baud = 115200;
    int chunk = int(config.chunkSize);
    int lineRate = 0;
    int tcpPort = 0;
    // Ranges are checked first, before anything is opened. Example: --width 70 passes here and
    // fails the multiple-of-8 check below.
    if (!parseInt(p, QStringLiteral("tcp"), 0, 65535, &tcpPort) ||
        !parseInt(p, QStringLiteral("baud"), 50, 4000000, &baud) ||
        !parseInt(p, QStringLiteral("line-rate"), 50, 4000000, &lineRate) ||
        !parseInt(p, QStringLiteral("ack-delay"), 0, 600000, &options.ackDelayMs) ||
        !parseInt(p, QStringLiteral("chunk-size"), 0, 2147483647, &chunk) ||
        !parseInt(p, QStringLiteral("width"), 16, 2032, &config.width) ||
        !parseInt(p, QStringLiteral("height"), 16, 512, &config.height)) {
        return fail(QStringLiteral("a numeric option is out of range"), 2);
    }
    if (!parseInt(p, QStringLiteral("oe"), 0, 1, &config.oe)) {
        return fail(QStringLiteral("--oe takes 0 or 1"), 2);
    }
    if (p.isSet(QStringLiteral("speeds"))) {
        // Needs exactly five comma-separated levels from 1 to 30; "1,1,1,5" fails for having four.
        const QStringList levels = p.value(QStringLiteral("speeds")).split(QLatin1Char(','));
        bool ok = levels.size() == 5;
        for (int i = 0; ok && i < 5; ++i) {
            const int level = levels[i].trimmed().toInt(&ok);
            ok = ok && level >= 1 && level <= 30;
            config.speeds[std::size_t(i)] = uint8_t(level);
        }
        if (!ok) {
            return fail(QStringLiteral("--speeds takes five levels from 1 to 30"), 2);
        }
    }
    // The model keeps the screen size in units of 8 pixels, so other sizes are refused.
    if (config.width % 8 != 0 || config.height % 8 != 0) {
        return fail(QStringLiteral("--width and --height must be multiples of 8"), 2);
    }
    options.lineRate = lineRate;
    config.chunkSize = uint32_t(chunk);
    config.dualColor = p.isSet(QStringLiteral("dual"));
    if (!parseNumbers(p, QStringLiteral("drop-ack"), &options.dropAcks)) {
        return fail(QStringLiteral("--drop-ack takes block numbers from 1"), 2);
    }
    if (!parseNumbers(p, QStringLiteral("drop-chunk-ack"), &options.dropChunkAcks)) {
        return fail(QStringLiteral("--drop-chunk-ack takes chunk numbers from 1"), 2);
    }
    // Each byte of the value is one letter: "AB" makes both 'A' and 'B' silent.
    options.silent = p.value(QStringLiteral("silent")).toLatin1();
    options.echo = p.isSet(QStringLiteral("echo"));
    options.verbatim = p.value(QStringLiteral("verbatim")).toLatin1();
    options.logPath = p.value(QStringLiteral("log"));

    CardModel model(config);
    // This rate is what --strict-rate compares the line's rate with, and a 'Q' command changes it.
    model.setBaud(baud);
    if (p.isSet(QStringLiteral("state-dir"))) {
        model.setStateDir(p.value(QStringLiteral("state-dir")));
    }

    // The file is taken before any serving starts, so the first client already sees its programs
    // and settings.
    if (p.isSet(QStringLiteral("load-udisk"))) {
        QFile file(p.value(QStringLiteral("load-udisk")));
        if (!file.open(QIODevice::ReadOnly)) {
            return fail(QStringLiteral("cannot read %1: %2").arg(file.fileName(), file.errorString()));
        }
        QString error;
        const std::optional<CardModel::UdiskLoad> load = model.loadUdiskFile(file.readAll(), &error);
        if (!load) {
            return fail(error);
        }
        // Reports on stderr, keeping stdout for the endpoint or device path printed below.
        std::fprintf(stderr, "lumivex-cardsim: %d of %d records stored as programs (%d cut short)\n", load->programs,
                     load->records, load->cut);
        if (loadOnly) {
            return 0;
        }
    }

#ifdef Q_OS_UNIX
    // Installed only once serving is certain, so an interrupt ends the event loop and the log and
    // state folder are left complete.
    quitOnSignals(app);
#endif

    if (p.isSet(QStringLiteral("tcp"))) {
        TcpCardService service(&model, options);
        QString error;
        if (!service.listen(QHostAddress::LocalHost, quint16(tcpPort), &error)) {
            return fail(QStringLiteral("cannot listen on port %1: %2").arg(tcpPort).arg(error));
        }
        // Each CardServer opens the log only when a client connects, so the file is tried here at
        // start to fail early.
        if (!options.logPath.isEmpty()) {
            QFile log(options.logPath);
            if (!log.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
                return fail(QStringLiteral("cannot open the log file %1").arg(options.logPath));
            }
        }
        // Flushed at once, so a script reading stdout gets the endpoint before it connects.
        std::fprintf(stdout, "%s\n", qPrintable(service.endpoint()));
        std::fflush(stdout);
        return app.exec();
    }

    std::unique_ptr<QIODevice> device;
    PseudoTerminal pty;
    std::function<void(int32_t)> switcher;
    if (p.isSet(QStringLiteral("pty"))) {
        QString error;
        if (!openPseudoTerminal(&pty, &error)) {
            return fail(error);
        }
        // The card serves on the master descriptor; the pseudo-terminal keeps the slave open
        // itself.
        device = std::make_unique<FdDevice>(pty.masterFd);
        if (p.isSet(QStringLiteral("strict-rate"))) {
            // The rate the program set on the slave is read anew at each readyRead.
            options.lineSpeed = [&pty] { return int32_t(pseudoTerminalBaud(pty)); };
        }
        std::fprintf(stdout, "%s\n", qPrintable(pty.slavePath));
        std::fflush(stdout);
    } else {
        auto serial = std::make_unique<QSerialPort>(p.value(QStringLiteral("port")));
        serial->setBaudRate(baud);
        serial->setDataBits(QSerialPort::Data8);
        serial->setParity(QSerialPort::NoParity);
        serial->setStopBits(QSerialPort::OneStop);
        serial->setFlowControl(QSerialPort::NoFlowControl);
        if (!serial->open(QIODevice::ReadWrite)) {
            return fail(QStringLiteral("cannot open %1: %2").arg(p.value(QStringLiteral("port")), serial->errorString()));
        }
        // The switcher holds a plain pointer, since the unique pointer moves into device below;
        // only a real serial port gets one, while the pseudo-terminal's rate is whatever the
        // program sets.
        QSerialPort* raw = serial.get();
        switcher = [raw](int32_t rate) { raw->setBaudRate(rate); };
        device = std::move(serial);
    }

    // The server does not own the device or the model; both outlive it within main.
    CardServer server(device.get(), &model, options);
    if (!server.logOk()) {
        return fail(QStringLiteral("cannot open the log file %1").arg(options.logPath));
    }
    server.setRateSwitcher(switcher);

    const int code = app.exec();
    // The device goes before the pseudo-terminal is closed, so its notifiers stop before the
    // master descriptor does.
    device.reset();
    closePseudoTerminal(&pty);
    return code;
}
