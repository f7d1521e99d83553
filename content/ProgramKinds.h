#pragma once

// The program kinds, each described once by the folder that owns it and
// registered here: its stored `type`, the content a program of it is stored
// with, its name in the command-line tool and the service, how its content
// compiles, its entry points for compiling and for the preview's pages, and
// its save (the columns of `items` it writes, with their values). The
// compilers, the preview, the tool, the service and the editors' saves ask
// this registry instead of switching on the kind; the store writes every
// kind's row with one insert and one update.
//
// Text and rich text are described in content/TextKinds.cpp, image and GIF
// in media/MediaKinds.cpp; every program (the window, the tool, the service,
// the tests) registers them all with one call, registerBuiltInKinds()
// (media/BuiltInKinds.h). The window side of a kind (editor, toolbar command,
// captions) is registered by its folder's install function (ui/EditorKinds.h).

#include "domain/ProgramKind.h"
#include "store/Tables.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace lumivex {

class Clock;
class CompileReporter;
class Store;
struct ProgramToCompile;

// What a program's compiled content is, for those who treat it by that:
// characters that may carry fields (Text), pages of LED bit planes (Bitmap),
// or nothing, for a kind that is never compiled (pictures).
enum class ProgramCompiler { None, Text, Bitmap };

// What the preview's pages of one program are drawn for.
struct PreviewTarget {
    Store& store;       // where the values of fields come from
    int width;          // the screen's size in pixels
    int height;
    const Clock& clock;
    // Takes each page picture with its number; false (the problem told)
    // stops the drawing.
    std::function<bool(const QImage& page, int number)> page;
};

// Appends the transfer blocks of a program read for compiling; returns the
// number of blocks appended.
using CompileEntry = std::function<int(QByteArray& out, const ProgramToCompile& program, CompileReporter& reporter)>;
// Draws the program's pages, as the preview plays them, into the target;
// returns the pause between pages (in units of 200 ms), or none (the problem
// told through the reporter or the target) when they cannot be drawn.
using PreviewEntry =
    std::function<std::optional<int>(const ItemRow& row, const PreviewTarget& target, CompileReporter& reporter)>;

// The columns a program of the kind is stored with and their values, from
// its row as the kind's save fills it: the kind's own `type` and content,
// each column in the form the kind has always stored it. The store writes
// them with its one insert and one update.
using SaveEntry = std::function<ItemValues(const ItemRow& row)>;

struct ProgramKindDescriptor {
    ProgramKind kind;
    // Whether programs of the kind are kept in the store, with storedType(kind)
    // in `type` (the GIF editor's are not).
    bool stored = true;
    // The content kind (`filetype`) a program of the kind is stored with;
    // none when its file decides (an image is a BMP or a JPEG picture).
    std::optional<ContentKind> content;
    // Its name in the command-line tool and the service's JSON.
    std::string_view name;
    ProgramCompiler compiler = ProgramCompiler::None;
    CompileEntry compile;  // null: never compiled
    PreviewEntry preview;  // null: the preview does not show it
    SaveEntry save;        // null: never stored
};

class ProgramKindRegistry {
public:
    // Describes a kind; a kind described again is replaced.
    void add(ProgramKindDescriptor descriptor);
    const ProgramKindDescriptor* find(ProgramKind kind) const;
    // The stored kind of a `type`; none for values that no editor writes.
    const ProgramKindDescriptor* ofType(int type) const;
    // The kind whose programs are stored with this content (`filetype`) and
    // compiled as it; none for content that is never compiled.
    const ProgramKindDescriptor* ofContent(int filetype) const;
    const std::vector<ProgramKindDescriptor>& all() const { return m_kinds; }

private:
    std::vector<ProgramKindDescriptor> m_kinds;
};

// The registry of the running program.
ProgramKindRegistry& programKinds();

// Stores a new program of the kind: its row as the kind saves it.
// StoreError (Failed) for a kind that is not stored.
void insertProgram(Store& store, ProgramKind kind, const ItemRow& row);
// Writes the kind's columns into the stored program `row.id`: ProgramGone
// when that row is gone.
void updateProgram(Store& store, ProgramKind kind, const ItemRow& row);

// The kind of a stored `type`; none for values that no editor writes.
std::optional<ProgramKind> programKindOfType(int type);
// Whether the preview shows programs of this stored `type`.
bool isPreviewedType(int type);
// The name of a stored `type` in the tool and the service; "other" for
// values that no editor writes.
QString programKindName(int type);

}  // namespace lumivex
