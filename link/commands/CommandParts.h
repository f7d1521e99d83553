#pragma once

// What the command files share: the table's list, the answers' common
// effects on the link, and the virtual card's plain replies.

#include "link/commands/CardState.h"
#include "link/commands/CommandSpec.h"
#include "link/commands/CommandTable.h"
#include "link/LinkEvents.h"

#include <initializer_list>

namespace lumivex::commands {


// The bytes of a reply, from small numbers.
QByteArray replyBytes(std::initializer_list<int> values);
// The reply that only acknowledges: the letter and one zero byte.
CardReply acknowledge(char letter);
// The acknowledgement the result pane shows for answers without read-back.
void showAcknowledged(LinkEvents& events);
// The same as a command's onAnswer.
char acknowledgedInPane(const FrameView& answer, LinkEvents& events);
// A command that writes one of the card's records: `length` data bytes,
// answered without data; the card keeps the bytes in `record`, the result
// pane shows the acknowledgement.
CommandSpec recordWrite(char letter, const char* meaning, int length, QByteArray CardState::*record);
// 'A', 'R', 's': the acknowledged number for the waiting transfer or upload.
char takeAckNumber(const FrameView& answer, LinkEvents& events);
// The sub-command a display or output-test command asks for (its data byte).
char firstDataByte(const CardCommand& command);

}  // namespace lumivex::commands
