/*
 * Builds and drives the dialog that picks which COM number the card link opens, at what rate, and
 * what device or network address each number stands for. Choosing a number in the list or
 * confirming an entry closes the link and reopens it through reopen and openPort. Those two keep
 * the reason of the last failure in m_openFailure for warnOpenFailed, and each outcome reaches the
 * main window as linkCaptionChanged. sendRate tells the card its new rate and reopens the link
 * after a pause. The chosen port and rate are written to the store from done, so every way of
 * closing the dialog saves them; openLinkAtStartup and openModal read them back.
 */
#include "link/ui/LinkSettingsDialog.h"

#include "link/ui/LinkDialogTexts.h"

#include "ui/Ui.h"
#include "link/ui/AnswerMark.h"
#include "link/commands/CommandTable.h"
#include "link/PortDetector.h"
#include "link/PortNames.h"
#include "link/Protocol.h"
#include "link/CardLink.h"
#include "words/EndpointTexts.h"
#include "words/Messages.h"
#include "store/Tables.h"
#include "words/StoreTexts.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace lumivex {

namespace {

// Looks the stored code up among the offered rates and gives its baud as digits; a code that is
// not offered gives an empty string.
QString rateDigits(int rateCode) {
    for (const LinkRate& r : offeredRates()) {
        if (r.value == rateCode) {
            return QString::number(r.baud);
        }
    }
    return {};
}

}  // namespace

// The port is zero-based, so port 2 gives "COM3, " followed by the digits of its rate, and an
// unknown rate code leaves nothing after the comma.
QString linkStatusCaption(int port, int rateCode) {
    return QStringLiteral("COM%1, %2").arg(port + 1).arg(rateDigits(rateCode));
}

LinkSettingsDialog::LinkSettingsDialog(CardLink& link, Store& store, QWidget* parent) : QDialog(parent), m_link(link), m_store(store) {
    setObjectName(QStringLiteral("Tcommuf"));
    setWindowTitle(QStringLiteral("通讯设置"));
    auto* layout = new QGridLayout(this);

    auto* installedLabel = new QLabel(QStringLiteral("本机存在的串口"), this);
    installedLabel->setObjectName(QStringLiteral("RzLabel1"));
    installedPortList = new QListWidget(this);
    installedPortList->setObjectName(QStringLiteral("RzTabbedListBox1"));
    installedPortList->setSelectionMode(QAbstractItemView::NoSelection);
    // Filled before the list goes into the layout; with NoSelection the list only shows what is
    // installed and offers nothing to pick.
    refreshPortList();
    auto* installed = new QVBoxLayout;
    installed->addWidget(installedLabel);
    installed->addWidget(installedPortList, 1);
    layout->addLayout(installed, 0, 0, 4, 1);

    auto* portGroup = new QGroupBox(QStringLiteral("端口"), this);
    portGroup->setObjectName(QStringLiteral("RzGroupBox1"));
    auto* portLayout = new QHBoxLayout(portGroup);
    auto* portLabel = new QLabel(QStringLiteral("串口"), portGroup);
    portLabel->setObjectName(QStringLiteral("RzLabel4"));
    portNumberList = new QComboBox(portGroup);
    portNumberList->setObjectName(QStringLiteral("comsel"));
    // Twelve fixed numbers; a row's index is its COM number minus one, which every handler below
    // relies on when it adds 1 to the index.
    for (int i = 1; i <= 12; ++i) {
        portNumberList->addItem(QStringLiteral("COM%1").arg(i), QString::number(i));
    }
    portEntry = new QLineEdit(portGroup);
    portEntry->setObjectName(QStringLiteral("portEntry"));
    portEntry->setPlaceholderText(QStringLiteral("tcp://HOST:PORT"));
    portEntry->setToolTip(QStringLiteral("tcp://HOST:PORT"));
    portEntry->setMinimumWidth(170);
    portLayout->addWidget(portLabel);
    portLayout->addWidget(portNumberList, 1);
    portLayout->addWidget(portEntry, 2);
    layout->addWidget(portGroup, 0, 1);

    auto* rateGroup = new QGroupBox(QStringLiteral("速率"), this);
    rateGroup->setObjectName(QStringLiteral("RzGroupBox2"));
    auto* rateLayout = new QHBoxLayout(rateGroup);
    auto* rateLabel = new QLabel(QStringLiteral("波特率"), rateGroup);
    rateLabel->setObjectName(QStringLiteral("RzLabel6"));
    rateList = new QComboBox(rateGroup);
    rateList->setObjectName(QStringLiteral("RzComboBox3"));
    for (const LinkRate& r : offeredRates()) {
        // Each rate carries its value character as a one-character string, and selectedRateValue
        // and selectRateValue read and find rows by that data.
        rateList->addItem(QString::number(r.baud), QString(QLatin1Char(r.value)));
    }
    sendRateButton = new QPushButton(QStringLiteral("发送"), rateGroup);
    sendRateButton->setObjectName(QStringLiteral("RzBitBtn3"));
    sendRateButton->setAutoDefault(false);
    // The mark watches the link's events for the answer to the rate command; sendRate tells it
    // when the command goes out.
    m_rateMark = new AnswerMark(sendRateButton, m_link.events(), commands::rate());
    rateLayout->addWidget(rateLabel);
    rateLayout->addWidget(rateList, 1);
    rateLayout->addWidget(sendRateButton);
    layout->addWidget(rateGroup, 1, 1);

    auto* note = new QLabel(QStringLiteral("注:波特率出厂为115200\n请在选择波特率后点击发送按钮!\n"
                                           "速率越低,传送距离越远,速度越慢\n升级固件时只能使用115200才能升级"),
                            this);
    note->setObjectName(QStringLiteral("RzLabel2"));
    layout->addWidget(note, 2, 1);

    detectButton = new QPushButton(QStringLiteral("通讯检测"), this);
    detectButton->setObjectName(QStringLiteral("RzBitBtn4"));
    detectButton->setStyleSheet(QStringLiteral("color: red;"));
    detectButton->setAutoDefault(false);
    detectionLabel = new QLabel(QStringLiteral("检测结果:"), this);
    detectionLabel->setObjectName(QStringLiteral("RzLabel3"));
    // Detection is kept out of the operator's way; the command line offers it.
    detectButton->setVisible(false);
    detectionLabel->setVisible(false);
    layout->addWidget(detectButton, 3, 1);
    layout->addWidget(detectionLabel, 4, 0, 1, 2);

    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("RzBitBtn1"));
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("RzBitBtn2"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons, 5, 0, 1, 2);

    // Both buttons only close: the choice takes effect at once and is
    // stored whenever the dialog closes.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // activated fires only on the operator's pick and reopens the link. currentIndexChanged also
    // follows changes made by code, such as loading stored settings, and only updates the entry
    // text.
    connect(portNumberList, &QComboBox::activated, this, &LinkSettingsDialog::portChosen);
    connect(portNumberList, &QComboBox::currentIndexChanged, this, &LinkSettingsDialog::showEntryFor);
    connect(portEntry, &QLineEdit::editingFinished, this, &LinkSettingsDialog::endpointEntered);
    // Fills the entry for the initial row by hand, because currentIndexChanged fires only on later
    // changes.
    showEntryFor(portNumberList->currentIndex());
    connect(sendRateButton, &QPushButton::clicked, this, &LinkSettingsDialog::sendRate);
    connect(detectButton, &QPushButton::clicked, this, &LinkSettingsDialog::startDetection);
}

char LinkSettingsDialog::selectedRateValue() const {
    const QString v = rateList->currentData().toString();
    // An empty selection has no data and falls back to '7'; this happens at index -1, for example
    // after selectRateValue with an unknown value.
    return v.isEmpty() ? '7' : v.at(0).toLatin1();
}

void LinkSettingsDialog::selectRateValue(char value) {
    // findData gives -1 for a value not in the list, which clears the selection instead of keeping
    // the old one.
    const int i = rateList->findData(QString(QLatin1Char(value)));
    rateList->setCurrentIndex(i);
}

bool LinkSettingsDialog::reopen(int com, char rateValue) {
    // Only a network link that is already open on the same COM number keeps its connection and
    // gets just the new rate. Anything else closes the link and opens it afresh.
    const int32_t baud = baudForRateValue(rateValue);
    // A device server keeps its connection: the rate is the card's only.
    if (m_link.isOpen() && m_link.isNetwork() && m_link.portNumber() == com) {
        m_link.setRate(baud);
        return true;
    }
    m_link.close();
    return openPort(com, baud);
}

bool LinkSettingsDialog::openPort(int com, int32_t baud) {
    EndpointRefusal reason;
    if (m_link.open(com, baud, &reason)) {
        // Cleared on success so a later warning does not show a stale reason.
        m_openFailure.clear();
        return true;
    }
    const QString device = m_link.portNames().deviceFor(com);
    // The failure names the device or address bound to the number, or "COMn" when nothing is
    // bound, followed by the refusal text, for example "COM4: " and the reason.
    m_openFailure = (device.isEmpty() ? QStringLiteral("COM%1").arg(com) : device) + QStringLiteral(": ") + endpointRefusalText(reason);
    emit linkCaptionChanged(messages::noPortOpen());
    return false;
}

void LinkSettingsDialog::refreshPortList() {
    // A COM number given a new device or address is shown by what it stands for now.
    installedPortList->clear();
    installedPortList->addItems(m_link.portNames().installedPortNames());
}

void LinkSettingsDialog::showEntryFor(int index) {
    // Shows what COM number index + 1 is bound to, or nothing. It clears the modified flag so that
    // endpointEntered ignores this text set by code.
    portEntry->setText(m_link.portNames().deviceFor(index + 1));
    portEntry->setModified(false);
}

QString LinkSettingsDialog::openFailedText() const {
    // The wording comes from the interface language when one is applied.
    const QString text = property("languageMessage").toString();
    // Falls back to the built-in text when the dialog has no languageMessage property set.
    return text.isEmpty() ? link_texts::openFailedDefault() : text;
}

void LinkSettingsDialog::warnOpenFailed() {
    // The wording comes from the interface language when one is applied.
    const QString title = openFailedText();
    // Without a stored reason only the title line is shown.
    ui::warning(this, m_openFailure.isEmpty() ? title : title + QLatin1Char('\n') + m_openFailure);
}

void LinkSettingsDialog::keyPressEvent(QKeyEvent* event) {
    // Return in the entry confirms the entry, not the dialog.
    if (focusWidget() == portEntry && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        // Accepting the event keeps QDialog from treating Return as a press of its default button;
        // the line edit has already emitted editingFinished by then.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void LinkSettingsDialog::endpointEntered() {
    // editingFinished fires on Return and again when focus is lost; the modified flag, cleared at
    // once, makes each edit handled only once.
    if (!portEntry->isModified()) {
        return;
    }
    portEntry->setModified(false);
    const QString text = portEntry->text().trimmed();
    // An empty entry, or the binding already in place, changes nothing.
    if (text.isEmpty() || text == m_link.portNames().deviceFor(portNumberList->currentIndex() + 1)) {
        return;
    }
    EndpointRefusal error;
    const std::optional<Endpoint> endpoint = parseEndpoint(text, &error);
    // "COMn" picks that number from the list.
    if (endpoint && endpoint->isCom() && endpoint->com >= 1 && endpoint->com <= portNumberList->count()) {
        portNumberList->setCurrentIndex(endpoint->com - 1);
        portChosen(endpoint->com - 1);
        return;
    }
    // A text that does not parse, or a COM number beyond the list such as COM13, is refused. The
    // warning carries the reason and the entry goes back to the current binding.
    if (!endpoint || endpoint->isCom()) {
        m_openFailure = endpoint ? QStringLiteral("%1: COM%2 is not present").arg(text).arg(endpoint->com)
                                 : text + QStringLiteral(": ") + endpointRefusalText(error);
        warnOpenFailed();
        showEntryFor(portNumberList->currentIndex());
        return;
    }
    // Any other endpoint is bound to the selected number and announced for the settings file. It
    // is then opened through portChosen at the selected rate.
    const int com = portNumberList->currentIndex() + 1;
    m_link.portNames().bind(com, *endpoint);
    emit portBound(com, endpoint->text());
    refreshPortList();
    showEntryFor(portNumberList->currentIndex());
    portChosen(portNumberList->currentIndex());
}

void LinkSettingsDialog::openLinkAtStartup() {
    LinkSettings stored;
    // An unreadable store leaves the default-constructed settings in place.
    try {
        stored = link::read(m_store);
    } catch (const StoreError&) {
    }
    // The list row is kept within its twelve rows.
    portNumberList->setCurrentIndex(std::clamp(stored.port, 0, 11));
    // The link pane shows the port that is open, or that none is.
    const int baud = baudForRateValue(char(stored.rateCode));
    if (openPort(stored.port + 1, baud)) {
        emit linkCaptionChanged(linkStatusCaption(stored.port, stored.rateCode));
        return;
    }
    // The fallbacks depend on the installed ports: none gives a warning, exactly one is opened at
    // the stored rate, and several send the operator to the dialog.
    const QStringList installed = m_link.portNames().installedPortNames();
    if (installed.isEmpty()) {
        ui::warning(parentWidget(), link_texts::noPortFound(openFailedText()));
    } else if (installed.size() == 1) {
        const int com = portNumberFromName(installed.first());
        if (openPort(com, baud)) {
            // The caption takes the zero-based port, hence com - 1.
            emit linkCaptionChanged(linkStatusCaption(com - 1, stored.rateCode));
        }
    } else {
        ui::warning(parentWidget(), link_texts::choosePort(openFailedText()));
        openModal();
    }
}

void LinkSettingsDialog::openModal() {
    try {
        // If the store cannot be read, the lists keep whatever they showed last.
        const LinkSettings stored = link::read(m_store);
        portNumberList->setCurrentIndex(std::clamp(stored.port, 0, 11));
        selectRateValue(char(stored.rateCode));
    } catch (const StoreError&) {
    }
    // Refreshed on every opening, so the list shows the port names of this moment.
    refreshPortList();
    ui::execDialog(this);
}

void LinkSettingsDialog::done(int result) {
    // accept, reject and closing the window all end here, so the settings are saved whichever way
    // the dialog closes.
    saveSettings();
    QDialog::done(result);
}

void LinkSettingsDialog::saveSettings() {
    try {
        // max keeps an empty selection (-1) from being stored; it is stored as port 0.
        link::write(m_store, {std::max(0, portNumberList->currentIndex()), selectedRateValue()});
    } catch (const StoreError& e) {
        ui::error(this, storeErrorText(e));
    }
}

void LinkSettingsDialog::portChosen(int index) {
    // Closed first, so a failed open leaves no port open.
    m_link.close();
    if (m_link.portNames().deviceFor(index + 1).isEmpty()) {
        // A number that stands for nothing yet: the operator types its
        // address first; confirming it opens the port.
        emit linkCaptionChanged(messages::noPortOpen());
        portEntry->setFocus();
        portEntry->selectAll();
        return;
    }
    // The rate comes from the list, so a change of port keeps the selected rate.
    if (!reopen(index + 1, selectedRateValue())) {
        warnOpenFailed();
        return;
    }
    emit linkCaptionChanged(linkStatusCaption(index, selectedRateValue()));
}

void LinkSettingsDialog::sendRate() {
    const char v = selectedRateValue();
    m_rateMark->sent();
    m_link.send(rateCommand(v));
    // The card switches after its answer; give the answer time to arrive
    // at the old rate before the link follows.
    QTimer::singleShot(m_ratePause, this, [this, v] {
        // v is captured, so a change to the rate list during the pause does not alter the rate the
        // link follows. With the dialog as context, the timer does not fire once the dialog is
        // gone.
        if (!reopen(portNumberList->currentIndex() + 1, v)) {
            // This warning always appends the failure reason kept by openPort.
            ui::warning(this, link_texts::reopenFailed(openFailedText()) + QLatin1Char('\n') + m_openFailure);
            return;
        }
        emit linkCaptionChanged(linkStatusCaption(portNumberList->currentIndex(), v));
    });
}

void LinkSettingsDialog::startDetection() {
    // Returns early while the detection gate is busy or a detector is still alive. m_detector is a
    // QPointer, so it empties itself once the finished detector is deleted, and the next detection
    // can start.
    if (m_link.detectionGate().busy() || m_detector) {
        detectButton->setEnabled(true);
        return;
    }
    detectButton->setEnabled(false);
    detectionLabel->clear();
    m_link.events().paramsRead.store(false);
    auto* detector = new PortDetector(m_link, m_link.portNames().installedPortNames(), this);
    m_detector = detector;
    // These lambdas have the dialog as context, so when the detector's thread emits the signals
    // they run queued in the dialog's thread and can touch the widgets.
    connect(detector, &PortDetector::found, this, [this](const QString& name, int com, int baud) {
        detectionLabel->setStyleSheet(QStringLiteral("color: blue;"));
        detectionLabel->setText(link_texts::cardFound(name, baud));
        // The found port is clamped into the list's rows, and the rate is selected by the value
        // character that matches the found baud.
        portNumberList->setCurrentIndex(std::clamp(com - 1, 0, 11));
        selectRateValue(rateValueForBaud(baud));
        emit linkCaptionChanged(link_texts::detectedCaption(name, baud));
        emit detectionFinished(true);
    });
    connect(detector, &PortDetector::notFound, this, [this] {
        detectionLabel->setStyleSheet(QStringLiteral("color: red;"));
        detectionLabel->setText(link_texts::noCardFound());
        emit detectionFinished(false);
    });
    // When the thread ends, the button comes back and the detector is deleted later, which also
    // clears m_detector.
    connect(detector, &QThread::finished, this, [this, detector] {
        detectButton->setEnabled(true);
        detector->deleteLater();
    });
    detector->start();
}

}  // namespace lumivex
