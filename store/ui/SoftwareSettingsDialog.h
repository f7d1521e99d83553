#pragma once

#include <QDialog>

namespace lumivex {

class Store;

// Software settings: compaction of the store, and three options kept for
// the operator's reference.
class SoftwareSettingsDialog : public QDialog {
    Q_OBJECT
public:
    SoftwareSettingsDialog(QWidget* parent, Store* store);
    // Compacts the open store; failures leave it as it was, silently.
    void compactStore();

private:
    Store* m_store;
};

}  // namespace lumivex
