// Fields in text programs: what is a field, what it shows, and the values
// it shows kept in the store.

#include "content/Fields.h"
#include "content/PlainText.h"
#include "media/PreviewPages.h"
#include "store/Vars.h"
#include "tests/content/ContentSupport.h"
#include "words/ContentTexts.h"

#include <QTextBlock>
#include <QTextCursor>

#include <gtest/gtest.h>

namespace lumivex::test {
namespace {

// Fixed local time the fields and expiries in this file are judged against, so the expected clock
// texts below are exact.
const QDateTime kNoon(QDate(2026, 3, 7), QTime(12, 5, 9));

TEST(Fields, TextExpandsWithValuesFallbacksAndTheClock) {
    const qint64 now = kNoon.toMSecsSinceEpoch();
    // Each row is a name, its value and its expiry in milliseconds since the epoch, std::nullopt
    // meaning it never expires; "old" expires one millisecond before the clock and "soon" one
    // after, pinning the boundary on both sides, and "empty" holds a set but empty value.
    const QList<VarRow> rows = {
        {QStringLiteral("temp"), QStringLiteral("21.5"), std::nullopt, now},
        {QStringLiteral("old"), QStringLiteral("gone"), now - 1, now - 10},
        {QStringLiteral("soon"), QStringLiteral("still"), now + 1, now - 10},
        {QStringLiteral("empty"), QString(), std::nullopt, now},
    };
    // Values are judged at kNoon, not the real clock: "old" counts as expired and shows its
    // fallback or nothing, while "soon" still shows.
    const FieldValues values(rows, kNoon);
    // Each case pairs a text with what it must show. Only the first | splits off a fallback, so
    // {var:missing|a|b} falls back to "a|b"; a doubled {{ shows one literal brace and starts no
    // field; anything malformed (a space in the name, an empty name or format, an unknown kind, a
    // line break, no closing brace) is shown as written, and scanning resumes at the next brace,
    // as {x{var:temp} shows.
    const struct {
        const char* text;
        const char* shown;
    } cases[] = {
        {"{var:temp}°C", "21.5°C"},
        {"{var:temp|--}", "21.5"},
        {"{var:missing}|", "|"},
        {"{var:missing|n/a}", "n/a"},
        {"{var:old|fallback}", "fallback"},  // expired
        {"{var:old}", ""},
        {"{var:soon|x}", "still"},
        {"{var:empty|x}", ""},  // set to empty is set
        {"{date:yyyy-MM-dd} {time:hh:mm:ss}", "2026-03-07 12:05:09"},
        {"{date:ddd d MMM}", "Sat 7 Mar"},
        {"{{var:temp}", "{var:temp}"},
        {"{{{var:temp}", "{21.5"},
        {"a}b{", "a}b{"},
        {"{var:bad name}", "{var:bad name}"},
        {"{var:}", "{var:}"},
        {"{date:}", "{date:}"},
        {"{other:x}", "{other:x}"},
        {"{var:temp\n}", "{var:temp\n}"},
        {"{nothing", "{nothing"},
        {"{x{var:temp}", "{x21.5"},
        {"{var:temp|a|b}", "21.5"},
        {"{var:missing|a|b}", "a|b"},
    };
    for (const auto& c : cases) {
        // The text is streamed into the failure message, so a failure names its case.
        EXPECT_EQ(expandFields(QString::fromUtf8(c.text), values), QString::fromUtf8(c.shown)) << c.text;
    }
}

TEST(Fields, UseNamesTheValuesAndTheClock) {
    // Only real fields count: b is named though it has a fallback, {{var:c} is escaped and names
    // nothing, and {time:hh} alone sets clock.
    const FieldUse use = usedFields(u"{var:a}{var:b|x}{{var:c} {time:hh}");
    EXPECT_EQ(use.variables, (QSet<QString>{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_TRUE(use.clock);
    // An escaped date field is no field, so the use is empty: no names and no clock.
    EXPECT_TRUE(usedFields(u"{{date:yyyy} plain").empty());
    EXPECT_TRUE(usedFields(u"{date:d}").clock);
}

TEST(Fields, ValuesWithLineBreaksStayOnTheirLine) {
    const FieldValues values({{QStringLiteral("v"), QStringLiteral("a\nb\tc"), std::nullopt, 0}}, kNoon);
    // The line break and the tab in the value each come out as one space, keeping the value on the
    // field's line.
    EXPECT_EQ(expandFields(u"<{var:v}>", values), QStringLiteral("<a b c>"));
}

// Two blocks, red then green, each hold fields; expansion replaces each field in place, so the
// text changes length ("{var:t}" is 7 characters, its value 12) while the inserted text keeps the
// format the field had.
TEST(Fields, DocumentKeepsTheFormatOfEachField) {
    Document doc;
    QTextCursor c(doc.textDocument());
    doc.setColor(c, qRgb(255, 0, 0));
    doc.insertText(c, QStringLiteral("T {var:t}"));
    c.insertBlock();
    doc.setColor(c, qRgb(0, 255, 0));
    doc.insertText(c, QStringLiteral("{var:u|-} {time:hh:mm} end"));
    const FieldValues values({{QStringLiteral("t"), QStringLiteral("longer value"), std::nullopt, 0}}, kNoon);
    // Expected true here, where fields were replaced.
    EXPECT_TRUE(expandFieldsInDocument(*doc.textDocument(), values));
    const QTextBlock first = doc.textDocument()->begin();
    EXPECT_EQ(first.text(), QStringLiteral("T longer value"));
    EXPECT_EQ(first.next().text(), QStringLiteral("- 12:05 end"));
    QTextCursor at(doc.textDocument());
    // QTextCursor::charFormat gives the format of the character before the cursor, so offset 6
    // reads the g of "longer", a character of the inserted value, which must still be red.
    at.setPosition(first.position() + 6);
    EXPECT_EQ(at.charFormat().foreground().color().rgb(), qRgb(255, 0, 0));
    // Offset 1 of the second block reads the fallback "-", which keeps the block's green.
    at.setPosition(first.next().position() + 1);
    EXPECT_EQ(at.charFormat().foreground().color().rgb(), qRgb(0, 255, 0));
}

// Compiles text programs on one 128 × 32 screen, reading stored values at a manual clock so a test
// can set values and move time between compiles.
class FieldCompile : public ::testing::Test {
protected:
    // Returns the compiled bytes, or empty bytes when readProgramToCompile finds nothing for the
    // id; warnings go to reporter.
    QByteArray compile(qint64 id) {
        QByteArray out;
        const std::optional<ProgramToCompile> p = readProgramToCompile(ts.store(), id, clock);
        if (p) {
            compileTextItem(out, p->row, p->fields, reporter);
        }
        return out;
    }
    qint64 program(const QString& text) {
        // Adds the text as a program at position 1 of the screen and returns its id.
        return addTextItem(ts, card, 1, saveDocument(*Document::textProgram(text, 0, 0)));
    }
    // The text bytes of a one-block program of `n` bytes.
    static QByteArray text(const QByteArray& block, int n) { return block.mid(30, n); }

    TestStore ts;
    qint64 card = ts.addScreen(QStringLiteral("s"), 128, 32);
    RecordingReporter reporter;
    // Starts at kNoon; compile reads values at this clock, so advance() is what makes a time to
    // live run out.
    ManualClock clock{kNoon};
};

// One program followed through a value's life: fallback while unset, the value once set with a 60
// second time to live, the fallback again after exactly 60 s. Text bytes are compared GBK-encoded.
TEST_F(FieldCompile, BlockCarriesTheValueUntilItExpires) {
    const qint64 id = program(QStringLiteral("{var:temp|--}°C"));
    const QByteArray fallback = encodeGbk(QStringLiteral("--°C"));
    const QByteArray value = encodeGbk(QStringLiteral("21.5°C"));
    EXPECT_EQ(text(compile(id), fallback.size()), fallback);
    EXPECT_TRUE(vars::setValue(ts.store(), QStringLiteral("temp"), QStringLiteral("21.5"), 60,
                               clock.now().toMSecsSinceEpoch()));
    EXPECT_EQ(text(compile(id), value.size()), value);
    // 60000 ms on, the expiry equals the clock and the value already counts as expired.
    clock.advance(60 * 1000);
    EXPECT_EQ(text(compile(id), fallback.size()), fallback);
    EXPECT_TRUE(reporter.warnings.isEmpty());
}

// Twenty fields of the longest allowed value expand past what one block holds.
TEST_F(FieldCompile, ValueTooLongForTheBlockIsCutWithTheWarning) {
    vars::setValue(ts.store(), QStringLiteral("big"), QString(kMaxVarValueLength, QLatin1Char('x')), std::nullopt, 0);
    const qint64 id = program(QStringLiteral("{var:big}").repeated(20));
    const QByteArray out = compile(id);
    // The block keeps its fixed size however long the text.
    ASSERT_EQ(out.size(), programframe::kBlockSize);
    EXPECT_EQ(text(out, kMaxPayload), QByteArray(kMaxPayload, 'x'));
    // The single warning names the full expanded length, 20 × kMaxVarValueLength, not the length
    // kept.
    EXPECT_EQ(reporter.warnings, QStringList{compile_messages::textCut(20 * kMaxVarValueLength)});
}

// The program with {var:n} must render the same first preview page as one holding the value as
// literal text; once the value is removed the field shows nothing and the pages differ.
TEST_F(FieldCompile, PreviewShowsTheValueAsTheCardDoes) {
    vars::setValue(ts.store(), QStringLiteral("n"), QStringLiteral("WWWWWWWW"), std::nullopt, 0);
    const qint64 withValue = program(QStringLiteral("{var:n}"));
    const qint64 literal = addTextItem(ts, card, 2, saveDocument(*Document::textProgram(QStringLiteral("WWWWWWWW"), 0, 0)));
    QTemporaryDir tmp;
    // Renders a program's preview into the temporary folder and returns its first page, or a null
    // image when nothing was rendered.
    auto page = [&](qint64 id, const Clock& c) {
        const std::optional<PreviewPageList> list = renderPreviewPages(ts.store(), id, tmp.path(), reporter, c);
        EXPECT_TRUE(list && !list->pages.isEmpty());
        return list ? QImage(list->pages.first()) : QImage();
    };
    EXPECT_EQ(page(withValue, clock), page(literal, clock));
    vars::remove(ts.store(), QStringLiteral("n"));
    EXPECT_NE(page(withValue, clock), page(literal, clock));
}

// A name of letters, digits, dot, dash and underscore passes, as do an empty value and no time to
// live.
TEST(Vars, NamesValuesAndTimesToLiveAreChecked) {
    EXPECT_EQ(varProblem(QStringLiteral("temp.in-1_A"), QStringLiteral("21.5 °C"), 600), VarProblem::None);
    EXPECT_EQ(varProblem(QStringLiteral("t"), QString(), std::nullopt), VarProblem::None);
    // Refused names: empty, with a space, a slash, a plus, non-ASCII letters, and one of 65
    // characters.
    for (const QString& name : {QString(), QStringLiteral("a b"), QStringLiteral("a/b"), QStringLiteral("a+"),
                                QStringLiteral("温度"), QString(65, QLatin1Char('a'))}) {
        EXPECT_EQ(varProblem(name, QStringLiteral("1"), std::nullopt), VarProblem::BadName) << name.toStdString();
    }
    for (const QString& value : {QStringLiteral("a\nb"), QStringLiteral("a\tb")}) {
        EXPECT_EQ(varProblem(QStringLiteral("t"), value, std::nullopt), VarProblem::ControlCharacter)
            << value.toStdString();
    }
    // A value of 1025 characters is too long.
    EXPECT_EQ(varProblem(QStringLiteral("t"), QString(1025, QLatin1Char('v')), std::nullopt), VarProblem::ValueTooLong);
    // Zero, negative and above kMaxVarTtlSeconds are all refused.
    for (qint64 ttl : {qint64(0), qint64(-5), kMaxVarTtlSeconds + 1}) {
        EXPECT_EQ(varProblem(QStringLiteral("t"), QStringLiteral("1"), ttl), VarProblem::BadTimeToLive) << ttl;
    }
}

// Times are milliseconds and the time to live seconds: set at 5000 with 10 s, the value expires at
// 5000 + 10 × 1000 = 15000. The same value renews the expiry but reports no change.
TEST(Vars, SettingTellsWhetherTheShownValueChanged) {
    TestStore ts;
    Store& s = ts.store();
    const QString t = QStringLiteral("t");
    EXPECT_TRUE(vars::setValue(s, t, QStringLiteral("1"), 10, 1000));   // new
    EXPECT_FALSE(vars::setValue(s, t, QStringLiteral("1"), 10, 5000));  // same, time to live renewed
    EXPECT_EQ(vars::byName(s, t)->expiresMs, 15000);
    // A new value without time to live clears the expiry.
    EXPECT_TRUE(vars::setValue(s, t, QStringLiteral("2"), std::nullopt, 6000));  // another value
    EXPECT_FALSE(vars::byName(s, t)->expiresMs.has_value());
    // Set at 7000 with 1 s it expires at 8000; at 8000 it counts as expired, so setting the same
    // value again reports a change.
    vars::setValue(s, t, QStringLiteral("2"), 1, 7000);
    EXPECT_TRUE(vars::setValue(s, t, QStringLiteral("2"), 1, 8000));  // it had expired
    // remove reports true only when a value was there.
    EXPECT_TRUE(vars::remove(s, t));
    EXPECT_FALSE(vars::remove(s, t));
}

// A store at schema version 1 is rebuilt by hand; reopening must upgrade it to the latest version
// without losing the screen row, and the vars table it gains must keep values across a reopen.
TEST(Vars, OlderStoreUpgradesInPlaceAndKeepsItsRows) {
    TestStore ts;
    const qint64 screen = ts.addScreen(QStringLiteral("kept"));
    // As a store of that version was: no values, no ledger sources.
    ts.store().execScript(QStringLiteral(
        "drop table vars; drop table ledger; create table ledger (card integer not null, number integer not null, "
        "hash text not null, acked text not null, primary key (card, number)); pragma user_version = 1"));
    ts.reopen();
    EXPECT_EQ(ts.store().schemaVersion(), Store::latestSchemaVersion());
    EXPECT_GE(Store::latestSchemaVersion(), 3);
    EXPECT_EQ(screens::byId(ts.store(), screen)->card, QStringLiteral("kept"));
    vars::setValue(ts.store(), QStringLiteral("t"), QStringLiteral("1"), std::nullopt, 0);
    ts.reopen();
    EXPECT_EQ(vars::byName(ts.store(), QStringLiteral("t"))->value, QStringLiteral("1"));
}

}  // namespace
}  // namespace lumivex::test
