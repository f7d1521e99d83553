// Text files loaded into and saved from text programs.

#include "content/PlainText.h"
#include "content/TextFiles.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace lumivex::test {
namespace {

// Bytes that are valid UTF-8 are read as UTF-8, and a leading BOM is dropped. Any other bytes are
// read as GBK. CR LF and a lone CR both become "\n".
TEST(TextFiles, ReadAsUtf8WhenValidElseAsGbk) {
    const QString text = QStringLiteral("欢迎光临\n第二行");
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"UTF-8", text.toUtf8()},
        {"UTF-8 with BOM", QByteArray("\xEF\xBB\xBF") + text.toUtf8()},
        {"UTF-8, CR LF", QString(text).replace(QStringLiteral("\n"), QStringLiteral("\r\n")).toUtf8()},
        {"GBK, CR LF", encodeGbk(QString(text).replace(QStringLiteral("\n"), QStringLiteral("\r\n")))},
        {"GBK, CR", encodeGbk(QString(text).replace(QStringLiteral("\n"), QStringLiteral("\r")))},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decodeTextFile(c.bytes), text) << c.what;
    }
    // Plain ASCII is valid UTF-8, so only its line ending changes.
    EXPECT_EQ(decodeTextFile("plain ASCII\r\n"), QStringLiteral("plain ASCII\n"));
}

TEST(TextFiles, WrittenAsThePlatformExpectsAndReadBack) {
    const QString text = QStringLiteral("甲\r\n乙\n丙");
#ifdef Q_OS_WIN
    EXPECT_TRUE(encodeTextFileForPlatform(text).contains("\r\n"));
#else
    // Off Windows the text is written as UTF-8, and every CR LF is turned into a plain LF.
    EXPECT_EQ(encodeTextFileForPlatform(text), QStringLiteral("甲\n乙\n丙").toUtf8());
#endif
    QTemporaryDir dir;
    QString error;
    ASSERT_TRUE(writeTextFile(dir.filePath(QStringLiteral("a.txt")), text, &error)) << error.toStdString();
    QString back;
    ASSERT_TRUE(readTextFile(dir.filePath(QStringLiteral("a.txt")), &back, &error));
    // Reading it back gives LF-only text on either platform.
    EXPECT_EQ(back, QStringLiteral("甲\n乙\n丙"));
    // A file that is missing fails and fills in the error text.
    EXPECT_FALSE(readTextFile(dir.filePath(QStringLiteral("none.txt")), &back, &error));
    EXPECT_FALSE(error.isEmpty());
    // Writing into a folder that does not exist fails.
    EXPECT_FALSE(writeTextFile(dir.filePath(QStringLiteral("no/such/folder/a.txt")), text, &error));
}

}  // namespace
}  // namespace lumivex::test
