/*
 * Shows the frames that the card link reports as monitor lines in a read-only output memo. Its
 * check boxes switch the link's monitoring and its hex form. Each translatable control is kept
 * with its Simplified Chinese text in m_texts. applyLanguage runs whenever the window is shown and
 * maps that text through a fixed table to the text of the current interface language.
 */
#include "link/ui/TrafficMonitor.h"

#include "link/CardLink.h"
#include "words/Messages.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace lumivex {

namespace {

// Read-only and wrapping at the widget's width, in a fixed-pitch font; the TypeWriter hint lets Qt
// pick a monospace face where no font named Monospace exists.
QPlainTextEdit* memo(const QString& name, QWidget* parent) {
    auto* m = new QPlainTextEdit(parent);
    m->setObjectName(name);
    m->setReadOnly(true);
    m->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    QFont f(QStringLiteral("Monospace"));
    f.setStyleHint(QFont::TypeWriter);
    m->setFont(f);
    return m;
}

}  // namespace

TrafficMonitor::TrafficMonitor(CardLink* link, QWidget* parent) : QWidget(parent, Qt::Window), m_link(link) {
    setObjectName(QStringLiteral("Tterm"));
    setWindowTitle(QStringLiteral("term"));
    resize(640, 420);

    auto* layout = new QVBoxLayout(this);

    // Output: the frames sent.
    // Controls are made in reading order, which is the order Tab goes through them.
    auto* outLabel = new QLabel(QStringLiteral("输出"), this);
    m_started = new QCheckBox(QStringLiteral("启用"), this);
    m_started->setObjectName(QStringLiteral("started"));
    m_started->setChecked(false);
    m_hex = new QCheckBox(QStringLiteral("十六进制"), this);
    m_hex->setObjectName(QStringLiteral("RzCheckBox1"));
    m_hex->setChecked(true);
    m_clear = new QPushButton(QStringLiteral("清除"), this);
    m_clear->setObjectName(QStringLiteral("RzBitBtn1"));
    m_output = memo(QStringLiteral("RzMemo1"), this);
    // Recorded once at construction, so each translation is looked up from the original text and
    // not from the text shown at the moment.
    m_texts = {{outLabel, outLabel->text()}, {m_started, m_started->text()}, {m_hex, m_hex->text()},
               {m_clear, m_clear->text()}};
    auto* outBar = new QHBoxLayout;
    outBar->addWidget(outLabel);
    outBar->addStretch(1);
    outBar->addWidget(m_started);
    outBar->addWidget(m_hex);
    outBar->addWidget(m_clear);
    layout->addLayout(outBar);
    layout->addWidget(m_output, 1);

    // Input: shown with its own controls, but nothing is written there; the
    // received bytes are echoed in the main window's status bar.
    auto* inLabel = new QLabel(QStringLiteral("输入"), this);
    auto* inTime = new QCheckBox(QStringLiteral("显示时间"), this);
    inTime->setObjectName(QStringLiteral("RzCheckBox3"));
    auto* inHex = new QCheckBox(QStringLiteral("十六进制"), this);
    inHex->setObjectName(QStringLiteral("RzCheckBox2"));
    inHex->setChecked(true);
    auto* inClear = new QPushButton(QStringLiteral("清除"), this);
    inClear->setObjectName(QStringLiteral("RzBitBtn2"));
    m_input = memo(QStringLiteral("RzMemo2"), this);
    m_texts += {{inLabel, inLabel->text()}, {inTime, inTime->text()}, {inHex, inHex->text()},
                {inClear, inClear->text()}};
    auto* inBar = new QHBoxLayout;
    inBar->addWidget(inLabel);
    inBar->addStretch(1);
    inBar->addWidget(inTime);
    inBar->addWidget(inHex);
    inBar->addWidget(inClear);
    layout->addLayout(inBar);
    layout->addWidget(m_input, 1);

    connect(m_clear, &QPushButton::clicked, m_output, &QPlainTextEdit::clear);
    // Without a link the controls still show, but they switch nothing and no lines arrive.
    if (m_link) {
        // The link starts with the boxes' initial states: monitoring off, hex on.
        m_link->setMonitorStarted(m_started->isChecked());
        m_link->setMonitorHex(m_hex->isChecked());
        connect(m_started, &QCheckBox::toggled, this, [this](bool on) { m_link->setMonitorStarted(on); });
        connect(m_hex, &QCheckBox::toggled, this, [this](bool on) { m_link->setMonitorHex(on); });
        connect(m_link, &CardLink::monitorLine, this, &TrafficMonitor::appendLine);
    }
}

// Runs for each monitorLine that the link emits.
void TrafficMonitor::appendLine(const QString& line) { m_output->appendPlainText(line); }

void TrafficMonitor::showEvent(QShowEvent* event) {
    applyLanguage();
    QWidget::showEvent(event);
}

void TrafficMonitor::applyLanguage() {
    static const struct {
        const char* simplified;
        const char* traditional;
        const char* english;
    } words[] = {{"输出", "輸出", "Output"},     {"启用", "啟用", "On"},        {"十六进制", "十六進位", "Hex"},
                 {"清除", "清除", "Clear"},      {"输入", "輸入", "Input"},     {"显示时间", "顯示時間", "Show time"}};
    // Each control's Simplified text is looked up in the table; a text that is not found leaves
    // the control as it is.
    for (const auto& [control, simplified] : m_texts) {
        for (const auto& w : words) {
            if (simplified == QString::fromUtf8(w.simplified)) {
                const QString text = messages::pick(simplified, QString::fromUtf8(w.traditional),
                                                    QString::fromUtf8(w.english));
                // QCheckBox and QPushButton are both QAbstractButton, so one cast covers both, and
                // labels take the first branch.
                if (auto* label = qobject_cast<QLabel*>(control)) label->setText(text);
                if (auto* button = qobject_cast<QAbstractButton*>(control)) button->setText(text);
            }
        }
    }
}

}  // namespace lumivex
