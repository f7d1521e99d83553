#pragma once

#include <QDialog>

namespace lumivex {

// The about box: product, description and version.
class AboutBox : public QDialog {
    Q_OBJECT
public:
    explicit AboutBox(QWidget* parent);
};

}  // namespace lumivex
