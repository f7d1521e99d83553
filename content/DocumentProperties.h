#pragma once

// Properties the document keeps in Qt's text formats, beside Qt's own.

#include <QTextFormat>

namespace lumivex {

// Number of a run's text style in the document's style sheet.
constexpr int kTextStyleProperty = QTextFormat::UserProperty + 0x4C01;
// Number of a paragraph's paragraph style.
constexpr int kParagraphStyleProperty = QTextFormat::UserProperty + 0x4C02;
// The paragraph is a separator line.
constexpr int kSeparatorProperty = QTextFormat::UserProperty + 0x4C03;
// A table's cell spacing as the document knows it; negative values (cell
// borders lying on each other) are drawn as collapsed borders.
constexpr int kTableSpacingProperty = QTextFormat::UserProperty + 0x4C04;

}  // namespace lumivex
