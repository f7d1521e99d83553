// lumivexd end to end: processes of the service, a virtual card at 115,200
// baud and a real MQTT broker, all on this machine.
//
//   BM_HttpMakeAndSend   POST a one-block text program, POST its send, poll
//                        the job until the card acknowledged it
//   BM_MqttPublishToAck  publish .../text/set, wait for the retained state
//                        that reports the transfer done
//   BM_StatusDuringTransfer  GET /screens/{id} at 1,000 requests a second
//                        while a long transfer runs (p50, p99)
//
// Times are wall-clock per request (UseManualTime); "wire_ms" is what the
// block's bytes take on the line at 115,200 baud.

#include "service/Mqtt.h"
#include "store/AppSettings.h"
#include "tests/support/Broker.h"
#include "tests/support/ServiceProcess.h"
#include "tests/support/TestStore.h"
#include "tests/support/VirtualCard.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QTcpSocket>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

using namespace lumivex;
using namespace lumivex::test;

namespace {

constexpr int kBaud = 115200;

// One text block on the wire: the frame (magic, length, header, letter, the
// 21-byte program header, the text, checksum, end) at 10 bits a byte.
double wireMs(int textBytes) {
    // For example, the 21-byte text used below gives 30 + 21 + 3 = 54 bytes. That is 540 bits, or
    // 4.6875 ms at 115,200 baud.
    const int frame = 2 + 2 + 4 + 1 + 21 + textBytes + 2 + 1;
    return frame * 10.0 * 1000.0 / kBaud;
}

// One 128 x 32 screen, its virtual card, lumivexd and an optional broker. Members are destroyed in
// reverse order: broker, service, card, then the store.
struct Rig {
    TestStore data;
    qint64 screen = -1;
    VirtualCard card;
    ServiceProcess service;
    Broker broker;

    // Returns false if the card gives no endpoint, the broker fails or the service fails.
    // `cardOptions` come after the line rate. `screen` is set before any of these steps.
    bool start(bool mqtt, const QStringList& cardOptions = {}) {
        screen = data.addScreen(QStringLiteral("Bench"), 128, 32);
        QStringList options{QStringLiteral("--line-rate"), QString::number(kBaud)};
        options += cardOptions;
        const QString endpoint = card.start(options);
        if (endpoint.isEmpty()) {
            return false;
        }
        // The card's endpoint is written as port device 1 in the folder's settings before the
        // service is started.
        AppSettings(data.folder()).setPortDevice(1, endpoint);
        QStringList extra;
        if (mqtt) {
            if (!broker.start()) {
                return false;
            }
            // Only with MQTT does the service get the broker and the site "bench". "bench" is the
            // second segment of the topics the MQTT benchmark uses.
            extra << QStringLiteral("--mqtt") << broker.url() << QStringLiteral("--site") << QStringLiteral("bench");
        }
        return service.start(data.folder(), extra);
    }
    // For example, screen 3 and "/send" give "/screens/3/send".
    QByteArray path(const QByteArray& rest) { return "/screens/" + QByteArray::number(screen) + rest; }
};

void BM_HttpMakeAndSend(benchmark::State& state) {
    Rig rig;
    if (!rig.start(false)) {
        state.SkipWithError("the rig did not start");
        return;
    }
    const QByteArray text = "Ticket 0042 to desk 7";
    int n = 0;
    for (auto _ : state) {
        // The time covers creating the program, starting the send and polling the job until it
        // ends.
        QElapsedTimer t;
        t.start();
        const HttpAnswer made = rig.service.post(rig.path("/programs"), "{\"text\":\"" + text + "\"}");
        const qint64 id = made.json().value(QStringLiteral("id")).toInteger();
        const HttpAnswer sent = rig.service.post(rig.path("/send"), "{\"programs\":[" + QByteArray::number(id) + "]}");
        const QString job = sent.json().value(QStringLiteral("job")).toString();
        QJsonObject end;
        for (;;) {
            end = rig.service.get("/jobs/" + job.toUtf8()).json();
            const QString s = end.value(QStringLiteral("state")).toString();
            // An empty state, as from an answer without the field, also ends polling. The check
            // below then reports it as a failure.
            if (s == QStringLiteral("done") || s == QStringLiteral("failed") || s.isEmpty()) {
                break;
            }
            // About 0.5 ms between polls.
            QThread::usleep(500);
        }
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
        if (end.value(QStringLiteral("state")).toString() != QStringLiteral("done")) {
            state.SkipWithError("a send failed");
            break;
        }
        // Keep the screen from filling up: 201 numbers.
        rig.service.del("/programs/" + QByteArray::number(id));
        ++n;
    }
    // With the 21-byte text, this is 4.6875 ms.
    state.counters["wire_ms"] = wireMs(int(text.size()));
}
BENCHMARK(BM_HttpMakeAndSend)->Iterations(50)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_MqttPublishToAck(benchmark::State& state) {
    Rig rig;
    if (!rig.start(true)) {
        state.SkipWithError("the rig did not start");
        return;
    }
    service::MqttClient::Options o;
    o.port = rig.broker.port();
    service::MqttClient client(o);
    // Counts distinct jobs that the state topic reports done. `lastJob` keeps a repeated message
    // for the same job from counting twice.
    std::atomic<int> doneJobs{0};
    QString lastJob;
    const QString stateTopic = QStringLiteral("lumivex/bench/screens/%1/state").arg(rig.screen);
    QObject::connect(&client, &service::MqttClient::messageReceived, [&](const QString& topic, const QByteArray& payload, bool) {
        if (topic != stateTopic) {
            return;
        }
        const QJsonObject s = QJsonDocument::fromJson(payload).object();
        const QJsonObject last = s.value(QStringLiteral("last_transfer")).toObject();
        const QString job = last.value(QStringLiteral("job")).toString();
        if (last.value(QStringLiteral("state")).toString() == QStringLiteral("done") && job != lastJob) {
            lastJob = job;
            ++doneJobs;
        }
    });
    client.subscribe(stateTopic);
    QString error;
    client.start(&error);
    // Waits up to 10 s for the connection. A timeout is not reported here; the first iteration
    // then fails on its 15 s wait.
    QDeadlineTimer ready(10000);
    while (!client.isConnected() && !ready.hasExpired()) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    const QString topic = QStringLiteral("lumivex/bench/screens/%1/text/set").arg(rig.screen);
    // Handles pending events, waits 300 ms and handles them again before the first timed publish.
    QCoreApplication::processEvents();
    QThread::msleep(300);
    QCoreApplication::processEvents();
    const QByteArray text = "Platform 3: 12:41";
    int i = 0;
    for (auto _ : state) {
        const int before = doneJobs;
        QElapsedTimer t;
        t.start();
        // Each publish adds " #0", " #1" and so on, so the text differs every time. The suffix is
        // at most 4 bytes for 50 iterations.
        client.publish(topic, text + " #" + QByteArray::number(i++));
        QDeadlineTimer deadline(15000);
        // Handles events for up to 1 ms at a time until a new done job arrives or 15 s pass.
        while (doneJobs == before && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
        if (doneJobs == before) {
            state.SkipWithError("no acknowledgement");
            break;
        }
    }
    // 17 bytes of text plus the 4-byte suffix is 21 bytes, so 4.6875 ms.
    state.counters["wire_ms"] = wireMs(int(text.size()) + 4);
}
BENCHMARK(BM_MqttPublishToAck)->Iterations(50)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_StatusDuringTransfer(benchmark::State& state) {
    Rig rig;
    // Each block waits 300 ms for its acknowledgement: 40 blocks keep the
    // link busy for about 12 s.
    if (!rig.start(false, {QStringLiteral("--ack-delay"), QStringLiteral("300")})) {
        state.SkipWithError("the rig did not start");
        return;
    }
    QByteArray ids;
    for (int i = 0; i < 40; ++i) {
        const HttpAnswer made = rig.service.post(rig.path("/programs"), "{\"text\":\"page " + QByteArray::number(i) + "\"}");
        // Builds a comma-separated id list, for example "5,6,7", for the single send below.
        ids += (ids.isEmpty() ? "" : ",") + QByteArray::number(made.json().value(QStringLiteral("id")).toInteger());
    }
    const HttpAnswer sent = rig.service.post(rig.path("/send"), "{\"programs\":[" + ids + "]}");
    const QByteArray job = sent.json().value(QStringLiteral("job")).toString().toUtf8();

    // One keep-alive connection, a request every millisecond.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, rig.service.port());
    socket.waitForConnected(5000);
    // The same raw request is written on one connection for every sample, with the service's
    // bearer token.
    const QByteArray request = "GET " + rig.path("") + " HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + rig.service.token() + "\r\n\r\n";
    std::vector<double> latencies;
    QElapsedTimer clock;
    clock.start();
    qint64 next = 0;
    bool running = false;
    for (auto _ : state) {
        // `next` advances 1,000,000 ns per sample from the clock's start. A slow answer leaves
        // `next` behind the clock, so the following requests go out without waiting until the
        // schedule catches up.
        while (clock.nsecsElapsed() < next) {
            QThread::usleep(50);
        }
        next += 1'000'000;
        QElapsedTimer t;
        t.start();
        socket.write(request);
        const HttpAnswer a = readHttpAnswer(socket, 5000);
        const double ms = t.nsecsElapsed() / 1e6;
        state.SetIterationTime(ms / 1000.0);
        latencies.push_back(ms);
        // Becomes true once any answer reports the link as "sending".
        running = running || a.json().value(QStringLiteral("state")).toObject().value(QStringLiteral("link")).toString() ==
                                 QStringLiteral("sending");
        if (a.status != 200) {
            state.SkipWithError("a request failed");
            break;
        }
    }
    // The job state is read after the samples. `during_transfer` is 1 only if the link was seen
    // sending and the job was still not done at the end.
    const QString end = rig.service.get("/jobs/" + job).json().value(QStringLiteral("state")).toString();
    std::sort(latencies.begin(), latencies.end());
    if (!latencies.empty()) {
        state.counters["p50_ms"] = latencies[latencies.size() / 2];
        // With 5000 samples the index is 4950. `min` keeps the index in range for small counts;
        // one sample gives index 0.
        state.counters["p99_ms"] = latencies[std::min(latencies.size() - 1, latencies.size() * 99 / 100)];
        state.counters["max_ms"] = latencies.back();
    }
    state.counters["during_transfer"] = running && end != QStringLiteral("done") ? 1 : 0;
}
// At one request a millisecond, 5000 samples take about 5 s, less than the roughly 12 s transfer.
BENCHMARK(BM_StatusDuringTransfer)->Iterations(5000)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
