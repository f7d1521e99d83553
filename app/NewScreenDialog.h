#pragma once

#include <QDialog>
#include <QStringList>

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

    QLineEdit* Edit1 = nullptr;   // name
    QSpinBox* kw = nullptr;       // width
    QSpinBox* kh = nullptr;       // height
    QComboBox* cl = nullptr;      // colour
    QComboBox* oeList = nullptr;  // OE polarity (RzComboBox4)
    QSpinBox* addr = nullptr;     // card address, not editable
    QComboBox* scanList = nullptr;  // scan mode (RzComboBox7), not stored
    QCheckBox* mirrorBox = nullptr;  // "数据镜像" (RzCheckBox3) -> turnover
    QCheckBox* invertBox = nullptr;  // "数据反向" (RzCheckBox1) -> showtime

    // The OK button's check: the name must not belong to a screen already.
    void tryAccept();

private:
    Store* m_store;
};

}  // namespace lumivex
