// A value through lumivexd to the sign, end to end: from `PUT /vars/temp`
// (argument 0) or a publication on the topic `lumivex/SITE/vars/temp`
// (argument 1) to the acknowledgement of the changed one-block text program
// `{var:temp}°C` by a virtual card over TCP emulating 115,200 baud. The end
// is seen on the screen's retained state topic, which the service publishes
// when the card has acknowledged the transfer's last block. A repeated value
// is then published and the frames that reached the card are counted in its
// log.

#include "service/Mqtt.h"
#include "tests/support/Broker.h"
#include "tests/support/Cli.h"
#include "tests/support/ServiceProcess.h"
#include "tests/support/TestStore.h"
#include "tests/support/VirtualCard.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <algorithm>
#include <vector>

using namespace lumivex;
using namespace lumivex::test;

namespace {

constexpr int kBaud = 115200;

double medianMs(std::vector<double> ms) {
    if (ms.empty()) {
        return 0;
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

// The text block of "NN.N°C" on the wire: magic, length, header, letter,
// the 21-byte program header, the GBK text (the degree sign takes two
// bytes), checksum and end, at 10 bits a byte.
double wireMs(int textBytes) { return (2 + 2 + 4 + 1 + 21 + textBytes + 2 + 1) * 10.0 * 1000.0 / kBaud; }

void BM_ValueThroughServiceToAcknowledgement(benchmark::State& state) {
    const bool mqtt = state.range(0) == 1;
    TestStore data;
    VirtualCard card;
    ServiceProcess service;
    Broker broker;
    const qint64 screen = data.addScreen(QStringLiteral("Bench"), 128, 32);
    const QString endpoint = card.startTcp({QStringLiteral("--line-rate"), QString::number(kBaud)});
    if (endpoint.isEmpty() || !broker.start()) {
        state.SkipWithError("the virtual card or the broker did not start");
        return;
    }
    screenLinks::set(data.store(), {screen, endpoint, kBaud});
    if (runCli(data.folder(), {"add-text", QString::number(screen), QStringLiteral("{var:temp}°C")}).code != 0) {
        state.SkipWithError("the program was not made");
        return;
    }
    if (!service.start(data.folder(), {QStringLiteral("--mqtt"), broker.url(), QStringLiteral("--site"),
                                       QStringLiteral("bench"), QStringLiteral("--poll"), QStringLiteral("0")})) {
        state.SkipWithError("lumivexd did not start");
        return;
    }

    service::MqttClient::Options o;
    o.port = broker.port();
    service::MqttClient client(o);
    int done = 0;
    QString lastJob;
    const QString stateTopic = QStringLiteral("lumivex/bench/screens/%1/state").arg(screen);
    QObject::connect(&client, &service::MqttClient::messageReceived,
                     [&](const QString& topic, const QByteArray& payload, bool) {
                         if (topic != stateTopic) {
                             return;
                         }
                         const QJsonObject last = QJsonDocument::fromJson(payload)
                                                      .object()
                                                      .value(QStringLiteral("last_transfer"))
                                                      .toObject();
                         const QString job = last.value(QStringLiteral("job")).toString();
                         if (last.value(QStringLiteral("state")).toString() == QStringLiteral("done") &&
                             job != lastJob) {
                             lastJob = job;
                             ++done;
                         }
                     });
    client.subscribe(stateTopic);
    QString error;
    client.start(&error);
    auto runFor = [](int ms) {
        QDeadlineTimer deadline(ms);
        while (!deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
    };
    auto waitUntil = [](const std::function<bool()>& ready, int ms) {
        QDeadlineTimer deadline(ms);
        while (!ready() && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
        return ready();
    };
    if (!waitUntil([&] { return client.isConnected(); }, 10000)) {
        state.SkipWithError("the broker does not answer");
        return;
    }
    const QString varTopic = QStringLiteral("lumivex/bench/vars/temp");
    auto setValue = [&](const QByteArray& value) {
        if (mqtt) {
            client.publish(varTopic, value);
        } else {
            service.put("/vars/temp", "{\"value\":\"" + value + "\"}");
        }
    };
    // The program reaches the card once with its first value.
    setValue("19.0");
    waitUntil([&] { return done > 0; }, 20000);
    runFor(1500);

    std::vector<double> times;
    int n = 0;
    for (auto _ : state) {
        const int before = done;
        const QByteArray value = QByteArray::number(20 + (++n % 10) * 0.5, 'f', 1);
        QElapsedTimer t;
        t.start();
        setValue(value);
        const bool acknowledged = waitUntil([&] { return done > before; }, 15000);
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
        times.push_back(t.nsecsElapsed() / 1e6);
        if (!acknowledged) {
            state.SkipWithError("the changed program was not acknowledged");
            return;
        }
    }
    // A value set to what it is: nothing reaches the card.
    runFor(500);
    const qsizetype framesBefore = card.receivedFrames().size();
    const QByteArray last = QByteArray::number(20 + (n % 10) * 0.5, 'f', 1);
    for (int i = 0; i < 5; ++i) {
        setValue(last);
    }
    runFor(2000);
    state.counters["wire_ms"] = wireMs(4 + 2);
    state.counters["median_ms"] = medianMs(times);
    state.counters["median_over_wire_ms"] = medianMs(times) - wireMs(6);
    state.counters["frames_for_repeated_value"] = double(card.receivedFrames().size() - framesBefore);
}
BENCHMARK(BM_ValueThroughServiceToAcknowledgement)
    ->ArgName("mqtt")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(30)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
