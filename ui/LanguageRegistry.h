#pragma once

// Where windows join the interface language: each install function
// registers the windows it makes, and the language table's positions that
// name a registered window (by its object name) feed its controls at every
// switch. A position naming a window nobody registered is skipped.

class QWidget;

namespace lumivex {

class LanguageRegistry {
public:
    virtual ~LanguageRegistry() = default;
    virtual void registerWindow(QWidget* window) = 0;
};

}  // namespace lumivex
