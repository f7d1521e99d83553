#include "ui/EditorRegistry.h"

namespace lumivex {

void EditorRegistry::add(ProgramKind kind, EditorFactory factory) {
    if (factory) {
        m_factories[kind] = std::move(factory);
    } else {
        m_factories.erase(kind);
    }
}

EditorFactory EditorRegistry::factory(ProgramKind kind) const {
    const auto it = m_factories.find(kind);
    return it == m_factories.end() ? EditorFactory() : it->second;
}

}  // namespace lumivex
