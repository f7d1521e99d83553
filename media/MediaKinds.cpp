#include "media/MediaKinds.h"

#include "content/ProgramKinds.h"

namespace lumivex {

namespace {

// An image program: its picture's bytes and format (`filetype`), and the
// positions of its display and exit modes in their lists, as they are. It
// keeps no colour, show mode or page count of its own.
ItemValues saveImage(const ItemRow& r) {
    return {
        {ItemColumn::Name, r.name},
        {ItemColumn::Card, r.card},
        {ItemColumn::Item, r.item},
        {ItemColumn::Type, storedType(ProgramKind::Image)},
        {ItemColumn::Dmode, r.dmode},
        {ItemColumn::Fmode, r.fmode},
        {ItemColumn::Pagestop, r.pagestop},
        {ItemColumn::Speed, r.speed},
        {ItemColumn::Laststop, r.laststop},
        {ItemColumn::Content, r.content},
        {ItemColumn::Repeat, r.repeat},
        {ItemColumn::Filetype, r.filetype},
    };
}

}  // namespace

void registerMediaKinds(ProgramKindRegistry& kinds) {
    // An image program is stored as a BMP or a JPEG picture, as its file
    // is; it is never compiled, and the preview does not show it.
    kinds.add({ProgramKind::Image, true, std::nullopt, "image", ProgramCompiler::None, {}, {}, saveImage});
    // The GIF editor's animations are never stored.
    kinds.add({ProgramKind::Gif, false, std::nullopt, "", ProgramCompiler::None, {}, {}, {}});
}

}  // namespace lumivex
