#pragma once

// One operation at a time on a link. Acknowledgements carry nothing but a
// number, so two transfers (or a transfer and an upload) on one link would
// take each other's answers; each link has its own gate, taken by whoever
// sends a stream of acknowledged frames. Port detection has a gate of its own.

#include <atomic>

namespace lumivex {

class TransferGate {
public:
    // True when the gate was free and is now taken.
    bool tryAcquire() {
        bool expected = false;
        return m_busy.compare_exchange_strong(expected, true);
    }
    void release() { m_busy.store(false); }
    bool busy() const { return m_busy.load(); }

    // Holds the gate from a successful tryAcquire until it goes.
    class Hold {
    public:
        explicit Hold(TransferGate& gate) : m_gate(gate.tryAcquire() ? &gate : nullptr) {}
        ~Hold() {
            if (m_gate) m_gate->release();
        }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
        bool acquired() const { return m_gate != nullptr; }

    private:
        TransferGate* m_gate;
    };

private:
    std::atomic<bool> m_busy{false};
};

}  // namespace lumivex
