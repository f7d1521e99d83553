#pragma once

// What a program is, as the store keeps it in two columns of `items`:
// `type` says which editor made it, `filetype` what its content is (and so
// how it is compiled and whether the tree shows its pages).

namespace lumivex {

// The editor kinds. Text, rich text and image are the stored `type` values;
// the GIF editor's programs are never stored, so no row carries its value.
// A kind added later takes the next value in its own folder
// (`constexpr ProgramKind kSlides{5};`) or a name here.
enum class ProgramKind {
    Text = 1,
    RichText = 2,
    Image = 3,
    Gif = 4,
};

constexpr int storedType(ProgramKind kind) { return static_cast<int>(kind); }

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

// What else a kind is (its name, whether and how it is compiled and
// previewed) is described by the folder that owns it and registered with
// the kinds (content/ProgramKinds.h).

}  // namespace lumivex
