#pragma once

// Why a port names no endpoint, or why its endpoint did not open, as a
// value: what the refusal is and the text or number it names. The
// operator's sentence for it is endpointRefusalText (words/EndpointTexts.h).
// A device or connection that does not open keeps the system's own words
// (the serial port's or socket's error string) unchanged.

#include <QString>

namespace lumivex {

struct EndpointRefusal {
    enum class Kind {
        None,
        NoPort,         // an empty text
        NotTcpAddress,  // "SCHEME://..." that is not tcp://HOST:PORT: `text`, as given
        ComNotPresent,  // COM `com` stands for no device
        System,         // the device or connection did not open: `text`, the system's words
    };

    Kind kind = Kind::None;
    QString text;
    int com = 0;

    bool isNone() const { return kind == Kind::None; }
    bool operator==(const EndpointRefusal&) const = default;

    static EndpointRefusal noPort() { return {Kind::NoPort, QString(), 0}; }
    static EndpointRefusal notTcpAddress(const QString& text) { return {Kind::NotTcpAddress, text, 0}; }
    static EndpointRefusal comNotPresent(int com) { return {Kind::ComNotPresent, QString(), com}; }
    static EndpointRefusal system(const QString& words) { return {Kind::System, words, 0}; }
};

}  // namespace lumivex
