#pragma once

#include "store/Tables.h"

#include <QList>

namespace lumivex {

// Program numbers of a screen run from 0; automatic allocation stays within
// 0..199 and a number set by hand may be up to 200.
constexpr int kHighestProgramNumber = 200;

// Failure codes of allocateItemNumber.
constexpr int kAllocateNoRoomEmpty = -2;  // no programs, and more pages than numbers
constexpr int kAllocateNoRoom = -1;       // no gap and no room after the last program

// First free number for a program of `need` pages among the screen's
// programs (sorted by number): the lowest gap that fits, else the number
// after the last program. Returns a negative failure code when none fits.
int allocateItemNumber(const QList<NumberRange>& programs, int need);

}  // namespace lumivex
