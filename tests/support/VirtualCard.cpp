/*
 * Runs the card simulator as a child process and reads back what it received. start and startTcp
 * build the arguments: a pty or TCP port 0, plus a frame log and state folder inside the temporary
 * folder. Both hand these to startWith, which first stops any earlier run, then waits for the
 * first printed line. receivedFrames parses the frame log, one JSON object per line with a "hex"
 * field. receivedLetters picks the command letters out of those frames.
 */
#include "tests/support/VirtualCard.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

namespace lumivex::test {

QString VirtualCard::executable() { return QStringLiteral(LUMIVEX_CARDSIM); }

VirtualCard::VirtualCard() = default;

VirtualCard::~VirtualCard() { stop(); }

QString VirtualCard::start(const QStringList& options) {
    QStringList args{QStringLiteral("--pty"), QStringLiteral("--log"), logPath(), QStringLiteral("--state-dir"),
                     stateDir()};
    args += options;
    return startWith(args);
}

QString VirtualCard::startTcp(const QStringList& options) {
    QStringList args{QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("--log"), logPath(),
                     QStringLiteral("--state-dir"), stateDir()};
    args += options;
    return startWith(args);
}

QString VirtualCard::startWith(const QStringList& arguments) {
    stop();
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start(executable(), arguments);
    // The empty return is what callers test for a card that did not start.
    if (!m_process.waitForStarted(10000)) {
        return {};
    }
    // The first line names where the card listens; wait for it without an
    // event loop, so any test may call this.
    for (int i = 0; i < 1000 && !m_process.canReadLine(); ++i) {
        if (!m_process.waitForReadyRead(10) && m_process.state() == QProcess::NotRunning) {
            return {};
        }
    }
    return QString::fromUtf8(m_process.readLine()).trimmed();
}

void VirtualCard::stop() {
    if (m_process.state() == QProcess::NotRunning) {
        return;
    }
    // SIGTERM first, with five seconds to exit, then SIGKILL.
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

void VirtualCard::kill() {
    if (m_process.state() == QProcess::NotRunning) {
        return;
    }
    m_process.kill();
    m_process.waitForFinished(5000);
}

QList<QByteArray> VirtualCard::receivedFrames() const {
    QList<QByteArray> out;
    QFile f(m_dir.filePath(QStringLiteral("frames.log")));
    // No log yet, because nothing was received, gives an empty list.
    if (!f.open(QIODevice::ReadOnly)) {
        return out;
    }
    for (const QByteArray& line : f.readAll().split('\n')) {
        // Blank lines are skipped, including the one after the final newline.
        if (!line.isEmpty()) {
            const QJsonObject o = QJsonDocument::fromJson(line).object();
            out << QByteArray::fromHex(o.value(QStringLiteral("hex")).toString().toLatin1());
        }
    }
    return out;
}

QStringList VirtualCard::receivedLetters() const {
    QStringList out;
    for (const QByteArray& bytes : receivedFrames()) {
        // The command letter sits at byte 8, so shorter frames are skipped. For example, 'K' at
        // byte 8 and '2' at byte 9 gives "K2"; 'A' at byte 8 gives "A".
        if (bytes.size() <= 8) {
            continue;
        }
        QString letter = QChar::fromLatin1(bytes.at(8));
        if (letter == QLatin1String("K") && bytes.size() > 9) {
            letter += QChar::fromLatin1(bytes.at(9));
        }
        out << letter;
    }
    return out;
}

}  // namespace lumivex::test
