// A dialog button marked sky blue when its command goes and white when the
// card answers that command, and no other.

#include "link/ui/AnswerMark.h"
#include "link/LinkEvents.h"
#include "tests/support/Frames.h"
#include "tests/support/Hex.h"

#include <gtest/gtest.h>

#include <QPushButton>

using namespace lumivex;
using lumivex::test::hex;

// Each case marks the button sky blue on sending, then feeds one framed answer through the link
// events. White is expected only when the answer's letter and data match the command and its first
// byte is 00.
TEST(AnswerMark, BlueWhenSentWhiteOnlyOnItsOwnAnswer) {
    struct Case {
        const char* name;
        CardCommand command;
        QByteArray answer;  // letter + data of the card's answer
        bool turnsWhite;
    };
    const CardCommand off = screenControlCommand(ScreenControl::Off);
    const CardCommand low = outputTestCommand(OutputTest::AllLow);
    const std::vector<Case> cases = {
        {"rate answered", rateCommand('4'), "Q" + hex("00"), true},
        {"another letter", rateCommand('4'), "G" + hex("00"), false},
        {"screen off answered", off, "K" + hex("00 32"), true},
        {"screen on is another button", off, "K" + hex("00 31"), false},
        {"a card reporting failure", off, "K" + hex("01 32"), false},
        {"output test low", low, "P" + hex("00 32"), true},
        {"an answer too short to count", low, "P" + hex("00"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LinkEvents events;
        QPushButton button("发送");
        auto* mark = new AnswerMark(&button, events, c.command);
        mark->sent();
        EXPECT_EQ(button.styleSheet(), "background-color: rgb(166, 202, 240);");
        // The first character is the letter and the rest its data. frame wraps them as the card
        // would, so dispatchResponse parses a whole frame.
        const QByteArray f = test::frame(c.answer.at(0), c.answer.mid(1));
        dispatchResponse(reinterpret_cast<const uint8_t*>(f.constData()), int(f.size()), events);
        // The style is compared with white alone, so staying blue or any other style counts as not
        // answered.
        EXPECT_EQ(button.styleSheet() == "background-color: white;", c.turnsWhite) << button.styleSheet().toStdString();
    }
}
