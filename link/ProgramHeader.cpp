/*
 * Converts a program header between its fields and its 21 wire bytes, and puts it in front of
 * content to form a program frame's data.
 */
#include "link/ProgramHeader.h"

namespace lumivex {

void ProgramHeader::setPage(int index, int count) {
    // Two or more pages select mode 2; count and index are stored truncated to a byte.
    pageMode = count >= 2 ? 2 : 1;
    pageCount = uint8_t(count);
    pageIndex = uint8_t(index);
}

QByteArray ProgramHeader::encode() const {
    // Zero-filled, so the six bytes after the fifteen written ones stay zero.
    QByteArray b(kProgramHeaderSize, '\0');
    const uint8_t v[] = {1,     1,    number, pageMode, pageCount, pageIndex, entry,   exit,
                         font,  color, speed, stay,     repeat,    border,    dataKind};
    for (int i = 0; i < int(sizeof v); ++i) {
        b[i] = char(v[i]);
    }
    return b;
}

std::optional<ProgramHeader> ProgramHeader::decode(QByteArrayView data) {
    if (data.size() < kProgramHeaderSize) {
        return std::nullopt;
    }
    auto d = [&](int k) { return uint8_t(data[k]); };
    ProgramHeader h;
    // Bytes 0, 1 and 15 .. 20 are not checked; only the fields are read back.
    h.number = d(2);
    h.pageMode = d(3);
    h.pageCount = d(4);
    h.pageIndex = d(5);
    h.entry = d(6);
    h.exit = d(7);
    h.font = d(8);
    h.color = d(9);
    h.speed = d(10);
    h.stay = d(11);
    h.repeat = d(12);
    h.border = d(13);
    h.dataKind = d(14);
    return h;
}

QByteArray programData(const ProgramHeader& header, QByteArrayView content) {
    QByteArray data = header.encode();
    data.append(content.data(), content.size());
    return data;
}

}  // namespace lumivex
