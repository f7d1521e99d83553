#pragma once

// The insert-table dialog of the rich-text editor: rows, columns, border
// width, cell width and border colour. Created once; it keeps what was
// entered last.

#include "content/Document.h"

#include <QDialog>

class QComboBox;
class QSpinBox;

namespace lumivex {

class TableDialog : public QDialog {
    Q_OBJECT
public:
    explicit TableDialog(QWidget* parent = nullptr);

    // The table the entries describe.
    TableSpec spec() const;

    // The width the table may take (the screen's, between the margins).
    // Until the operator types a cell width, the cell width follows the
    // columns and the border so that the table fits it.
    void fitWidth(int width);

    QSpinBox* rowsEdit = nullptr;
    QSpinBox* columnsEdit = nullptr;
    QSpinBox* borderEdit = nullptr;
    QSpinBox* cellWidthEdit = nullptr;
    QComboBox* colorList = nullptr;

private:
    void refit();

    int m_width = 0;
    bool m_cellWidthChosen = false;
    bool m_refitting = false;
};

// Border colours of the colour list, in its order: red, green, yellow, black.
QRgb tableColor(int index);

}  // namespace lumivex
