#pragma once

// What a program is, as the store keeps it in two columns of `items`:
// `type` says which editor made it, `filetype` what its content is (and so
// how it is compiled and whether the tree shows its pages).

#include <array>
#include <optional>
#include <string_view>

namespace lumivex {

// The editor kinds. Text, rich text and image are the stored `type` values;
// the GIF editor's programs are never stored, so no row carries its value.
enum class ProgramKind {
    Text = 1,
    RichText = 2,
    Image = 3,
    Gif = 4,
};

constexpr int storedType(ProgramKind kind) { return static_cast<int>(kind); }

// The kind of a stored `type`; none for values that no editor writes.
constexpr std::optional<ProgramKind> programKindOfType(int type);

// The content kinds (`filetype`).
enum class ContentKind {
    Text = 0,         // characters in the card's own font, one program number
    Bitmap = 1,       // laid out on pages, one program number a page
    BmpPicture = 2,   // an image program's BMP picture
    JpegPicture = 3,  // an image program's JPEG picture
    PagedOther = 4,   // paged like a bitmap; no editor writes it today
};

constexpr int storedFiletype(ContentKind kind) { return static_cast<int>(kind); }

// The one paging rule: programs of these content kinds occupy one program
// number a page, and the tree lists their pages.
constexpr bool isPagedContent(int filetype) {
    return filetype == storedFiletype(ContentKind::Bitmap) || filetype == storedFiletype(ContentKind::PagedOther);
}

// Each stored kind described once: the content kind a program of it is
// stored with (none when its file decides: an image is a BMP or a JPEG),
// whether the preview shows it, and the name the command-line tool and the
// service call it by. The compilers choose by the content kind (a program of
// no content kind here is never compiled); the preview, the tool's checks
// and the service's JSON ask this table instead of switching on the kind.
struct ProgramKindInfo {
    ProgramKind kind;
    std::optional<ContentKind> content;
    bool previewed;
    std::string_view name;
};

inline constexpr std::array<ProgramKindInfo, 3> kProgramKinds{{
    {ProgramKind::Text, ContentKind::Text, true, "text"},
    {ProgramKind::RichText, ContentKind::Bitmap, true, "rich"},
    {ProgramKind::Image, std::nullopt, false, "image"},
}};

// The description of a stored `type`; none for values that no editor writes.
constexpr const ProgramKindInfo* programKindInfo(int type) {
    for (const ProgramKindInfo& info : kProgramKinds) {
        if (storedType(info.kind) == type) {
            return &info;
        }
    }
    return nullptr;
}

constexpr std::optional<ProgramKind> programKindOfType(int type) {
    const ProgramKindInfo* info = programKindInfo(type);
    return info ? std::optional<ProgramKind>(info->kind) : std::nullopt;
}

// Whether the preview shows programs of this stored `type`.
constexpr bool isPreviewedType(int type) {
    const ProgramKindInfo* info = programKindInfo(type);
    return info && info->previewed;
}

}  // namespace lumivex
