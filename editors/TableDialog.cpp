/*
 * Builds the insert-table dialog and turns its entries into a TableSpec through spec(). fitWidth
 * stores the width the table may take and calls refit, which recomputes the cell width from the
 * columns and border width, again whenever either of those changes. This lasts until the operator
 * edits the cell width. m_refitting tells the cell-width handler that a change came from refit, so
 * only the operator's own edits set m_cellWidthChosen. Nothing in the dialog clears that flag
 * again, so a chosen cell width is kept for every later table.
 */
#include "editors/TableDialog.h"

#include "ui/DialogParts.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace lumivex {

using dialog_parts::number;

// Index 0 and every index outside 1 to 3, including -1 when the list has no current entry, give
// red.
QRgb tableColor(int index) {
    switch (index) {
    case 1:
        return qRgb(0, 255, 0);
    case 2:
        return qRgb(255, 255, 0);
    case 3:
        return qRgb(0, 0, 0);
    default:
        return qRgb(255, 0, 0);
    }
}

TableDialog::TableDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Ttablef"));
    setWindowTitle(QStringLiteral("插入表格"));
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    auto* form = new QFormLayout;
    rowsEdit = number(this, "rows", 1, 100, 2);
    columnsEdit = number(this, "cols", 1, 100, 4);
    borderEdit = number(this, "borderw", 0, 20, 1);
    cellWidthEdit = number(this, "cellw", 1, 1000, 60);
    colorList = new QComboBox(this);
    colorList->setObjectName(QStringLiteral("colorsel"));
    colorList->addItems({QStringLiteral("红色"), QStringLiteral("绿色"), QStringLiteral("黄色"), QStringLiteral("黑色")});
    colorList->setCurrentIndex(0);
    form->addRow(QStringLiteral("行数量"), rowsEdit);
    form->addRow(QStringLiteral("列数量"), columnsEdit);
    form->addRow(QStringLiteral("边宽"), borderEdit);
    form->addRow(QStringLiteral("单元格宽"), cellWidthEdit);
    form->addRow(QStringLiteral("颜色"), colorList);
    layout->addLayout(form);
    auto* note = new QLabel(QStringLiteral("提示:将边宽设置为0可以隐藏表格边框,方便排版"), this);
    note->setObjectName(QStringLiteral("RzLabel5"));
    layout->addWidget(note);
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("RzBitBtn1"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("RzBitBtn2"));
    cancel->setAutoDefault(false);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    layout->addLayout(row);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Only the columns and the border enter the width sum, so the row count does not trigger a
    // refit.
    connect(columnsEdit, &QSpinBox::valueChanged, this, &TableDialog::refit);
    connect(borderEdit, &QSpinBox::valueChanged, this, &TableDialog::refit);
    // This handler also runs for the values that refit writes, so it checks m_refitting to count
    // only the operator's edits.
    connect(cellWidthEdit, &QSpinBox::valueChanged, this, [this] {
        if (!m_refitting) {
            m_cellWidthChosen = true;
        }
    });
}

void TableDialog::fitWidth(int width) {
    m_width = width;
    refit();
}

void TableDialog::refit() {
    // Does nothing while no width has been given (m_width starts at 0) or once the operator has
    // chosen a cell width.
    if (m_cellWidthChosen || m_width <= 0) {
        return;
    }
    // Collapsed borders: one border more than there are columns.
    const int columns = columnsEdit->value();
    // Example: width 128, border 1 and 4 columns give (128 - 1 × 5) / 4 = 123 / 4 = 30. The column
    // field's minimum of 1 keeps the divisor above zero.
    const int cell = (m_width - borderEdit->value() * (columns + 1)) / columns;
    // setValue emits valueChanged synchronously, so the flag must be set around the call and
    // cleared right after it.
    m_refitting = true;
    // Wide borders can make the sum negative: width 20, border 20 and 4 columns give (20 - 100) /
    // 4 = -20, which becomes 1.
    cellWidthEdit->setValue(std::max(1, cell));
    m_refitting = false;
}

TableSpec TableDialog::spec() const {
    TableSpec s;
    s.rows = rowsEdit->value();
    s.columns = columnsEdit->value();
    s.borderWidth = borderEdit->value();
    s.cellWidth = cellWidthEdit->value();
    s.borderColor = tableColor(colorList->currentIndex());
    return s;
}

}  // namespace lumivex
