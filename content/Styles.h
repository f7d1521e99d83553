#pragma once

// The style sheet of a document: its distinct text styles and paragraph
// styles, numbered from 0. Every run of text points at one text style and
// every paragraph at one paragraph style; formatting never edits a style in
// place but derives a new one (see StyleSheet::findOrAddText).

#include <QColor>
#include <QList>
#include <QString>

namespace lumivex {

enum class ParagraphAlignment : quint8 { Left = 0, Center = 1, Right = 2, Justify = 3 };

struct TextStyle {
    QString name = QStringLiteral("Normal text");
    QString fontName = QStringLiteral("宋体");
    int size = 12;  // points, drawn at 96 dots per inch: 12 points are 16 LEDs
    QRgb color = qRgb(255, 0, 0);
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int charSpacing = 0;  // extra pixels after each character, may be negative

    bool operator==(const TextStyle&) const = default;

    // Height of the font's em square in pixels (LEDs).
    int pixelSize() const;
};

struct ParagraphStyle {
    QString name = QStringLiteral("Left");
    ParagraphAlignment alignment = ParagraphAlignment::Left;
    int lineSpacing = 100;  // percent of the single line height
    bool keepLinesTogether = false;
    bool keepWithNext = false;

    bool operator==(const ParagraphStyle&) const = default;
};

class StyleSheet {
public:
    // The style sheet of a new rich-text document: text style "Normal text"
    // (宋体, 12, red) and paragraph style "Left" (lines kept together, kept
    // with the next paragraph).
    static StyleSheet richTextDefault();

    // A sheet always holds at least one style of each kind.
    StyleSheet();

    const QList<TextStyle>& textStyles() const { return m_text; }
    const QList<ParagraphStyle>& paragraphStyles() const { return m_paragraph; }
    int textStyleCount() const { return int(m_text.size()); }
    int paragraphStyleCount() const { return int(m_paragraph.size()); }

    // A number outside the sheet reads as style 0.
    const TextStyle& text(int number) const;
    const ParagraphStyle& paragraph(int number) const;
    int validText(int number) const { return number >= 0 && number < m_text.size() ? number : 0; }
    int validParagraph(int number) const { return number >= 0 && number < m_paragraph.size() ? number : 0; }

    // The number of the first style equal to `style` in every property;
    // when there is none, the style is appended and its new number returned.
    int findOrAddText(const TextStyle& style);
    int findOrAddParagraph(const ParagraphStyle& style);

    // Replaces a style in place (the text editor recolours its one style).
    void replaceText(int number, const TextStyle& style);
    void replaceParagraph(int number, const ParagraphStyle& style);

    // Replaces the whole sheet; empty lists leave one default style.
    void assign(QList<TextStyle> text, QList<ParagraphStyle> paragraph);

    bool operator==(const StyleSheet&) const = default;

private:
    QList<TextStyle> m_text;
    QList<ParagraphStyle> m_paragraph;
};

}  // namespace lumivex
