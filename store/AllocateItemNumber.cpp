/*
 * Finds the lowest start number with `need` free numbers among the sorted ranges, trying before
 * the first, between neighbours, then after the last.
 */
#include "store/AllocateItemNumber.h"

namespace lumivex {

int allocateItemNumber(const QList<NumberRange>& p, int need) {
    if (p.isEmpty()) {
        return need <= kHighestProgramNumber ? 0 : kAllocateNoRoomEmpty;
    }
    if (p[0].item != 0 && need <= p[0].item) {
        return 0;
    }
    for (qsizetype i = 0; i < p.size(); ++i) {
        // Example: items 0 (frame 3) and 5 give an end of 3 and a gap of 2.
        const int end = p[i].item + p[i].frame;
        if (i == p.size() - 1) {
            return end + need <= kHighestProgramNumber ? end : kAllocateNoRoom;
        }
        if (need <= p[i + 1].item - end) {
            return end;
        }
    }
    return kAllocateNoRoom;
}

}  // namespace lumivex
