// Random and mutated input through the receive path: the receiver, the echo
// and the dispatcher, as the transport runs them. Built with the sanitizers
// in CI, where any out-of-bounds access or undefined behaviour ends the run.
//
// The run is bounded and seeded, so a failure can be repeated: set
// LUMIVEX_FUZZ_SEED to replay one seed, LUMIVEX_FUZZ_BYTES to change the amount.

#include "link/LinkEvents.h"
#include "link/Protocol.h"
#include "link/CardLink.h"
#include "sim/CardModel.h"
#include "sim/CardServer.h"
#include "linktexts/LinkStatusTexts.h"
#include "linktexts/LinkTexts.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <random>

using namespace lumivex;

namespace {

const char kLetters[] = "ABDGgHhIKMmOPQRrSsUuZx";

class Generator {
public:
    explicit Generator(uint64_t seed) : m_rng(seed) {}

    int below(int n) { return int(m_rng() % uint64_t(n)); }
    uint8_t byte() { return uint8_t(m_rng()); }

    // A well-formed answer of any letter, of the layout's length or around it.
    QByteArray validFrame() {
        const char letter = kLetters[below(int(sizeof kLetters) - 1)];
        const int need = std::max(1, answerMinDataLength(letter));
        int n = need + below(5) - 2;
        if (below(20) == 0) {
            n = below(520);  // up to and past the receive buffer
        }
        n = std::max(n, 1);
        QByteArray data(n, '\0');
        for (auto& c : data) {
            c = char(byte());
        }
        return encodeFrame(data, letter);
    }

    QByteArray noise() {
        QByteArray out(1 + below(64), '\0');
        for (auto& c : out) {
            c = char(byte());
            if (below(8) == 0) {
                c = char(0x51);  // plenty of false starts
            }
        }
        return out;
    }

    QByteArray mutate(QByteArray f) {
        const int edits = 1 + below(4);
        for (int e = 0; e < edits && !f.isEmpty(); ++e) {
            const int at = below(int(f.size()));
            switch (below(6)) {
            case 0: f[at] = char(f[at] ^ char(1 << below(8))); break;
            case 1: f[at] = char(byte()); break;
            case 2: f.remove(at, 1 + below(3)); break;
            case 3: f.insert(at, char(byte())); break;
            case 4: f.truncate(at); break;
            default:
                // A length field taken from anywhere in 0 .. 65535.
                if (f.size() > 3) {
                    f[2] = char(byte());
                    f[3] = char(byte());
                }
                break;
            }
        }
        return f;
    }

private:
    std::mt19937_64 m_rng;
};

qint64 envNumber(const char* name, qint64 fallback) {
    bool ok = false;
    const qint64 v = qEnvironmentVariable(name).toLongLong(&ok);
    return ok ? v : fallback;
}

}  // namespace

TEST(ReceivePathFuzz, RandomAndMutatedBytes) {
    const qint64 target = envNumber("LUMIVEX_FUZZ_BYTES", 10'000'000);
    const uint64_t seed = uint64_t(envNumber("LUMIVEX_FUZZ_SEED", 20240611));
    SCOPED_TRACE(QStringLiteral("seed %1").arg(seed).toStdString());
    Generator gen(seed);

    CardLink link;  // the real receive path: echo, receiver, dispatcher
    LinkStatusTexts texts(link);  // and the words of what it reports
    texts.setAcknowledgedText("r2");
    QObject::connect(&link.events(), &LinkEvents::clockRead,
                     [](const CardClock& clock) { (void)clockText(clock, "r1", "r3", true); });
    LinkEvents& events = link.events();
    FrameReceiver& receiver = link.receiver();

    qint64 dispatched = 0;
    qint64 validSent = 0;
    qint64 validAccepted = 0;
    // Every answer the dispatcher acts on is reported once.
    QObject::connect(&events, &LinkEvents::answered, [&](char, char) { ++dispatched; });

    qint64 fed = 0;
    while (fed < target) {
        QByteArray chunk;
        switch (gen.below(4)) {
        case 0: chunk = gen.noise(); break;
        case 1: chunk = gen.mutate(gen.validFrame()); break;
        case 2: {
            // A sound frame fed while the receiver waits for a start must be
            // taken exactly as it was sent.
            const QByteArray f = gen.validFrame();
            const bool check = receiver.state == 0 && f.size() <= kReceiveBufferSize;
            link.receiveBytes(QByteArrayView(f).chopped(1));
            const bool waitingForEnd = receiver.state == 12 && receiver.index == f.size() - 1;
            link.receiveBytes(QByteArrayView(f).last(1));
            fed += f.size();
            if (check) {
                ++validSent;
                const QByteArray head(reinterpret_cast<const char*>(receiver.buffer.data()), f.size());
                if (waitingForEnd && head == f && receiver.length == f.size()) {
                    ++validAccepted;
                } else {
                    ADD_FAILURE() << "a sound frame was not received: " << f.toHex().toStdString();
                }
            }
            break;
        }
        default: {
            // Two frames back to back, the second one damaged.
            chunk = gen.validFrame() + gen.mutate(gen.validFrame());
            break;
        }
        }
        if (!chunk.isEmpty()) {
            link.receiveBytes(chunk);
            fed += chunk.size();
        }
        ASSERT_FALSE(receiver.frameReady) << "a frame was left unconsumed";
        ASSERT_GE(receiver.state, 0);
        ASSERT_LE(receiver.state, 12);
        ASSERT_LE(int(receiver.index), receiver.capacity());
        if (receiver.state >= 4) {
            ASSERT_LE(int(receiver.length), receiver.capacity());
        }
        ASSERT_LE(link.echo().size(), 3 * 4096);
        if (HasFailure()) {
            break;
        }
    }
    std::printf("fed %lld bytes, %lld effects, %lld of %lld sound frames received\n", (long long)fed,
                (long long)dispatched, (long long)validAccepted, (long long)validSent);
    EXPECT_GE(fed, target);
    EXPECT_GT(validSent, 0);
    EXPECT_EQ(validAccepted, validSent);
}

// Frames straight into the dispatcher, whatever their length field says.
TEST(ReceivePathFuzz, DispatcherOnArbitraryBuffers) {
    Generator gen(7);
    LinkEvents events;
    std::vector<uint8_t> buffer(kReceiveBufferSize);
    for (int i = 0; i < 200000; ++i) {
        // The dispatcher reads no further than data byte 13.
        for (std::size_t k = 0; k < 32; ++k) {
            buffer[k] = gen.byte();
        }
        buffer[8] = uint8_t(kLetters[gen.below(int(sizeof kLetters) - 1)]);
        const int length = gen.below(kReceiveBufferSize + 1);
        dispatchResponse(buffer.data(), length, events);
    }
    SUCCEED();
}

// The virtual card takes the same kind of abuse: its receiver, the card
// model and the chunk assembly of font and firmware uploads.
TEST(ReceivePathFuzz, VirtualCardOnRandomCommands) {
    Generator gen(11);
    sim::CardModel card;
    sim::CardServer server(nullptr, &card, {});
    const char letters[] = "ABDGgHhIKMmOPQRrSsUu";
    qint64 fed = 0;
    int uploads = 0;
    auto send = [&](const QByteArray& data, char letter) {
        QByteArray bytes = encodeFrame(data, letter);
        // Few damaged frames: on the card's large receiver a damaged length
        // field swallows up to 64 KB of what follows.
        if (gen.below(25) == 0) {
            bytes = gen.mutate(bytes);
        }
        server.receive(bytes);
        fed += bytes.size();
    };
    while (fed < 3'000'000) {
        if (gen.below(10) == 0) {
            // An upload: chunks of one file in order, some missing, some
            // repeated, with sizes that fit the header or not; now and then a
            // file too large for the card to keep.
            ++uploads;
            const char letter = gen.below(2) ? 'R' : 's';
            const uint32_t total = gen.below(5) == 0 ? 0x10000000u + uint32_t(gen.below(1000)) : uint32_t(gen.below(6000));
            const int count = 1 + gen.below(6);
            const int chunk = gen.below(3) == 0 ? gen.below(3000) : int(total / uint32_t(count)) + 1;
            for (int n = 1; n <= count + 1; ++n) {
                if (gen.below(6) == 0) {
                    continue;
                }
                QByteArray d(9, '\0');
                d[1] = char(total >> 24);
                d[2] = char(total >> 16);
                d[3] = char(total >> 8);
                d[4] = char(total);
                d[6] = char(count);
                d[8] = char(gen.below(8) == 0 ? gen.below(count + 2) : n);
                d += QByteArray(std::min(chunk, 4000), char(n));
                send(d, letter);
            }
            continue;
        }
        const char letter = letters[gen.below(int(sizeof letters) - 1)];
        QByteArray data(gen.below(gen.below(10) == 0 ? 4000 : 40), '\0');
        for (auto& c : data) {
            c = char(gen.byte());
        }
        send(data, letter);
        if (gen.below(50) == 0) {
            server.receive(gen.noise());
        }
    }
    std::printf("card: %d frames, %d uploads, %zu programs\n", server.framesReceived(), uploads,
                card.programs().size());
    EXPECT_GT(server.framesReceived(), 0);
    EXPECT_LE(card.programs().size(), 256u);
}
