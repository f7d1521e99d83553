/*
 * Builds the link settings dialog and drives the CardLink from it. Choosing a COM number or typing
 * an endpoint reopens the link at once. The rate button sends the rate command, then reopens the
 * link at that rate after a pause. Every way of closing the dialog stores the chosen port index
 * and rate value. OpenLinkAtStartup opens the stored link before the dialog is shown, falling back
 * to the only installed port or to the dialog itself. A PortDetector thread fills the selections
 * from what it finds. After each successful change, the status caption goes out through
 * linkCaptionChanged.
 */
#include "link/LinkSettingsDialog.h"

#include "ui/Ui.h"
#include "link/AnswerMark.h"
#include "link/PortDetector.h"
#include "link/PortNames.h"
#include "link/Protocol.h"
#include "link/CardLink.h"
#include "store/Tables.h"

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

// Gives digits only for offered rates. Code '1' or '2', or an unknown code, gives an empty text,
// so the caption reads e.g. "COM1, ".
QString rateDigits(int rateCode) {
    for (const LinkRate& r : offeredRates()) {
        if (r.value == rateCode) {
            return QString::number(r.baud);
        }
    }
    return {};
}

}  // namespace

QString linkStatusCaption(int port, int rateCode) {
    // port is the zero-based list index: port 0 with rate '7' gives "COM1, 115200".
    return QStringLiteral("COM%1, %2").arg(port + 1).arg(rateDigits(rateCode));
}

LinkSettingsDialog::LinkSettingsDialog(CardLink& link, Store& store, QWidget* parent) : QDialog(parent), m_link(link), m_store(store) {
    setObjectName(QStringLiteral("Tcommuf"));
    setWindowTitle(QStringLiteral("通讯设置"));
    auto* layout = new QGridLayout(this);

    auto* installedLabel = new QLabel(QStringLiteral("本机存在的串口"), this);
    installedLabel->setObjectName(QStringLiteral("RzLabel1"));
    RzTabbedListBox1 = new QListWidget(this);
    RzTabbedListBox1->setObjectName(QStringLiteral("RzTabbedListBox1"));
    RzTabbedListBox1->setSelectionMode(QAbstractItemView::NoSelection);
    refreshPortList();
    auto* installed = new QVBoxLayout;
    installed->addWidget(installedLabel);
    installed->addWidget(RzTabbedListBox1, 1);
    layout->addLayout(installed, 0, 0, 4, 1);

    auto* portGroup = new QGroupBox(QStringLiteral("端口"), this);
    portGroup->setObjectName(QStringLiteral("RzGroupBox1"));
    auto* portLayout = new QHBoxLayout(portGroup);
    auto* portLabel = new QLabel(QStringLiteral("串口"), portGroup);
    portLabel->setObjectName(QStringLiteral("RzLabel4"));
    comsel = new QComboBox(portGroup);
    comsel->setObjectName(QStringLiteral("comsel"));
    // Item i stands for COMi, one more than its list index; every handler below adds that one
    // back.
    for (int i = 1; i <= 12; ++i) {
        comsel->addItem(QStringLiteral("COM%1").arg(i), QString::number(i));
    }
    portEntry = new QLineEdit(portGroup);
    portEntry->setObjectName(QStringLiteral("portEntry"));
    portEntry->setPlaceholderText(QStringLiteral("tcp://HOST:PORT"));
    portEntry->setToolTip(QStringLiteral("tcp://HOST:PORT"));
    portEntry->setMinimumWidth(170);
    portLayout->addWidget(portLabel);
    portLayout->addWidget(comsel, 1);
    portLayout->addWidget(portEntry, 2);
    layout->addWidget(portGroup, 0, 1);

    auto* rateGroup = new QGroupBox(QStringLiteral("速率"), this);
    rateGroup->setObjectName(QStringLiteral("RzGroupBox2"));
    auto* rateLayout = new QHBoxLayout(rateGroup);
    auto* rateLabel = new QLabel(QStringLiteral("波特率"), rateGroup);
    rateLabel->setObjectName(QStringLiteral("RzLabel6"));
    RzComboBox3 = new QComboBox(rateGroup);
    RzComboBox3->setObjectName(QStringLiteral("RzComboBox3"));
    for (const LinkRate& r : offeredRates()) {
        // Each item's data is its rate value character as text, which selectedRateValue and
        // selectRateValue read.
        RzComboBox3->addItem(QString::number(r.baud), QString(QLatin1Char(r.value)));
    }
    RzBitBtn3 = new QPushButton(QStringLiteral("发送"), rateGroup);
    RzBitBtn3->setObjectName(QStringLiteral("RzBitBtn3"));
    RzBitBtn3->setAutoDefault(false);
    m_rateMark = new AnswerMark(RzBitBtn3, m_link.events(), 'Q');
    rateLayout->addWidget(rateLabel);
    rateLayout->addWidget(RzComboBox3, 1);
    rateLayout->addWidget(RzBitBtn3);
    layout->addWidget(rateGroup, 1, 1);

    auto* note = new QLabel(QStringLiteral("注:波特率出厂为115200\n请在选择波特率后点击发送按钮!\n"
                                           "速率越低,传送距离越远,速度越慢\n升级固件时只能使用115200才能升级"),
                            this);
    note->setObjectName(QStringLiteral("RzLabel2"));
    layout->addWidget(note, 2, 1);

    RzBitBtn4 = new QPushButton(QStringLiteral("通讯检测"), this);
    RzBitBtn4->setObjectName(QStringLiteral("RzBitBtn4"));
    RzBitBtn4->setStyleSheet(QStringLiteral("color: red;"));
    RzBitBtn4->setAutoDefault(false);
    RzLabel3 = new QLabel(QStringLiteral("检测结果:"), this);
    RzLabel3->setObjectName(QStringLiteral("RzLabel3"));
    // Detection is kept out of the operator's way; the command line offers it.
    RzBitBtn4->setVisible(false);
    RzLabel3->setVisible(false);
    layout->addWidget(RzBitBtn4, 3, 1);
    layout->addWidget(RzLabel3, 4, 0, 1, 2);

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
    connect(comsel, &QComboBox::activated, this, &LinkSettingsDialog::portChosen);
    // activated fires only on the operator's choice, so only that reopens the link.
    // currentIndexChanged also fires on index changes made in code, so the entry always follows
    // the selection.
    connect(comsel, &QComboBox::currentIndexChanged, this, &LinkSettingsDialog::showEntryFor);
    connect(portEntry, &QLineEdit::editingFinished, this, &LinkSettingsDialog::endpointEntered);
    // Called by hand because no signal fires for the initial index.
    showEntryFor(comsel->currentIndex());
    connect(RzBitBtn3, &QPushButton::clicked, this, &LinkSettingsDialog::sendRate);
    connect(RzBitBtn4, &QPushButton::clicked, this, &LinkSettingsDialog::startDetection);
}

char LinkSettingsDialog::selectedRateValue() const {
    const QString v = RzComboBox3->currentData().toString();
    // With no data, such as when no item is current, the value falls back to '7'.
    return v.isEmpty() ? '7' : v.at(0).toLatin1();
}

void LinkSettingsDialog::selectRateValue(char value) {
    const int i = RzComboBox3->findData(QString(QLatin1Char(value)));
    // findData gives -1 for a value not in the list, such as '1' or '2', which leaves no item
    // selected, so selectedRateValue then gives '7'.
    RzComboBox3->setCurrentIndex(i);
}

bool LinkSettingsDialog::reopen(int com, char rateValue) {
    const int32_t baud = baudForRateValue(rateValue);
    // A device server keeps its connection: the rate is the card's only.
    if (m_link.isOpen() && m_link.isNetwork() && m_link.portNumber() == com) {
        m_link.setRate(baud);
        return true;
    }
    // Otherwise the link is closed and opened again at the new baud; false means that open failed.
    m_link.close();
    return m_link.open(com, baud);
}

void LinkSettingsDialog::refreshPortList() {
    // A COM number given a new device or address is shown by what it stands for now.
    RzTabbedListBox1->clear();
    RzTabbedListBox1->addItems(m_link.portNames().installedPortNames());
}

void LinkSettingsDialog::showEntryFor(int index) {
    // index is the zero-based list index; deviceFor takes the COM number.
    portEntry->setText(m_link.portNames().deviceFor(index + 1));
    // Clearing the modified flag keeps endpointEntered from acting on text the dialog set itself.
    portEntry->setModified(false);
}

void LinkSettingsDialog::warnOpenFailed() {
    // The wording comes from the interface language when one is applied.
    const QString text = property("languageMessage").toString();
    ui::warning(this, text.isEmpty() ? QStringLiteral("打开端口错误!") : text);
}

void LinkSettingsDialog::keyPressEvent(QKeyEvent* event) {
    // Return in the entry confirms the entry, not the dialog.
    if (focusWidget() == portEntry && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void LinkSettingsDialog::endpointEntered() {
    if (!portEntry->isModified()) {
        return;
    }
    // The flag is reset before any work, so a second editingFinished for the same edit does
    // nothing.
    portEntry->setModified(false);
    const QString text = portEntry->text().trimmed();
    // Empty text, or the device already bound to the selected number, changes nothing.
    if (text.isEmpty() || text == m_link.portNames().deviceFor(comsel->currentIndex() + 1)) {
        return;
    }
    QString error;
    const std::optional<Endpoint> endpoint = parseEndpoint(text, &error);
    // "COMn" picks that number from the list.
    if (endpoint && endpoint->isCom() && endpoint->com >= 1 && endpoint->com <= comsel->count()) {
        comsel->setCurrentIndex(endpoint->com - 1);
        portChosen(endpoint->com - 1);
        return;
    }
    // A parse failure, or a COM number outside the list, warns and puts the bound device text back
    // in the entry.
    if (!endpoint || endpoint->isCom()) {
        warnOpenFailed();
        showEntryFor(comsel->currentIndex());
        return;
    }
    const int com = comsel->currentIndex() + 1;
    // Any other endpoint is bound to the selected COM number. The list and entry are then
    // refreshed, and portChosen reopens that number.
    m_link.portNames().bind(com, *endpoint);
    emit portBound(com, endpoint->text());
    refreshPortList();
    showEntryFor(comsel->currentIndex());
    portChosen(comsel->currentIndex());
}

void LinkSettingsDialog::OpenLinkAtStartup() {
    LinkSettings stored;
    try {
        // A store error leaves the default-constructed settings in use.
        stored = link::read(m_store);
    } catch (const StoreError&) {
    }
    // Clamped to the twelve items of the list.
    comsel->setCurrentIndex(std::clamp(stored.port, 0, 11));
    emit linkCaptionChanged(linkStatusCaption(stored.port, stored.rateCode));
    const int baud = baudForRateValue(char(stored.rateCode));
    // stored.port is zero-based, while the link takes COM numbers.
    if (m_link.open(stored.port + 1, baud)) {
        return;
    }
    // When the stored port does not open: with no installed port it warns; with exactly one it
    // opens that port at the stored rate without a warning; with several it warns and shows the
    // dialog.
    const QStringList installed = m_link.portNames().installedPortNames();
    if (installed.isEmpty()) {
        ui::warning(parentWidget(), QStringLiteral("    打开端口错误! 未找到串口    "));
    } else if (installed.size() == 1) {
        m_link.open(portNumberFromName(installed.first()), baud);
    } else {
        ui::warning(parentWidget(), QStringLiteral("    打开端口错误! 请选择串口   "));
        openModal();
    }
}

void LinkSettingsDialog::openModal() {
    try {
        // Shows the stored choice; a store error keeps the current selections.
        const LinkSettings stored = link::read(m_store);
        comsel->setCurrentIndex(std::clamp(stored.port, 0, 11));
        selectRateValue(char(stored.rateCode));
    } catch (const StoreError&) {
    }
    refreshPortList();
    ui::execDialog(this);
}

void LinkSettingsDialog::done(int result) {
    // Saving here covers OK, Cancel and closing the window alike, since each of them ends in done.
    saveSettings();
    QDialog::done(result);
}

void LinkSettingsDialog::saveSettings() {
    try {
        // A negative index (no current item) is stored as 0.
        link::write(m_store, {std::max(0, comsel->currentIndex()), selectedRateValue()});
    } catch (const StoreError& e) {
        ui::error(this, e.text());
    }
}

void LinkSettingsDialog::portChosen(int index) {
    // Closing first makes isOpen false, so reopen always takes the full close-and-open path here,
    // even for a network link on the same number.
    m_link.close();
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
        if (!reopen(comsel->currentIndex() + 1, v)) {
            ui::warning(this, QStringLiteral(" 打开端口错误!         "));
            return;
        }
        emit linkCaptionChanged(linkStatusCaption(comsel->currentIndex(), v));
    });
}

void LinkSettingsDialog::startDetection() {
    // A busy detection gate or a detector still present refuses a new run and leaves the button
    // enabled.
    if (m_link.detectionGate().busy() || m_detector) {
        RzBitBtn4->setEnabled(true);
        return;
    }
    RzBitBtn4->setEnabled(false);
    RzLabel3->clear();
    // paramsRead is cleared before the detector starts, so a value left from an earlier answer is
    // not taken as this card's reply.
    m_link.events().paramsRead.store(false);
    auto* detector = new PortDetector(m_link, m_link.portNames().installedPortNames(), this);
    m_detector = detector;
    connect(detector, &PortDetector::found, this, [this](const QString& name, int com, int baud) {
        RzLabel3->setStyleSheet(QStringLiteral("color: blue;"));
        RzLabel3->setText(QStringLiteral("在 ") + name + QStringLiteral(" 检测到控制卡,波特率为:") +
                          QString::number(baud));
        // found reports a COM number, which becomes a list index one lower, clamped to the twelve
        // items. A baud with no rate value gives 0, which selects no rate item.
        comsel->setCurrentIndex(std::clamp(com - 1, 0, 11));
        selectRateValue(rateValueForBaud(baud));
        emit linkCaptionChanged(QStringLiteral("串口:") + name + QStringLiteral(", ") + QString::number(baud));
        emit detectionFinished(true);
    });
    connect(detector, &PortDetector::notFound, this, [this] {
        RzLabel3->setStyleSheet(QStringLiteral("color: red;"));
        RzLabel3->setText(QStringLiteral("没有检测到控制卡"));
        emit detectionFinished(false);
    });
    // When the detector's thread ends, the button is enabled again and the detector is deleted
    // later through the event loop.
    connect(detector, &QThread::finished, this, [this, detector] {
        RzBitBtn4->setEnabled(true);
        detector->deleteLater();
    });
    detector->start();
}

}  // namespace lumivex
