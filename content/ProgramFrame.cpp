/*
 * Builds the program header of an item row and wraps data in 'A' frames that fill fixed-size
 * transfer blocks.
 */
#include "content/ProgramFrame.h"

namespace lumivex {

// Color 0 gives '1' and color 2 gives '3'; color 9 gives "10", of which only '1' is kept.
quint8 colorCharacter(int color) { return quint8(QString::number(color + 1).at(0).toLatin1()); }

ProgramHeader programHeaderFromItem(const ItemRow& row) {
    ProgramHeader h;
    h.entry = quint8(row.dmode);
    h.exit = quint8(row.fmode);
    h.font = quint8(row.font);
    h.color = colorCharacter(row.color);
    h.speed = quint8(qint64(row.speed));
    h.stay = quint8(row.laststop);
    h.repeat = quint8(row.repeat);
    h.border = quint8(row.border);
    return h;
}

namespace programframe {

QByteArray encode(const QByteArray& data) { return encodeFrame(data, 'A'); }

QByteArray padToBlock(const QByteArray& frame) {
    // A frame longer than a block is cut to 16,384 bytes. A 100-byte frame is followed by 16,284
    // zero bytes.
    QByteArray block = frame.left(kBlockSize);
    block.append(QByteArray(kBlockSize - block.size(), '\0'));
    return block;
}

}  // namespace programframe

}  // namespace lumivex
