#include "ui/EditorKinds.h"

#include "ui/ActionPlaces.h"

#include <algorithm>
#include <array>

namespace lumivex {

namespace {

const std::array<EditorKindInfo, 4> kKinds = {{
    {ProgramKind::Text, "BtnNew", "文本", "Ctrl+N", QStyle::SP_FileIcon, true,
     {CaptionForm::ScreenThenEditorText}, {CaptionForm::EditorTextThenCount}, toolbar_slots::TextProgram},
    {ProgramKind::RichText, "BtnViewIcons", "超文本", "", QStyle::SP_FileDialogDetailedView, true,
     {CaptionForm::ScreenThenSuffix, "->RTF"}, {CaptionForm::ScreenThenSuffix, "->RTF"}, toolbar_slots::RichTextProgram},
    {ProgramKind::Image, "BtnInsertImage", "图片", "", QStyle::SP_FileDialogContentsView, false,
     {CaptionForm::ScreenThenSuffix, "->BMP"}, {CaptionForm::ScreenThenSuffix, "->BMP"}, toolbar_slots::ImageProgram,
     "newImageProgram"},
    // The GIF editor shares the rich-text caption; its programs are never
    // stored, so the tree never opens one.
    {ProgramKind::Gif, "BtnGif1", "Gif动画", "", QStyle::SP_MediaPlay, false,
     {CaptionForm::ScreenThenSuffix, "->RTF"}, {CaptionForm::NotOpened}, toolbar_slots::GifProgram, "newGifProgram"},
}};

}  // namespace

std::span<const EditorKindInfo> editorKinds() { return kKinds; }

const EditorKindInfo& editorKind(ProgramKind kind) {
    const auto it = std::find_if(kKinds.begin(), kKinds.end(), [kind](const EditorKindInfo& k) { return k.kind == kind; });
    Q_ASSERT(it != kKinds.end());
    return *it;
}

std::optional<QString> editorCaption(ProgramKind kind, EditorOpening opening, const QString& screenName,
                                     const QString& editorCaptionText, int openEditors) {
    const EditorKindInfo& info = editorKind(kind);
    const CaptionRule& rule = opening == EditorOpening::New ? info.newCaption : info.openCaption;
    switch (rule.form) {
    case CaptionForm::ScreenThenEditorText:
        return screenName + editorCaptionText;
    case CaptionForm::EditorTextThenCount:
        return editorCaptionText + QString::number(openEditors + 1);
    case CaptionForm::ScreenThenSuffix:
        return screenName + QString::fromUtf8(rule.suffix);
    case CaptionForm::NotOpened:
        break;
    }
    return std::nullopt;
}

}  // namespace lumivex
