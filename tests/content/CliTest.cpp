// The content commands of lumivex-cli, run as a separate process on a
// private copy of the delivered store.

#include "ContentSupport.h"
#include "content/PlainText.h"
#include "content/ProgramSave.h"
#include "tests/support/Files.h"
#include "tests/support/Cli.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <sys/stat.h>

namespace lumivex::test {
namespace {

// code is -1 unless the process exited normally. out is trimmed so row() can parse a bare id. err
// is kept raw for substring checks.
struct CliRun {
    int code = -1;
    QString out;
    QString err;
};

class ContentCli : public ::testing::Test {
protected:
    // The fixture's store is closed for the run and reopened afterwards, so the checks read what
    // the tool wrote. --data-dir always comes before the command's own arguments.
    CliRun cli(QStringList args) {
        // The tool opens the store itself.
        ts.close();
        QProcess p;
        QStringList all = {QStringLiteral("--data-dir"), ts.folder()};
        all += args;
        p.start(QStringLiteral(LUMIVEX_CLI), all);
        p.waitForFinished(60000);
        CliRun r;
        // An abnormal exit maps to -1, which no expected code in these tests equals.
        r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
        r.err = QString::fromUtf8(p.readAllStandardError());
        ts.reopen();
        return r;
    }
    // Parses stdout as the new item's id and loads that row. If either step fails, the test is
    // marked failed and a default ItemRow comes back, so the caller's checks fail instead of
    // dereferencing nothing.
    ItemRow row(const CliRun& r) {
        bool ok = false;
        const qint64 id = r.out.toLongLong(&ok);
        EXPECT_TRUE(ok) << r.out.toStdString() << r.err.toStdString();
        auto item = items::byId(ts.store(), id);
        EXPECT_TRUE(item.has_value());
        return item.value_or(ItemRow{});
    }
    // Writes the bytes under the fixture's temporary folder and returns the path, for use as CLI
    // input.
    QString write(const QString& name, const QByteArray& bytes) { return test::writeFile(files, name, bytes); }

    TestStore ts;
    qint64 single = ts.addScreen(QStringLiteral("single"), 128, 32, 0);
    qint64 dual = ts.addScreen(QStringLiteral("dual"), 128, 32, 1);
    QTemporaryDir files;
};

// With no options, the first add-text must store the same column values as the editor's first
// save.
TEST_F(ContentCli, AddTextSavesAsTheEditorsFirstSave) {
    const CliRun first = cli({QStringLiteral("add-text"), QString::number(single), QStringLiteral("第一行\nsecond")});
    ASSERT_EQ(first.code, 0) << first.err.toStdString();
    const ItemRow a = row(first);
    EXPECT_EQ(a.card, single);
    EXPECT_EQ(a.item, 0);
    EXPECT_EQ(a.type, 1);
    EXPECT_EQ(a.filetype, 0);
    EXPECT_EQ(a.frame, 1);
    EXPECT_FALSE(a.name.isEmpty());
    EXPECT_EQ(a.color, 0);
    EXPECT_EQ(a.dmode, '0');
    EXPECT_EQ(a.fmode, '1');
    EXPECT_EQ(a.border, '0');
    EXPECT_EQ(a.sides, '0');
    EXPECT_EQ(a.font, '0');
    EXPECT_EQ(a.speed, 5);
    EXPECT_EQ(a.laststop, 5);
    EXPECT_EQ(a.repeat, 1);
    EXPECT_EQ(a.pagestop, 1);
    EXPECT_FALSE(a.smode.has_value());
    auto doc = loadDocument(a.content);
    // The "\n" given on the command line comes back as "\r\n" in the stored document's plain text.
    EXPECT_EQ(plainText(*doc), QStringLiteral("第一行\r\nsecond"));
    EXPECT_EQ(doc->styles().textStyleCount(), 1);
    EXPECT_EQ(doc->styles().text(0).size, 10);
    EXPECT_EQ(doc->styles().text(0).color, qRgb(255, 0, 0));

    // The second text takes the next item number, 1. It stores --entry a as the code of 'a', 97,
    // and its options change the style: font 1 and colour 2 give size 20 in yellow.
    const CliRun second = cli({QStringLiteral("add-text"), QString::number(single), QStringLiteral("x"),
                            QStringLiteral("--font"), QStringLiteral("1"), QStringLiteral("--color"),
                            QStringLiteral("2"), QStringLiteral("--entry"), QStringLiteral("a"),
                            QStringLiteral("--exit"), QStringLiteral("3"), QStringLiteral("--border"),
                            QStringLiteral("b"), QStringLiteral("--side"), QStringLiteral("2"),
                            QStringLiteral("--speed"), QStringLiteral("9"), QStringLiteral("--stay"),
                            QStringLiteral("0"), QStringLiteral("--repeat"), QStringLiteral("3"),
                            QStringLiteral("--page-stop"), QStringLiteral("4"), QStringLiteral("--name"),
                            QStringLiteral("通知")});
    ASSERT_EQ(second.code, 0) << second.err.toStdString();
    const ItemRow b = row(second);
    EXPECT_EQ(b.item, 1);
    EXPECT_EQ(b.name, QStringLiteral("通知"));
    EXPECT_EQ(b.font, '1');
    EXPECT_EQ(b.color, 2);
    EXPECT_EQ(b.dmode, 97);
    EXPECT_EQ(b.fmode, '3');
    EXPECT_EQ(b.border, 'b');
    EXPECT_EQ(b.sides, '2');
    EXPECT_EQ(b.speed, 9);
    EXPECT_EQ(b.laststop, 0);
    EXPECT_EQ(b.repeat, 3);
    EXPECT_EQ(b.pagestop, 4);
    auto bdoc = loadDocument(b.content);
    EXPECT_EQ(bdoc->styles().text(0).size, 20);
    EXPECT_EQ(bdoc->styles().text(0).color, qRgb(255, 255, 0));
}

TEST_F(ContentCli, AddTextTakesItsNameFromTheMainWindowTexts) {
    // The main-window texts are replaced by IDs 1-120 holding text1 to text120. The default item
    // name must come from ID 114.
    ts.store().execScript(QStringLiteral("delete from 语言 where 窗口='主窗口'"));
    auto q = ts.store().prepare(QStringLiteral("insert into 语言(ID,窗口,简体) values(:i,:w,:t)"));
    for (int i = 1; i <= 120; ++i) {
        q.reset();
        q.bind(":i", i).bind(":w", QStringLiteral("主窗口")).bind(":t", QStringLiteral("text%1").arg(i));
        q.exec();
    }
    const CliRun r = cli({QStringLiteral("add-text"), QString::number(single), QStringLiteral("x")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(row(r).name, QStringLiteral("text114"));
}

TEST_F(ContentCli, AddTextRefusesBadInputAndFullScreens) {
    struct Case {
        QStringList args;
        int code;
        QString err;
    };
    // A program numbered 0 that takes 200 numbers fills the dual screen, so the last case hits the
    // full-screen refusal.
    ts.addProgram(dual, QStringLiteral("all"), 0, 200);
    const QString s = QString::number(single);
    // Option values out of range and a missing text exit with 2. Their err is empty, which any
    // stderr contains. An unknown screen and a full one exit with 1 and name the problem.
    const Case cases[] = {
        {{QStringLiteral("add-text"), s, QStringLiteral("x"), QStringLiteral("--entry"), QStringLiteral("y")}, 2, {}},
        {{QStringLiteral("add-text"), s, QStringLiteral("x"), QStringLiteral("--color"), QStringLiteral("3")}, 2, {}},
        {{QStringLiteral("add-text"), s, QStringLiteral("x"), QStringLiteral("--speed"), QStringLiteral("0")}, 2, {}},
        {{QStringLiteral("add-text"), s}, 2, {}},
        {{QStringLiteral("add-text"), QStringLiteral("999"), QStringLiteral("x")}, 1, QStringLiteral("999")},
        {{QStringLiteral("add-text"), QString::number(dual), QStringLiteral("x")}, 1, QStringLiteral("节目已满!")},
    };
    for (const Case& c : cases) {
        const CliRun r = cli(c.args);
        EXPECT_EQ(r.code, c.code) << c.args.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(r.err.contains(c.err)) << r.err.toStdString();
    }
    // No refused call stored anything: the single screen is empty and the dual screen holds only
    // the filler program.
    EXPECT_EQ(items::forScreen(ts.store(), single).size(), 0);
    EXPECT_EQ(items::forScreen(ts.store(), dual).size(), 1);
}

TEST_F(ContentCli, AddRichImportsHtmlWithItsPicturesAndCountsPages) {
    QImage green = solid(128, 32, qRgb(0, 255, 0));
    QDir().mkpath(files.filePath(QStringLiteral("pics")));
    ASSERT_TRUE(green.save(files.filePath(QStringLiteral("pics/g.png"))));
    const QString html = write(QStringLiteral("doc.html"),
                               "<html><body><p><img src=\"pics/g.png\"></p><p><img src=\"pics/g.png\"></p>"
                               "<p><img src=\"nowhere.png\">tail</p></body></html>");
    // Numbers 0 and 3 are taken: three pages do not fit the gap at 1-2.
    ts.addProgram(dual, QStringLiteral("a"), 0, 1);
    ts.addProgram(dual, QStringLiteral("b"), 3, 1);
    const CliRun r = cli({QStringLiteral("add-rich"), QString::number(dual), html, QStringLiteral("--margins"),
                       QStringLiteral("0,0,0,0"), QStringLiteral("--valign"), QStringLiteral("0")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // The missing nowhere.png is named on stderr but does not fail the import. Its line of text
    // still makes the third page.
    EXPECT_TRUE(r.err.contains(QStringLiteral("nowhere.png")));
    const ItemRow item = row(r);
    EXPECT_EQ(item.type, 2);
    EXPECT_EQ(item.filetype, 1);
    EXPECT_EQ(item.name, QStringLiteral("RTF"));
    EXPECT_EQ(item.frame, 3);  // two screen-high pictures and a line of text
    // Item number 4 is the first start after 0 and 3 that leaves three free numbers in a row.
    EXPECT_EQ(item.item, 4);
    EXPECT_EQ(item.valign, 0);
    // Threshold 30, smode 0 and the '0'/'1' modes are the values stored when the options are not
    // given.
    EXPECT_EQ(item.threshold, 30);
    EXPECT_FALSE(item.singleLine);
    EXPECT_EQ(item.smode.value_or(-1), 0);
    EXPECT_EQ(item.dmode, '0');
    EXPECT_EQ(item.fmode, '1');

    // The pictures travel inside the stored document.
    QFile::remove(files.filePath(QStringLiteral("pics/g.png")));
    const QString out = files.filePath(QStringLiteral("pages"));
    const CliRun rendered = cli({QStringLiteral("render"), QString::number(item.id), QStringLiteral("-o"), out});
    ASSERT_EQ(rendered.code, 0) << rendered.err.toStdString();
    // Render prints one line per page it writes, and names each file <id>_<page>.png in the -o
    // folder.
    EXPECT_EQ(rendered.out.split(QLatin1Char('\n')).size(), 3);
    const QImage page1(QDir(out).filePath(QStringLiteral("%1_1.png").arg(item.id)));
    ASSERT_EQ(page1.size(), QSize(128, 32));
    EXPECT_EQ(page1.pixel(0, 0), qRgb(0, 255, 0));
    EXPECT_EQ(page1.pixel(127, 31), qRgb(0, 255, 0));
}

// Only pictures in the HTML file's folder or below it are embedded, and
// only regular files: the others are skipped with a warning, a FIFO never
// read (it would wait forever for a writer).
TEST_F(ContentCli, AddRichEmbedsOnlyPicturesInTheHtmlFilesFolder) {
    // The inside picture is referenced both by a relative path and by a file URL. The outside
    // picture is referenced by a relative path, an absolute path and a URL, and also through a
    // symlink placed inside the folder.
    QTemporaryDir outside;
    ASSERT_TRUE(solid(128, 32, qRgb(0, 255, 0)).save(outside.filePath(QStringLiteral("secret.png"))));
    QDir().mkpath(files.filePath(QStringLiteral("html/pics")));
    ASSERT_TRUE(solid(128, 32, qRgb(0, 255, 0)).save(files.filePath(QStringLiteral("html/pics/ok.png"))));
    ASSERT_TRUE(QFile::link(outside.filePath(QStringLiteral("secret.png")), files.filePath(QStringLiteral("html/link.png"))));
    ASSERT_EQ(::mkfifo(QFile::encodeName(files.filePath(QStringLiteral("html/fifo.png"))).constData(), 0600), 0);
    const QString secret = outside.filePath(QStringLiteral("secret.png"));
    const QString relative = QDir(files.filePath(QStringLiteral("html"))).relativeFilePath(secret);
    const QStringList refused = {relative, secret, QUrl::fromLocalFile(secret).toString(), QStringLiteral("link.png"),
                                 QStringLiteral("fifo.png")};
    QByteArray body = "<p><img src=\"pics/ok.png\"></p><p><img src=\"" +
                      QUrl::fromLocalFile(files.filePath(QStringLiteral("html/pics/ok.png"))).toEncoded() + "\"></p>";
    for (const QString& src : refused) {
        body += "<p><img src=\"" + src.toUtf8() + "\"></p>";
    }
    const QString html = write(QStringLiteral("html/doc.html"), "<html><body>" + body + "</body></html>");
    const CliRun r = cli({QStringLiteral("add-rich"), QString::number(dual), html, QStringLiteral("--margins"),
                          QStringLiteral("0,0,0,0")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    for (const QString& src : refused) {
        EXPECT_TRUE(r.err.contains(src)) << src.toStdString() << "\n" << r.err.toStdString();
    }
    // Each of the five refused sources must appear on stderr, but only four carry the folder
    // warning. One of them is reported with a different message.
    EXPECT_EQ(r.err.count(QStringLiteral("图片不在 HTML 文件所在的文件夹中,未嵌入")), 4) << r.err.toStdString();
    // The two pictures inside fill the first two pages; nothing of the
    // others lights an LED on the pages after them.
    const ItemRow item = row(r);
    const QString out = files.filePath(QStringLiteral("pages"));
    ASSERT_EQ(cli({QStringLiteral("render"), QString::number(item.id), QStringLiteral("-o"), out}).code, 0);
    // Pages 1-2 show the two embedded pictures. Any later page made by the refused references must
    // stay fully black.
    for (int page = 1; page <= item.frame; ++page) {
        const QImage shown(QDir(out).filePath(QStringLiteral("%1_%2.png").arg(item.id).arg(page)));
        ASSERT_FALSE(shown.isNull());
        int lit = 0;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) lit += shown.pixel(x, y) != qRgb(0, 0, 0);
        }
        if (page <= 2) {
            EXPECT_GT(lit, 0) << "page " << page;
        } else {
            EXPECT_EQ(lit, 0) << "page " << page;
        }
    }
}

// A screen whose page no transfer block carries (two colours, 1536 × 128)
// could never be sent: the import refuses it, as compile and render do.
TEST_F(ContentCli, AddRichRefusesAScreenItsPagesCannotBeSentTo) {
    // Two 1536×128 planes need 2 × 24576 bytes, more than the 16384 refused in the bitmap compile
    // test.
    const qint64 wide = ts.addScreen(QStringLiteral("wide"), 1536, 128, 1);
    const QString text = write(QStringLiteral("t.txt"), "text");
    const CliRun r = cli({QStringLiteral("add-rich"), QString::number(wide), text});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("1536"))) << r.err.toStdString();
    // The refusal stores nothing for the screen.
    EXPECT_TRUE(items::forScreen(ts.store(), wide).isEmpty());
}

TEST_F(ContentCli, AddRichSettingsAndSingleLine) {
    const QString text = write(QStringLiteral("one.txt"), QByteArray("\xC4\xE3\xBA\xC3 GBK"));  // 你好 in GBK
    // --entry f alone turns on single-line mode. The margins 1,2,3,-4 are stored as left, right,
    // top and bottom in that order, and a negative value is kept.
    const CliRun r = cli({QStringLiteral("add-rich"), QString::number(single), text, QStringLiteral("--entry"),
                       QStringLiteral("f"), QStringLiteral("--margins"), QStringLiteral("1,2,3,-4"),
                       QStringLiteral("--threshold"), QStringLiteral("99"), QStringLiteral("--name"),
                       QStringLiteral("滚动")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const ItemRow item = row(r);
    EXPECT_TRUE(item.singleLine);
    EXPECT_EQ(item.dmode, 'f');
    EXPECT_EQ(item.frame, 1);
    EXPECT_EQ(item.marginLeft, 1);
    EXPECT_EQ(item.marginRight, 2);
    EXPECT_EQ(item.marginTop, 3);
    EXPECT_EQ(item.marginBottom, -4);
    EXPECT_EQ(item.threshold, 99);
    EXPECT_EQ(item.name, QStringLiteral("滚动"));
    EXPECT_EQ(plainText(*loadDocument(item.content)), QStringLiteral("你好 GBK"));

    // Paragraphs cannot be one line: refused, nothing stored.
    const QString lines = write(QStringLiteral("lines.txt"), QByteArray("a\nb\nc"));
    // Three lines with --single-line exit with 1 and the line-break message, and the store still
    // holds only the first item.
    const CliRun refused = cli({QStringLiteral("add-rich"), QString::number(single), lines, QStringLiteral("--single-line")});
    EXPECT_EQ(refused.code, 1);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("请选择连续左移时先去除回车符")));
    EXPECT_EQ(items::forScreen(ts.store(), single).size(), 1);
}

TEST_F(ContentCli, AddRichFinalLineBreakEndsTheLastLine) {
    // A file's last line break starts no empty paragraph: a one-line file is
    // still one line (and one slice), an empty line before the end stays.
    const struct {
        QByteArray bytes;
        QString text;
    } cases[] = {{"one\n", QStringLiteral("one")},
                 {"one\r\n", QStringLiteral("one")},
                 {"one\r", QStringLiteral("one")},
                 {"one\n\n", QStringLiteral("one\r\n")},
                 {"one\ntwo\n", QStringLiteral("one\r\ntwo")}};
    int n = 0;
    for (const auto& c : cases) {
        const QString path = write(QStringLiteral("f%1.txt").arg(n++), c.bytes);
        const CliRun r = cli({QStringLiteral("add-rich"), QString::number(single), path});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_EQ(plainText(*loadDocument(row(r).content)), c.text) << c.bytes.toStdString();
    }
    // With --single-line, a trailing newline still leaves one line, which fits one page.
    const QString line = write(QStringLiteral("line.txt"), QByteArray("scrolling\n"));
    const CliRun one = cli({QStringLiteral("add-rich"), QString::number(single), line, QStringLiteral("--single-line")});
    ASSERT_EQ(one.code, 0) << one.err.toStdString();
    EXPECT_EQ(row(one).frame, 1);
}

TEST_F(ContentCli, CompileWritesTheSendAllStream) {
    // The text item gives one block and the rich item two. The program added with addProgram gives
    // none, so compiling in process yields three blocks.
    const qint64 text = addTextItem(ts, single, 3, saveDocument(*Document::textProgram(QStringLiteral("AB"), 1, 0)));
    const qint64 rich = addRichItem(ts, dual, {7, pictureDocument({{solid(128, 32, qRgb(255, 0, 0))}, {solid(8, 8, 0)}})});
    const qint64 image = ts.addProgram(single, QStringLiteral("img"), 9, 1, 3, 2);
    QByteArray expected;
    RecordingReporter reporter;
    compileStoredText(expected, ts.store(), text, reporter);
    compileStoredBitmap(expected, ts.store(), rich, reporter);
    ASSERT_EQ(expected.size(), 3 * programframe::kBlockSize);

    const QString out = files.filePath(QStringLiteral("stream.bin"));
    const CliRun r = cli({QStringLiteral("compile"), QString::number(text), QString::number(rich), QStringLiteral("-o"), out});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file holds the same bytes as the in-process compile, in the order the ids were given.
    EXPECT_EQ(f.readAll(), expected);

    // A missing program and one that gives no blocks: what was compiled is
    // written, and the command fails.
    const QString partial = files.filePath(QStringLiteral("partial.bin"));
    // 4242 does not exist and the image program gives no blocks. Both are named on stderr, the
    // other blocks are still written, and the exit code is 1.
    const CliRun p = cli({QStringLiteral("compile"), QString::number(text), QString::number(image), QStringLiteral("4242"),
                       QString::number(rich), QStringLiteral("-o"), partial});
    EXPECT_EQ(p.code, 1);
    EXPECT_TRUE(p.err.contains(QStringLiteral("没有此消息: 4242"))) << p.err.toStdString();
    EXPECT_TRUE(p.err.contains(QStringLiteral("节目 %1").arg(image))) << p.err.toStdString();
    QFile g(partial);
    ASSERT_TRUE(g.open(QIODevice::ReadOnly));
    EXPECT_EQ(g.readAll(), expected);

    const QString none = files.filePath(QStringLiteral("none.bin"));
    // When no block is compiled at all, no output file is created. Leaving out -o is a usage
    // error, code 2.
    const CliRun nothing = cli({QStringLiteral("compile"), QString::number(image), QStringLiteral("-o"), none});
    EXPECT_EQ(nothing.code, 1);
    EXPECT_FALSE(QFile::exists(none));
    EXPECT_EQ(cli({QStringLiteral("compile"), QString::number(text)}).code, 2);
}

TEST_F(ContentCli, RenderShowsTheLitLedsOfATextProgram) {
    // Colour 1 on the dual screen must light only green LEDs. Every other pixel of the rendered
    // page is black.
    const qint64 text = addTextItem(ts, dual, 0, saveDocument(*Document::textProgram(QStringLiteral("中"), 1, 0)),
                                    [](ItemRow& r) { r.color = 1; });
    const QString out = files.filePath(QStringLiteral("text"));
    const CliRun r = cli({QStringLiteral("render"), QString::number(text), QStringLiteral("-o"), out});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QImage page(QDir(out).filePath(QStringLiteral("%1_1.png").arg(text)));
    ASSERT_EQ(page.size(), QSize(128, 32));
    int green = 0;
    int other = 0;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 128; ++x) {
            const QRgb p = page.pixel(x, y);
            if (p == qRgb(0, 255, 0)) {
                ++green;
            } else if (p != qRgb(0, 0, 0)) {
                ++other;
            }
        }
    }
    EXPECT_GT(green, 10);
    EXPECT_EQ(other, 0);
    EXPECT_EQ(cli({QStringLiteral("render"), QStringLiteral("4242"), QStringLiteral("-o"), out}).code, 1);
}

TEST_F(ContentCli, AddRichRefusesWhatIsNotADocumentOfReasonableSize) {
    // The bytes come from a fixed formula so that the file is large and not a document. /dev/zero
    // is given as a path with no end. Each input must fail with stderr naming its path in native
    // separators.
    QByteArray noise(64 * 1024, '\0');
    for (int i = 0; i < noise.size(); ++i) {
        noise[i] = char((i * 2654435761u) >> 11);
    }
    const QString inputs[] = {QStringLiteral("/dev/zero"), write(QStringLiteral("noise.txt"), noise)};
    for (const QString& input : inputs) {
        const CliRun r = cli({QStringLiteral("add-rich"), QString::number(single), input});
        EXPECT_EQ(r.code, 1) << input.toStdString() << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QDir::toNativeSeparators(input))) << r.err.toStdString();
    }
    // Margins that leave nothing of a 128 × 32 screen.
    const QString text = write(QStringLiteral("t.txt"), "text");
    // Left and right margins of 64 each use up all 128 columns, and stderr must hold exactly the
    // marginsLeaveNoRoom text. A name containing a tab is a usage error, code 2.
    const CliRun margins = cli({QStringLiteral("add-rich"), QString::number(single), text, QStringLiteral("--margins"),
                                QStringLiteral("64,64,0,0")});
    EXPECT_EQ(margins.code, 1);
    EXPECT_EQ(margins.err.trimmed(), marginsLeaveNoRoom(128, 32));
    EXPECT_EQ(cli({QStringLiteral("add-rich"), QString::number(single), text, QStringLiteral("--name"),
                   QStringLiteral("a\tb")})
                  .code,
              2);
    EXPECT_TRUE(items::forScreen(ts.store(), single).isEmpty());
}

TEST_F(ContentCli, OutputCutShortFailsTheCommand) {
    // Three pages from number 199: the third would be 201.
    const qint64 rich = addRichItem(
        ts, single, {199, pictureDocument({{solid(128, 32, qRgb(255, 0, 0))}, {solid(128, 32, 0)}, {solid(8, 8, 0)}})});
    const QString out = files.filePath(QStringLiteral("cut.bin"));
    const CliRun compiled = cli({QStringLiteral("compile"), QString::number(rich), QStringLiteral("-o"), out});
    EXPECT_EQ(compiled.code, 1);
    EXPECT_TRUE(compiled.err.contains(QStringLiteral("编号超限"))) << compiled.err.toStdString();
    // Compile keeps the two blocks made before the limit but still fails. Render of the same item
    // fails with the same result string.
    EXPECT_EQ(QFileInfo(out).size(), 2 * programframe::kBlockSize);
    const CliRun rendered =
        cli({QStringLiteral("render"), QString::number(rich), QStringLiteral("-o"), files.filePath(QStringLiteral("r"))});
    EXPECT_EQ(rendered.code, 1);
    EXPECT_TRUE(rendered.err.contains(QStringLiteral("编号超限"))) << rendered.err.toStdString();

    // A text the card gets cut, with characters it cannot show: sent as it
    // fits, with a word on stderr, and a success.
    const qint64 text = addTextItem(
        ts, single, 0, saveDocument(*Document::textProgram(QStringLiteral("☃") + QString(17000, QLatin1Char('x')), 0, 0)));
    const CliRun warned = cli({QStringLiteral("compile"), QString::number(text), QStringLiteral("-o"), out});
    EXPECT_EQ(warned.code, 0) << warned.err.toStdString();
    EXPECT_TRUE(warned.err.contains(compile_messages::notInGbk(QStringLiteral("☃")))) << warned.err.toStdString();
    EXPECT_TRUE(warned.err.contains(compile_messages::textCut(17001))) << warned.err.toStdString();
}

TEST_F(ContentCli, OutputGoesToStandardOutputPipesAndDevicesWithoutReplacingThem) {
    const qint64 text = addTextItem(ts, single, 0, saveDocument(*Document::textProgram(QStringLiteral("AB"), 0, 0)));
    QByteArray expected;
    RecordingReporter reporter;
    compileStoredText(expected, ts.store(), text, reporter);
    ts.close();
    const QString id = QString::number(text);

    // runCli is used here because it returns stdout as raw bytes. "-" as the output sends the
    // compiled stream, or a PNG for render, to stdout.
    CliOptions o;
    o.dataDir = ts.folder();
    const CliResult toStdout = runCli({QStringLiteral("compile"), id, QStringLiteral("-o"), QStringLiteral("-")}, o);
    EXPECT_EQ(toStdout.code, 0) << toStdout.err.toStdString();
    EXPECT_EQ(toStdout.rawOut, expected);
    const CliResult png = runCli({QStringLiteral("render"), id, QStringLiteral("-o"), QStringLiteral("-")}, o);
    EXPECT_EQ(png.code, 0) << png.err.toStdString();
    EXPECT_TRUE(png.rawOut.startsWith("\x89PNG"));

    // A pipe is written into, and stays a pipe.
    const QString fifo = files.filePath(QStringLiteral("pipe"));
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // cat opens the FIFO first so that the tool's open finds a reader. If cat never finishes, the
    // tool never wrote to the pipe and closed it.
    QProcess reader;
    reader.start(QStringLiteral("cat"), {fifo});
    ASSERT_TRUE(reader.waitForStarted());
    const CliResult piped = runCli({QStringLiteral("compile"), id, QStringLiteral("-o"), fifo}, o);
    EXPECT_EQ(piped.code, 0) << piped.err.toStdString();
    if (!reader.waitForFinished(5000)) {
        reader.kill();
        reader.waitForFinished();
        ADD_FAILURE() << "the pipe never got a writer";
    }
    EXPECT_EQ(reader.readAllStandardOutput(), expected);
    // After the write, the path must still be a FIFO and not have been replaced by a regular file.
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(fifo).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));

    // A full device fails the command and stays a device.
    const CliResult full = runCli({QStringLiteral("compile"), id, QStringLiteral("-o"), QStringLiteral("/dev/full")}, o);
    EXPECT_EQ(full.code, 1);
    ASSERT_EQ(stat("/dev/full", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    ts.reopen();
}

TEST_F(ContentCli, WritersAtOnceAllStoreTheirPrograms) {
    // Six add-text processes start on the same data directory without waiting for one another.
    // Each must succeed, and together they must take item numbers 0-5 with none lost or repeated.
    ts.close();
    constexpr int kWriters = 6;
    std::vector<std::unique_ptr<QProcess>> writers;
    for (int i = 0; i < kWriters; ++i) {
        auto p = std::make_unique<QProcess>();
        p->start(QStringLiteral(LUMIVEX_CLI), {QStringLiteral("--data-dir"), ts.folder(), QStringLiteral("add-text"),
                                                QString::number(single), QStringLiteral("w%1").arg(i)});
        writers.push_back(std::move(p));
    }
    for (auto& p : writers) {
        ASSERT_TRUE(p->waitForFinished(60000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
    }
    ts.reopen();
    const QList<ItemRow> rows = items::forScreen(ts.store(), single);
    ASSERT_EQ(rows.size(), kWriters);
    for (int i = 0; i < kWriters; ++i) {
        EXPECT_EQ(rows[i].item, i);
    }
}

TEST_F(ContentCli, AMissingProgramIsNamedInTheStoresLanguage) {
    // With language 3 stored, the missing-program error is in English, and the Chinese wording
    // seen in the send-all test must not appear.
    settings::setLanguage(ts.store(), 3);
    const CliRun english = cli({QStringLiteral("compile"), QStringLiteral("4242"), QStringLiteral("-o"),
                                files.filePath(QStringLiteral("x"))});
    EXPECT_EQ(english.code, 1);
    EXPECT_TRUE(english.err.contains(QStringLiteral("No such program: 4242"))) << english.err.toStdString();
    EXPECT_FALSE(english.err.contains(QStringLiteral("没有"))) << english.err.toStdString();
}

}  // namespace
}  // namespace lumivex::test
