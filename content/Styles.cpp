/*
 * Implements the style sheet's lookup and growth rules. Neither list starts empty: the constructor
 * seeds one default style of each kind, and assign refills an emptied list with one. That is what
 * lets text() and paragraph() fall back to style 0.
 */
#include "content/Styles.h"

#include <cmath>

namespace lumivex {

int TextStyle::pixelSize() const {
    // Sizes are points on a 96 dots-per-inch surface, one dot per LED.
    const int px = int(std::lround(size * 96.0 / 72.0));
    return px < 1 ? 1 : px;
}

StyleSheet::StyleSheet() : m_text{TextStyle{}}, m_paragraph{ParagraphStyle{}} {}

StyleSheet StyleSheet::richTextDefault() {
    StyleSheet s;
    ParagraphStyle left;
    left.keepLinesTogether = true;
    left.keepWithNext = true;
    // The paragraph list becomes just this one style; the default text style stays.
    s.m_paragraph = {left};
    return s;
}

const TextStyle& StyleSheet::text(int number) const { return m_text.at(validText(number)); }

const ParagraphStyle& StyleSheet::paragraph(int number) const { return m_paragraph.at(validParagraph(number)); }

int StyleSheet::findOrAddText(const TextStyle& style) {
    // Matching uses the defaulted operator==, so styles that differ only in name are distinct
    // entries.
    const qsizetype i = m_text.indexOf(style);
    if (i >= 0) {
        return int(i);
    }
    m_text.append(style);
    return int(m_text.size() - 1);
}

int StyleSheet::findOrAddParagraph(const ParagraphStyle& style) {
    const qsizetype i = m_paragraph.indexOf(style);
    if (i >= 0) {
        return int(i);
    }
    m_paragraph.append(style);
    return int(m_paragraph.size() - 1);
}

void StyleSheet::replaceText(int number, const TextStyle& style) {
    // An out-of-range number is ignored, leaving the sheet unchanged.
    if (number >= 0 && number < m_text.size()) {
        m_text[number] = style;
    }
}

void StyleSheet::replaceParagraph(int number, const ParagraphStyle& style) {
    if (number >= 0 && number < m_paragraph.size()) {
        m_paragraph[number] = style;
    }
}

void StyleSheet::assign(QList<TextStyle> text, QList<ParagraphStyle> paragraph) {
    m_text = text.isEmpty() ? QList<TextStyle>{TextStyle{}} : std::move(text);
    m_paragraph = paragraph.isEmpty() ? QList<ParagraphStyle>{ParagraphStyle{}} : std::move(paragraph);
}

}  // namespace lumivex
