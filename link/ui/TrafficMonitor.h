#pragma once

// The traffic monitor: while "启用" is checked, every frame sent through
// sendCommand appears as one line of the output memo, in hex pairs or as
// characters. Opened from the main window's "终端" button in service mode.

#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>

class QCheckBox;
class QPlainTextEdit;
class QPushButton;

namespace lumivex {

class CardLink;

class TrafficMonitor : public QWidget {
    Q_OBJECT
public:
    explicit TrafficMonitor(CardLink* link, QWidget* parent = nullptr);

    // Adds one line to the output memo.
    void appendLine(const QString& line);

protected:
    // Shown in the interface language of the moment.
    void showEvent(QShowEvent* event) override;

private:
    void applyLanguage();

    CardLink* m_link;
    QPlainTextEdit* m_output = nullptr;
    QCheckBox* m_started = nullptr;
    QCheckBox* m_hex = nullptr;
    QPushButton* m_clear = nullptr;
    QPlainTextEdit* m_input = nullptr;
    // The texts a language changes: each control with its Simplified Chinese text.
    QList<QPair<QWidget*, QString>> m_texts;
};

}  // namespace lumivex
