// The operator's words for what loading pictures and GIF animations
// reports, in the three languages, and the image editor's lists.

#include "media/ImageProgram.h"
#include "media/MediaFailure.h"
#include "words/MediaTexts.h"
#include "words/Messages.h"

#include <gtest/gtest.h>

namespace lumivex::test {
namespace {

// Builds a failure that carries only its reason. Callers fill in size, limit, frames or detail by
// hand, then attach a step and a path with at().
MediaFailure reason(MediaFailure::Reason kind) { return MediaFailure::of(kind); }

// Adds the picture format so the text can name it inside the reason, as in "the BMP picture is
// damaged" or "not a valid JPG picture".
MediaFailure picture(MediaFailure::Reason kind, ContentKind format) {
    MediaFailure f = MediaFailure::of(kind);
    f.format = format;
    return f;
}

// Sets the frame number that the text quotes, as in "frame 3 is cut short". A non-empty detail is
// appended in parentheses, e.g. frame 2 with "(Unable to read image data)". The empty default adds
// nothing.
MediaFailure frame(MediaFailure::Reason kind, int number, const QString& detail = {}) {
    MediaFailure f = MediaFailure::withDetail(kind, detail);
    f.frame = number;
    return f;
}

// Each case gives one failure and its whole expected text in every language. A load step gives a
// heading line, then the path, then the reason, all joined by newlines.
TEST(MediaTexts, FailuresInTheThreeLanguages) {
    using R = MediaFailure::Reason;
    using S = MediaFailure::Step;
    // The width 5000 alone breaks the limit, yet the text quotes the limit as a square, 4096 ×
    // 4096. So limit holds one side length, which the text prints twice.
    MediaFailure tooLarge = reason(R::PictureTooLarge);
    tooLarge.size = QSize(5000, 20);
    tooLarge.limit = kMaxPictureSide;
    MediaFailure notValid = picture(R::PictureNotValid, ContentKind::JpegPicture);
    notValid.detail = QStringLiteral("Unsupported image format");
    // A limit of 256 * 1024 * 1024 bytes comes out as "256 MB". The frame count and the frame size
    // are quoted unchanged beside it.
    MediaFailure memory = reason(R::GifTooMuchMemory);
    memory.frames = 200;
    memory.size = QSize(4000, 4000);
    memory.limit = 256 * 1024 * 1024;
    // These are the paths that the LoadPicture and LoadGif steps print on the second line of their
    // texts.
    const QString p = QStringLiteral("/p/a.jpg");
    const QString g = QStringLiteral("/p/a.gif");
    // The shapes differ by step. WriteFile has no heading line, only the path and then the reason.
    // MakeFolder with an empty path gives the reason alone. The unreadable-file reason repeats the
    // path itself, and only its English text ends with a full stop.
    const struct {
        MediaFailure failure;
        const char* simplified;
        const char* traditional;
        const char* english;
    } cases[] = {
        {reason(R::EmptyFile).at(S::LoadPicture, p), "图片无法加载\n/p/a.jpg\n文件是空的",
         "圖片無法載入\n/p/a.jpg\n檔案是空的", "The picture cannot be loaded\n/p/a.jpg\nthe file is empty"},
        {picture(R::PictureDamaged, ContentKind::BmpPicture).at(S::LoadPicture, p),
         "图片无法加载\n/p/a.jpg\nBMP图片已损坏", "圖片無法載入\n/p/a.jpg\nBMP圖片已損壞",
         "The picture cannot be loaded\n/p/a.jpg\nthe BMP picture is damaged"},
        {tooLarge.at(S::LoadPicture, p), "图片无法加载\n/p/a.jpg\n图片太大:5000 × 20,最多 4096 × 4096 像素",
         "圖片無法載入\n/p/a.jpg\n圖片太大:5000 × 20,最多 4096 × 4096 像素",
         "The picture cannot be loaded\n/p/a.jpg\nthe picture is too large: 5000 × 20, at most 4096 × 4096 pixels"},
        {notValid.at(S::LoadPicture, p), "图片无法加载\n/p/a.jpg\n不是有效的JPG图片 (Unsupported image format)",
         "圖片無法載入\n/p/a.jpg\n不是有效的JPG圖片 (Unsupported image format)",
         "The picture cannot be loaded\n/p/a.jpg\nnot a valid JPG picture (Unsupported image format)"},
        {MediaFailure::unreadable(files::ReadFailure::TooLarge, kMaxPictureFileSize).at(S::LoadPicture, p),
         "图片无法加载\n/p/a.jpg\n/p/a.jpg 太大:最多 4080 KiB", "圖片無法載入\n/p/a.jpg\n/p/a.jpg 太大:最多 4080 KiB",
         "The picture cannot be loaded\n/p/a.jpg\n/p/a.jpg is too large: at most 4080 KiB."},
        {MediaFailure::folderNotMade(QStringLiteral("/d/temp")).at(S::LoadPicture, QStringLiteral("/d/temp/1.JPG")),
         "图片无法加载\n/d/temp/1.JPG\n无法建立文件夹 /d/temp", "圖片無法載入\n/d/temp/1.JPG\n無法建立資料夾 /d/temp",
         "The picture cannot be loaded\n/d/temp/1.JPG\ncannot make the folder /d/temp"},
        {reason(R::NotGif).at(S::LoadGif, g), "GIF动画无法加载\n/p/a.gif\n不是GIF图片",
         "GIF動畫無法載入\n/p/a.gif\n不是GIF圖片", "The GIF animation cannot be loaded\n/p/a.gif\nnot a GIF picture"},
        {reason(R::GifColourTableCut).at(S::LoadGif, g), "GIF动画无法加载\n/p/a.gif\n颜色表不完整",
         "GIF動畫無法載入\n/p/a.gif\n顏色表不完整",
         "The GIF animation cannot be loaded\n/p/a.gif\nits colour table is cut short"},
        {frame(R::GifFrameCut, 3).at(S::LoadGif, g), "GIF动画无法加载\n/p/a.gif\n第 3 帧不完整",
         "GIF動畫無法載入\n/p/a.gif\n第 3 幀不完整", "The GIF animation cannot be loaded\n/p/a.gif\nframe 3 is cut short"},
        {reason(R::GifNoFrame).at(S::LoadGif, g), "GIF动画无法加载\n/p/a.gif\n没有图像帧",
         "GIF動畫無法載入\n/p/a.gif\n沒有圖像幀", "The GIF animation cannot be loaded\n/p/a.gif\nit holds no frame"},
        {memory.at(S::LoadGif, g), "GIF动画无法加载\n/p/a.gif\n200 帧 4000 × 4000 的画面需要超过 256 MB 内存",
         "GIF動畫無法載入\n/p/a.gif\n200 幀 4000 × 4000 的畫面需要超過 256 MB 記憶體",
         "The GIF animation cannot be loaded\n/p/a.gif\n200 frames of 4000 × 4000 need more than 256 MB of memory"},
        {frame(R::GifFrameUnreadable, 2, QStringLiteral("Unable to read image data")).at(S::LoadGif, g),
         "GIF动画无法加载\n/p/a.gif\n第 2 帧无法读取 (Unable to read image data)",
         "GIF動畫無法載入\n/p/a.gif\n第 2 幀無法讀取 (Unable to read image data)",
         "The GIF animation cannot be loaded\n/p/a.gif\nframe 2 cannot be read (Unable to read image data)"},
        {MediaFailure::withDetail(R::SystemError, QStringLiteral("No space left on device"))
             .at(S::WriteFile, QStringLiteral("/d/temp/-13.jpg")),
         "/d/temp/-13.jpg\nNo space left on device", "/d/temp/-13.jpg\nNo space left on device",
         "/d/temp/-13.jpg\nNo space left on device"},
        {MediaFailure::folderNotMade(QStringLiteral("/d/tmp/7")).at(S::WriteFile, QStringLiteral("/d/tmp/7/7_picture_1.BMP")),
         "/d/tmp/7/7_picture_1.BMP\n无法建立文件夹 /d/tmp/7", "/d/tmp/7/7_picture_1.BMP\n無法建立資料夾 /d/tmp/7",
         "/d/tmp/7/7_picture_1.BMP\ncannot make the folder /d/tmp/7"},
        {MediaFailure::folderNotMade(QStringLiteral("/d/temp")).at(S::MakeFolder, {}), "无法建立文件夹 /d/temp",
         "無法建立資料夾 /d/temp", "cannot make the folder /d/temp"},
    };
    // Every failure is formatted once per language after switching the global language. This shows
    // the wording is chosen when mediaFailureText runs, not when the failure was built.
    for (const auto& c : cases) {
        for (const auto& [language, text] : {std::pair{messages::kSimplified, c.simplified},
                                             std::pair{messages::kTraditional, c.traditional},
                                             std::pair{messages::kEnglish, c.english}}) {
            messages::setLanguage(language);
            EXPECT_EQ(mediaFailureText(c.failure).toStdString(), text);
        }
    }
    // Leaves the process in Simplified Chinese again, so later tests that expect Chinese wording
    // are not left running in English.
    messages::setLanguage(messages::kSimplified);
}

// The editor's lists are read by position. Pinning the first, the default and the last captions
// makes any insertion or reordering fail here.
TEST(MediaTexts, TheImageEditorsListsKeepTheirCaptionsPositionForPosition) {
    const QStringList modes = imageDisplayModeCaptions();
    // ASSERT ends the test when the count differs, so the fixed indexes below, such as modes[15],
    // never read past the end.
    ASSERT_EQ(modes.size(), kImageDisplayModeCount);
    EXPECT_EQ(modes.first(), QStringLiteral("随机"));
    EXPECT_EQ(modes[1], QStringLiteral("立即显示"));  // the default position
    EXPECT_EQ(modes[15], QStringLiteral("下下合"));
    EXPECT_EQ(modes.last(), QStringLiteral("带边框"));
    const QStringList exits = imageExitModeCaptions();
    ASSERT_EQ(exits.size(), kImageExitModeCount);
    EXPECT_EQ(exits[1], QStringLiteral("直接退出"));
    EXPECT_EQ(exits[8], QStringLiteral("从中间向2边清"));
    EXPECT_EQ(exits.last(), QStringLiteral("从上下向中间清"));
    const QStringList speeds = imageSpeedCaptions();
    ASSERT_EQ(speeds.size(), kImageSpeedCount);
    // The first and last captions carry the fast and slow marks. In between, position 7 holds "8",
    // one more than its index.
    EXPECT_EQ(speeds.first(), QStringLiteral("1(快)"));
    EXPECT_EQ(speeds[7], QStringLiteral("8"));
    EXPECT_EQ(speeds.last(), QStringLiteral("16(慢)"));
}

}  // namespace
}  // namespace lumivex::test
