// The fleet, the endpoints and the service queries report typed values;
// the words above them must read exactly as the operator has always been
// shown them, in each of the three languages.

#include "fleet/LinkStates.h"
#include "fleet/ScreenLinks.h"
#include "fleet/ScreenSendFailure.h"
#include "link/PortNames.h"
#include "link/Transport.h"
#include "live/ServiceView.h"
#include "words/EndpointTexts.h"
#include "words/FleetTexts.h"
#include "words/LiveTexts.h"
#include "words/Messages.h"

#include <gtest/gtest.h>

#include <functional>

using namespace lumivex;

namespace {

// One expected wording per message. `what` labels the failure trace. `text` is called again after
// each language switch, so it must build its words at call time.
struct Case {
    const char* what;
    std::function<QString()> text;
    const char* simplified;
    const char* traditional;  // null: as the simplified
    const char* english;      // null: as the simplified
};

// Sets the shared language to each of the three languages in turn and compares the text with the
// matching column. A null traditional or English column falls back to the simplified text, so
// words that never change are written once.
void expectWords(const QList<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // This array is indexed by language - 1 below, so its order must match kSimplified,
        // kTraditional and kEnglish being 1, 2 and 3. Reordering it, or renumbering those
        // constants, compares against the wrong column.
        const char* expected[] = {c.simplified, c.traditional ? c.traditional : c.simplified,
                                  c.english ? c.english : c.simplified};
        for (int language : {messages::kSimplified, messages::kTraditional, messages::kEnglish}) {
            messages::setLanguage(language);
            EXPECT_EQ(c.text(), QString::fromUtf8(expected[language - 1])) << "language " << language;
        }
    }
    // The language is global state. Putting simplified back keeps later tests from inheriting
    // English or traditional.
    messages::setLanguage(messages::kSimplified);
}

// The address check must refuse. Because EXPECT_FALSE does not stop the test, an accepted address
// still returns whatever text the refusal holds, and the comparison reports that too.
QString refusalOf(const QString& port, int baud) {
    LinkAddressRefusal refusal;
    EXPECT_FALSE(checkLinkAddress(port, baud, &refusal));
    return linkAddressRefusalText(refusal);
}

// Same pattern for endpoint parsing: the parse must fail, and the refusal it fills is turned into
// words.
QString parseRefusal(const QString& text) {
    EndpointRefusal refusal;
    EXPECT_FALSE(parseEndpoint(text, &refusal));
    return endpointRefusalText(refusal);
}

}  // namespace

// The first three refusals come from the address check and change with the language. The rest come
// from endpoint parsing or the port lookup, and their null columns demand the same words in every
// language. A shown name with a bracketed address is refused by the bracketed part alone.
TEST(FleetWords, RefusedLinkAddressesAndEndpoints) {
    expectWords({
        {"a rate the card does not know", [] { return refusalOf("COM1", 9601); },
         "波特率 9601 不可用 (2400 至 115200)", "鮑率 9601 不可用 (2400 至 115200)",
         "9601 is not a rate the card knows (2400 to 115200)"},
        {"blanks around the port", [] { return refusalOf(" COM1", 115200); }, "端口地址 \" COM1\" 无效",
         "埠位址 \" COM1\" 無效", "\" COM1\" is not a port address"},
        {"another scheme", [] { return refusalOf("udp://127.0.0.1:4001", 115200); },
         "端口地址 \"udp://127.0.0.1:4001\" 无效: 应为 COMn、设备路径或 tcp://主机:端口",
         "埠位址 \"udp://127.0.0.1:4001\" 無效: 應為 COMn、裝置路徑或 tcp://主機:埠",
         "\"udp://127.0.0.1:4001\" is not a port address: give COMn, a device path or tcp://HOST:PORT"},
        // The endpoint's own refusals read the same in every language.
        {"no port", [] { return parseRefusal("  "); }, "no port given", nullptr, nullptr},
        {"not tcp", [] { return parseRefusal("udp://10.0.0.7:4001"); },
         "udp://10.0.0.7:4001 is not of the form tcp://HOST:PORT", nullptr, nullptr},
        {"a shown name that is not tcp", [] { return parseRefusal("COM2 (udp://10.0.0.7:4001)"); },
         "udp://10.0.0.7:4001 is not of the form tcp://HOST:PORT", nullptr, nullptr},
        {"a number without a device",
         [] {
             EndpointRefusal refusal;
             // PortNames built from two empty lists has no device, so asking for COM9 must fail as
             // not present.
             EXPECT_FALSE(PortNames({}, {}).endpointFor(9, &refusal));
             return endpointRefusalText(refusal);
         },
         "COM9 is not present", nullptr, nullptr},
        {"the system's words", [] { return endpointRefusalText(EndpointRefusal::system("Permission denied")); },
         "Permission denied", nullptr, nullptr},
        {"the link test on a port that does not open",
         [] { return linkProbeText(LinkProbeResult{std::nullopt, EndpointRefusal::comNotPresent(4), QString()}); },
         "COM4 is not present", nullptr, nullptr},
    });
}

// Link and protocol failures have their own wording in each language. A lost connection passes the
// system's message through unchanged, and a default failure gives empty text.
TEST(FleetWords, WhyASendToAScreenFailed) {
    // The endpoint refusal travels inside the failure and is appended after the colon
    // untranslated, as every column shows.
    LinkFailure notOpened = LinkFailure::notOpened("COM9", EndpointRefusal::comNotPresent(9));
    notOpened.screenOwnLink = true;
    expectWords({
        {"the screen's link does not open",
         [=] { return screenSendFailureText(ScreenSendFailure::linkNotOpened(notOpened)); },
         "无法打开 COM9: COM9 is not present", "無法開啟 COM9: COM9 is not present",
         "COM9 cannot be opened: COM9 is not present"},
        {"the program's link is closed", [] { return screenSendFailureText(ScreenSendFailure::programLinkClosed()); },
         "通讯端口没有打开", "通訊埠沒有開啟", "the program's port is not open"},
        {"a deletion without an answer",
         [] { return screenSendFailureText(ScreenSendFailure::deletionUnanswered(3, 5, 2000)); },
         "删除节目 3-5 在 2000 ms 内没有回应", "刪除節目 3-5 在 2000 ms 內沒有回應",
         "the card did not confirm deleting 3-5 within 2000 ms"},
        {"stopped", [] { return screenSendFailureText(ScreenSendFailure::stopped()); }, "发送在第一块之前被中止",
         "傳送在第一塊之前被中止", "The transfer was stopped before its first block."},
        {"busy", [] { return screenSendFailureText(ScreenSendFailure::busy()); }, "正在发送,请稍候", nullptr,
         "Busy: wait for the transfer to end"},
        {"the connection broke", [] { return screenSendFailureText(ScreenSendFailure::linkLost("Connection reset")); },
         "Connection reset", nullptr, nullptr},
        {"none", [] { return screenSendFailureText(ScreenSendFailure()); }, "", nullptr, nullptr},
    });
}

// The tooltip is built for port COM3 with a null time, so only the state and its detail appear.
// The last case sets a time to show it appended after a comma.
TEST(FleetWords, TheTreeTooltipOfALinkState) {
    const auto tooltip = [](LinkState state, const QString& detail) {
        return screenLinkStatusText(ScreenLinkStatus{state, detail, QDateTime()}, "COM3");
    };
    expectWords({
        {"unknown", [=] { return tooltip(LinkState::Unknown, QString()); }, "COM3: 未知: 还没有和控制卡通讯",
         "COM3: 未知: 還沒有和控制卡通訊", "COM3: Unknown: the card has not been asked yet"},
        {"reachable", [=] { return tooltip(LinkState::Reachable, "64 × 32"); }, "COM3: 找到控制卡 (64 × 32)",
         "COM3: 找到控制卡 (64 × 32)", "COM3: The card answered (64 × 32)"},
        {"unreachable", [=] { return tooltip(LinkState::Unreachable, QString()); }, "COM3: 没有找到控制卡",
         "COM3: 沒有找到控制卡", "COM3: The card did not answer"},
        {"sent", [=] { return tooltip(LinkState::TransferOk, "2/2"); }, "COM3: 上次发送成功 (2/2)",
         "COM3: 上次傳送成功 (2/2)", "COM3: Last transfer succeeded (2/2)"},
        {"failed", [=] { return tooltip(LinkState::TransferFailed, QString()); }, "COM3: 上次发送失败",
         "COM3: 上次傳送失敗", "COM3: Last transfer failed"},
        {"with its time",
         [] {
             // A fixed time keeps the expected strings stable. It prints as year-month-day and
             // hours:minutes:seconds in every language.
             const QDateTime when(QDate(2026, 1, 2), QTime(10, 0, 5));
             return screenLinkStatusText(ScreenLinkStatus{LinkState::TransferOk, QString(), when}, "COM3");
         },
         "COM3: 上次发送成功, 2026-01-02 10:00:05", "COM3: 上次傳送成功, 2026-01-02 10:00:05",
         "COM3: Last transfer succeeded, 2026-01-02 10:00:05"},
    });
}

// With null columns, each failure reads as the same English sentence whatever language is set.
// Only the Error case shows its status code, and the detail follows a colon.
TEST(FleetWords, AServiceThatCannotBeAsked) {
    const QString url = "http://127.0.0.1:8080";
    expectWords({
        {"no answer",
         [=] { return serviceQueryFailureText({ServiceQueryFailure::Kind::NoAnswer, url, 0, "Connection refused"}); },
         "The service at http://127.0.0.1:8080 did not answer: Connection refused", nullptr, nullptr},
        {"an error",
         [=] { return serviceQueryFailureText({ServiceQueryFailure::Kind::Error, url, 404, "{\"error\":\"no screen 9\"}"}); },
         "The service at http://127.0.0.1:8080 answered 404: {\"error\":\"no screen 9\"}", nullptr, nullptr},
        {"unreadable", [=] { return serviceQueryFailureText({ServiceQueryFailure::Kind::Unreadable, url, 0, QString()}); },
         "The service at http://127.0.0.1:8080 sent a status that cannot be read.", nullptr, nullptr},
    });
}

// Each rule names its limits in the same words for all three languages. VarProblem::None gives
// empty text.
TEST(FleetWords, ALiveValueThatCannotBeSet) {
    expectWords({
        {"name", [] { return varProblemText(VarProblem::BadName); },
         "a value name is 1 to 64 letters, digits, \"_\", \"-\" or \".\"", nullptr, nullptr},
        {"length", [] { return varProblemText(VarProblem::ValueTooLong); }, "a value holds at most 1024 characters",
         nullptr, nullptr},
        {"control", [] { return varProblemText(VarProblem::ControlCharacter); },
         "a value cannot hold tabs, line breaks or other control characters", nullptr, nullptr},
        {"ttl", [] { return varProblemText(VarProblem::BadTimeToLive); },
         "the time to live runs from 1 to 31622400 seconds", nullptr, nullptr},
        {"none", [] { return varProblemText(VarProblem::None); }, "", nullptr, nullptr},
    });
}
