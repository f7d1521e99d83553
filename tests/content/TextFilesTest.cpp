// Text files loaded into and saved from text programs.

#include "content/PlainText.h"
#include "content/TextFiles.h"
#include "words/ContentTexts.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace lumivex::test {
namespace {

TEST(TextFiles, ReadAsUtf8WhenValidElseAsGbk) {
    const QString text = QStringLiteral("欢迎光临\n第二行");
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"UTF-8", text.toUtf8()},
        {"UTF-8 with BOM", QByteArray("\xEF\xBB\xBF") + text.toUtf8()},
        {"UTF-8, CR LF", QString(text).replace(QStringLiteral("\n"), QStringLiteral("\r\n")).toUtf8()},
        {"GBK, CR LF", EncodeGbk(QString(text).replace(QStringLiteral("\n"), QStringLiteral("\r\n")))},
        {"GBK, CR", EncodeGbk(QString(text).replace(QStringLiteral("\n"), QStringLiteral("\r")))},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DecodeTextFile(c.bytes), text) << c.what;
    }
    EXPECT_EQ(DecodeTextFile("plain ASCII\r\n"), QStringLiteral("plain ASCII\n"));
}

TEST(TextFiles, WrittenAsThePlatformExpectsAndReadBack) {
    const QString text = QStringLiteral("甲\r\n乙\n丙");
#ifdef Q_OS_WIN
    EXPECT_TRUE(EncodeTextFileForPlatform(text).contains("\r\n"));
#else
    EXPECT_EQ(EncodeTextFileForPlatform(text), QStringLiteral("甲\n乙\n丙").toUtf8());
#endif
    QTemporaryDir dir;
    ContentMessage error;
    ASSERT_TRUE(WriteTextFile(dir.filePath(QStringLiteral("a.txt")), text, &error)) << contentMessageText(error).toStdString();
    QString back;
    ASSERT_TRUE(ReadTextFile(dir.filePath(QStringLiteral("a.txt")), &back, &error));
    EXPECT_EQ(back, QStringLiteral("甲\n乙\n丙"));
    EXPECT_FALSE(ReadTextFile(dir.filePath(QStringLiteral("none.txt")), &back, &error));
    EXPECT_FALSE(contentMessageText(error).isEmpty());
    EXPECT_FALSE(WriteTextFile(dir.filePath(QStringLiteral("no/such/folder/a.txt")), text, &error));
}

}  // namespace
}  // namespace lumivex::test
