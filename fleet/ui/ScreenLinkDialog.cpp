/*
 * Lets the user choose, for one screen, between the program's shared session and a port and baud
 * rate of its own. It can test the chosen link with a LinkProbe, and it stores the choice. fill
 * (or openFor, which calls it) must run first: it sets m_screen, which test, showTestResult and
 * tryAccept all use. A test runs asynchronously. test disables the button, and the probe's
 * finished signal reaches showTestResult, which re-enables it and records the outcome in the
 * shared LinkStates.
 */
#include "fleet/ui/ScreenLinkDialog.h"

#include "fleet/LinkProbe.h"
#include "fleet/LinkStates.h"
#include "fleet/ScreenLinks.h"
#include "control/SignSession.h"
#include "link/Choices.h"
#include "link/PortNames.h"
#include "store/Tables.h"
#include "ui/DialogParts.h"
#include "words/Messages.h"
#include "ui/Ui.h"
#include "words/FleetTexts.h"
#include "words/StoreTexts.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace lumivex {

using namespace dialog_parts;
using messages::pick;

// Builds every widget once. Each rate item carries its baud as int data, which fill's findData and
// the currentData reads in test and tryAccept rely on.
ScreenLinkDialog::ScreenLinkDialog(Store& store, SignSession& programSession, SessionPool& pool,
                                   std::function<PortNames()> portNames,
                                   LinkStates& states, QWidget* parent)
    : QDialog(parent), m_store(store), m_programSession(programSession), m_pool(pool), m_portNames(std::move(portNames)), m_states(states) {
    setObjectName(QStringLiteral("Tscreenlinkf"));
    auto* layout = new QVBoxLayout(this);
    programLinkButton = named(new QRadioButton(this), "programLinkButton");
    ownLinkButton = named(new QRadioButton(this), "ownLinkButton");
    layout->addWidget(programLinkButton);
    layout->addWidget(ownLinkButton);

    auto* grid = new QGridLayout;
    m_portLabel = label(this, "portLabel", QString());
    portEdit = named(new QComboBox(this), "portEdit");
    // The port box is editable, so any address can be typed. NoInsert keeps typed text out of the
    // list, and currentText returns what was typed.
    portEdit->setEditable(true);
    portEdit->setInsertPolicy(QComboBox::NoInsert);
    portEdit->setMinimumContentsLength(24);
    m_rateLabel = label(this, "rateLabel", QString());
    rateList = list(this, "rateList");
    for (const LinkRate& r : offeredRates()) {
        rateList->addItem(QString::number(r.baud), int(r.baud));
    }
    grid->addWidget(m_portLabel, 0, 0);
    grid->addWidget(portEdit, 0, 1);
    grid->addWidget(m_rateLabel, 1, 0);
    grid->addWidget(rateList, 1, 1);
    layout->addLayout(grid);

    auto* testRow = new QHBoxLayout;
    testButton = button(this, "testButton", QString());
    testResult = label(this, "testResult", QString());
    testResult->setMinimumWidth(220);
    testRow->addWidget(testButton);
    testRow->addWidget(testResult, 1);
    layout->addLayout(testRow);
    layout->addLayout(okCancelRow(this, "okButton", QString(), "cancelButton", QString()));
    // okCancelRow only returns a layout, so the two buttons are found again by the object names
    // passed to it just above.
    m_ok = findChild<QPushButton*>(QStringLiteral("okButton"));
    m_cancel = findChild<QPushButton*>(QStringLiteral("cancelButton"));
    // A fixed size constraint makes the dialog take the size its contents need each time the texts
    // change.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    m_probe = new LinkProbe(this);
    // Both radio buttons share this parent and are auto-exclusive, so checking either one toggles
    // programLinkButton. One connection therefore covers both choices.
    connect(programLinkButton, &QRadioButton::toggled, this, [this] { updateEnabled(); });
    connect(testButton, &QPushButton::clicked, this, &ScreenLinkDialog::test);
    connect(m_probe, &LinkProbe::finished, this,
            [this](const LinkProbeResult& result) { showTestResult(result.found(), linkProbeText(result)); });
    applyTexts();
}

// Re-enables the button that test disabled. For example, found true shows the blue "Card found"
// text and records Reachable with the probe's detail for m_screen.
void ScreenLinkDialog::showTestResult(bool found, const QString& detail) {
    testButton->setEnabled(true);
    testResult->setText(found ? pick(QStringLiteral("找到控制卡"), QStringLiteral("找到控制卡"), QStringLiteral("Card found"))
                              : pick(QStringLiteral("没有找到控制卡"), QStringLiteral("沒有找到控制卡"),
                                     QStringLiteral("No card found")));
    testResult->setToolTip(detail);
    testResult->setStyleSheet(found ? QStringLiteral("color: blue") : QStringLiteral("color: red"));
    m_states.set(m_screen, found ? LinkState::Reachable : LinkState::Unreachable, detail);
}

// The title gets " - " plus the screen's card name only after fill has set m_screenName.
void ScreenLinkDialog::applyTexts() {
    setWindowTitle(pick(QStringLiteral("通讯设置"), QStringLiteral("通訊設定"), QStringLiteral("Link settings")) +
                   (m_screenName.isEmpty() ? QString() : QStringLiteral(" - ") + m_screenName));
    programLinkButton->setText(pick(QStringLiteral("使用软件的通讯设置"), QStringLiteral("使用軟體的通訊設定"),
                                    QStringLiteral("Use the program's link")));
    ownLinkButton->setText(pick(QStringLiteral("本屏使用自己的端口"), QStringLiteral("本屏使用自己的埠"),
                                QStringLiteral("This screen has a link of its own")));
    m_portLabel->setText(pick(QStringLiteral("端口"), QStringLiteral("埠"), QStringLiteral("Port")));
    m_rateLabel->setText(pick(QStringLiteral("波特率"), QStringLiteral("鮑率"), QStringLiteral("Baud rate")));
    portEdit->lineEdit()->setPlaceholderText(QStringLiteral("COM3, /dev/ttyUSB0, tcp://192.168.1.50:4001"));
    testButton->setText(pick(QStringLiteral("测试"), QStringLiteral("測試"), QStringLiteral("Test")));
    m_ok->setText(pick(QStringLiteral("确定"), QStringLiteral("確定"), QStringLiteral("OK")));
    m_cancel->setText(pick(QStringLiteral("取消"), QStringLiteral("取消"), QStringLiteral("Cancel")));
}

void ScreenLinkDialog::updateEnabled() {
    const bool own = ownLinkButton->isChecked();
    portEdit->setEnabled(own);
    rateList->setEnabled(own);
}

// Returns false without touching any widget when the id names no screen. A StoreError from the
// store calls passes through to the caller. The port list is rebuilt from the installed ports on
// every call. The rate falls back to 115200 when no own link is stored, and to the first offered
// rate when the value is not offered. For example, a stored 9600 that is missing from offeredRates
// selects index 0.
bool ScreenLinkDialog::fill(qint64 screenId) {
    const std::optional<CardRow> screen = screens::byId(m_store, screenId);
    if (!screen) {
        return false;
    }
    m_screen = screenId;
    m_screenName = screen->card;
    const std::optional<ScreenLink> link = screenLinks::of(m_store, screenId);
    portEdit->clear();
    portEdit->addItems(m_portNames().installedPortNames());
    portEdit->setEditText(link ? link->port : QString());
    const int rate = rateList->findData(link ? link->baud : 115200);
    rateList->setCurrentIndex(rate >= 0 ? rate : 0);
    (link ? ownLinkButton : programLinkButton)->setChecked(true);
    testResult->clear();
    testResult->setToolTip(QString());
    updateEnabled();
    applyTexts();
    return true;
}

// Shows the dialog modally only when fill found the screen. A store failure is shown on the
// parent, because this dialog never opened.
void ScreenLinkDialog::openFor(qint64 screenId) {
    try {
        if (fill(screenId)) {
            ui::execDialog(this);
        }
    } catch (const StoreError& e) {
        ui::error(parentWidget(), storeErrorText(e));
    }
}

// With an own link, the address is checked before any probe. A refused address reports "No card
// found" with the refusal text as its tooltip and marks the screen Unreachable, without touching
// the port.
void ScreenLinkDialog::test() {
    testButton->setEnabled(false);
    testResult->setText(pick(QStringLiteral("正在检测..."), QStringLiteral("正在檢測..."), QStringLiteral("Asking the card...")));
    testResult->setStyleSheet(QString());
    if (ownLinkButton->isChecked()) {
        const QString port = portEdit->currentText();
        const int baud = rateList->currentData().toInt();
        LinkAddressRefusal refusal;
        if (!checkLinkAddress(port, baud, &refusal)) {
            showTestResult(false, linkAddressRefusalText(refusal));
            return;
        }
        // Own links are probed through the shared pool of screen sessions. The program's link is
        // probed on the program session itself.
        m_probe->probe(port, baud, m_pool);
    } else {
        m_probe->probe(m_programSession);
    }
}

// An empty link stands for the program-link choice. A refused address keeps the dialog open and
// puts focus on the port.
bool ScreenLinkDialog::tryAccept() {
    std::optional<ScreenLink> link;
    if (ownLinkButton->isChecked()) {
        const QString port = portEdit->currentText();
        const int baud = rateList->currentData().toInt();
        LinkAddressRefusal refusal;
        if (!checkLinkAddress(port, baud, &refusal)) {
            ui::warning(this, linkAddressRefusalText(refusal));
            portEdit->setFocus();
            return false;
        }
        link = ScreenLink{m_screen, port, baud};
    }
    try {
        changeScreenLink(m_store, m_screen, link);
    } catch (const StoreError& e) {
        ui::error(this, storeErrorText(e));
        return false;
    }
    // The dialog closes only after the store accepted the change. A StoreError leaves it open.
    accept();
    return true;
}

}  // namespace lumivex
