/*
 * Keeps the program kind descriptors in a vector in the order they were registered. Every lookup
 * searches it linearly and returns the first match. The store and the naming helpers go through
 * the one registry returned by programKinds(). Inserts and updates first take the kind's save
 * entry, which turns a row into the column values to write.
 */
#include "content/ProgramKinds.h"

#include <algorithm>

namespace lumivex {

void ProgramKindRegistry::add(ProgramKindDescriptor descriptor) {
    const auto same = [&](const ProgramKindDescriptor& d) { return d.kind == descriptor.kind; };
    // A kind described again is replaced where it stands, so the order of registration is kept.
    if (const auto it = std::find_if(m_kinds.begin(), m_kinds.end(), same); it != m_kinds.end()) {
        *it = std::move(descriptor);
    } else {
        m_kinds.push_back(std::move(descriptor));
    }
}

const ProgramKindDescriptor* ProgramKindRegistry::find(ProgramKind kind) const {
    for (const ProgramKindDescriptor& d : m_kinds) {
        if (d.kind == kind) {
            return &d;
        }
    }
    return nullptr;
}

const ProgramKindDescriptor* ProgramKindRegistry::ofType(int type) const {
    for (const ProgramKindDescriptor& d : m_kinds) {
        // Only stored kinds answer for a `type`; when two kinds share one, the one registered
        // first wins.
        if (d.stored && storedType(d.kind) == type) {
            return &d;
        }
    }
    return nullptr;
}

const ProgramKindDescriptor* ProgramKindRegistry::ofContent(int filetype) const {
    for (const ProgramKindDescriptor& d : m_kinds) {
        // The kind also needs a compile entry, so a kind stored with this content but never
        // compiled does not match.
        if (d.content && storedFiletype(*d.content) == filetype && d.compile) {
            return &d;
        }
    }
    return nullptr;
}

ProgramKindRegistry& programKinds() {
    // Created on the first call and shared by every caller after that.
    static ProgramKindRegistry registry;
    return registry;
}

namespace {

const SaveEntry& saveOf(Store& store, ProgramKind kind) {
    const ProgramKindDescriptor* d = programKinds().find(kind);
    // An unknown kind, a kind that is not stored and a kind without a save entry all raise the
    // same Failed error.
    if (!d || !d->stored || !d->save) {
        throw StoreError(StoreError::Kind::Failed, store.path(),
                         QStringLiteral("programs of kind %1 are not stored").arg(storedType(kind)));
    }
    return d->save;
}

}  // namespace

void insertProgram(Store& store, ProgramKind kind, const ItemRow& row) {
    items::insert(store, saveOf(store, kind)(row));
}

void updateProgram(Store& store, ProgramKind kind, const ItemRow& row) {
    items::update(store, row.id, saveOf(store, kind)(row));
}

std::optional<ProgramKind> programKindOfType(int type) {
    const ProgramKindDescriptor* d = programKinds().ofType(type);
    return d ? std::optional<ProgramKind>(d->kind) : std::nullopt;
}

bool isPreviewedType(int type) {
    const ProgramKindDescriptor* d = programKinds().ofType(type);
    return d && d->preview;
}

QString programKindName(int type) {
    const ProgramKindDescriptor* d = programKinds().ofType(type);
    // The name is a string_view, which need not end in a null character, so its length is passed
    // along.
    return d ? QString::fromUtf8(d->name.data(), qsizetype(d->name.size())) : QStringLiteral("other");
}

}  // namespace lumivex
