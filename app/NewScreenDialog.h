#pragma once

#include "store/Tables.h"

#include <QDialog>

#include <optional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;

namespace lumivex {

class Store;

// New screen: name, size, colour, OE polarity and the data options. Created
// once and reused; it keeps what it showed last time.
class NewScreenDialog : public QDialog {
    Q_OBJECT
public:
    NewScreenDialog(QWidget* parent, Store* store);

    // Before it opens: the size, colour, OE polarity and mirroring of the
    // newest screen when there is one, otherwise what it showed last time; a
    // list the language left without a choice shows the entry stored for
    // it, the first.
    void prepare(const std::optional<CardRow>& newest);
    // The screen as the operator filled it in, to be stored.
    CardRow screen() const;

    // The OK button's check: the name must not belong to a screen already.
    void tryAccept();

private:
    Store* m_store;
    QLineEdit* m_nameEdit = nullptr;        // Edit1
    QSpinBox* m_widthBox = nullptr;         // kw
    QSpinBox* m_heightBox = nullptr;        // kh
    QComboBox* m_colourList = nullptr;      // cl
    QComboBox* m_oeList = nullptr;          // OE polarity (RzComboBox4)
    QSpinBox* m_addressBox = nullptr;       // card address (addr), not editable
    QComboBox* m_scanList = nullptr;        // scan mode (RzComboBox7), not stored
    QCheckBox* m_mirrorBox = nullptr;       // "数据镜像" (RzCheckBox3) -> turnover
    QCheckBox* m_invertBox = nullptr;       // "数据反向" (RzCheckBox1) -> showtime
};

}  // namespace lumivex
