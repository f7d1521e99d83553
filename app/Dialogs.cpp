/*
 * Builds the main window's small dialogs and the checks they run when OK is pressed. Each dialog
 * lays out named Qt controls with the local helpers, and its OK button calls the dialog's
 * tryAccept, which calls accept only once the name or number passes its rules and the store
 * lookups; a StoreError from a lookup leaves the dialog open. The renumber dialog is not modal:
 * openFor loads a program's row into member fields, and tryAccept checks the new number against
 * neighbouring programs before it renumbers in the store and tells the main window.
 */
#include "app/Dialogs.h"

#include "app/MainWindow.h"
#include "ui/Ui.h"
#include "store/Messages.h"
#include "store/Rules.h"
#include "store/Tables.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidgetItem>
#include <QVBoxLayout>

namespace lumivex {

namespace {

// The name comes as a Latin-1 C string; the label is parented to the given widget, which owns and
// deletes it.
QLabel* label(QWidget* parent, const char* name, const QString& text) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

// Auto-default is off, so a button that merely has focus does not take Enter; only a button marked
// with setDefault does.
QPushButton* button(QWidget* parent, const char* name, const QString& text) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

// The OK and cancel buttons at the bottom right of a dialog: OK runs the
// dialog's own check, cancel closes it.
template <typename Dialog>
QHBoxLayout* okCancelRow(Dialog* dialog, const char* okName, const QString& okText, const char* cancelName,
                         const QString& cancelText) {
    // Dialog must have a tryAccept slot, and OK is wired to it rather than to accept, so the
    // dialog closes only when its own check calls accept. The stretch keeps both buttons at the
    // right.
    auto* ok = button(dialog, okName, okText);
    auto* cancel = button(dialog, cancelName, cancelText);
    ok->setDefault(true);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    QObject::connect(ok, &QPushButton::clicked, dialog, &Dialog::tryAccept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return row;
}

// A spin box that takes only its minimum plus whole steps: a typed 33 is
// not a screen width, and goes back to the last value taken.
class StepSpinBox : public QSpinBox {
public:
    using QSpinBox::QSpinBox;

protected:
    // Only text the base spin box already accepts is checked further; a value off the step grid is
    // Intermediate, which the spin box does not commit. For example, with minimum 16 and step 16,
    // 48 gives (48-16)%16 = 0 and is Acceptable, while 50 gives 2 and stays Intermediate.
    QValidator::State validate(QString& text, int& pos) const override {
        const QValidator::State state = QSpinBox::validate(text, pos);
        if (state != QValidator::Acceptable) {
            return state;
        }
        return (valueFromText(text) - minimum()) % singleStep() == 0 ? QValidator::Acceptable
                                                                      : QValidator::Intermediate;
    }
};

// Names are one line; the message says why one is refused.
bool refuseControlCharacters(QWidget* dialog, QLineEdit* field) {
    // Returns true when the name was refused, so each caller returns at once and the dialog stays
    // open.
    if (!NameHasControlCharacters(field->text())) {
        return false;
    }
    ui::information(dialog, messages::nameHasControlCharacters());
    field->setFocus();
    return true;
}

}  // namespace

// Built once on first call; caption i belongs to code i of scanModeValues.
const QStringList& scanModeTexts() {
    static const QStringList texts = {
        QStringLiteral("1/16常规室内"), QStringLiteral("1/8直线(常规车载高亮)"), QStringLiteral("1/8蛇形上行"),
        QStringLiteral("1/8蛇形下行"), QStringLiteral("1/4蛇形16行8点上行"), QStringLiteral("1/4蛇形16行8点下(常规P10)"),
        QStringLiteral("1/4直线"), QStringLiteral("1/4蛇形8行上行"), QStringLiteral("1/4蛇形8行下(常规P16)"),
        QStringLiteral("1/4蛇形8行16点上"), QStringLiteral("1/4蛇形8行16点下"),
        QStringLiteral("1/4蛇形8行16点上(镜像下8点)"), QStringLiteral("1/4蛇形8行16点下(镜像下8点)"),
        QStringLiteral("1/4蛇形16行16点上"), QStringLiteral("1/4蛇形16行16点下"),
        QStringLiteral("1/2蛇形8行4点上(vure)"), QStringLiteral("1/2蛇形8行4点下"),
        QStringLiteral("1/2蛇形8行16点上行"), QStringLiteral("1/2蛇形8行16点下行"),
        QStringLiteral("静态4点8行折行上(光能静态)"), QStringLiteral("静态4点8行折行下"),
        QStringLiteral("静态常规8点8行上"), QStringLiteral("静态常规8点8行下"), QStringLiteral("静态4行4点上"),
        QStringLiteral("静态4行4点下"), QStringLiteral("静态16点8行上"), QStringLiteral("静态16点8行下")};
    return texts;
}

const QStringList& scanModeValues() {
    // The codes are built once: '0' to '9', then 'a' to 'o', then 'q' and 'r', 27 in all, one for
    // each caption in scanModeTexts.
    static const QStringList values = [] {
        QStringList v;
        for (char c = '0'; c <= '9'; ++c) v << QString(QLatin1Char(c));
        for (char c = 'a'; c <= 'o'; ++c) v << QString(QLatin1Char(c));
        v << QStringLiteral("q") << QStringLiteral("r");
        return v;
    }();
    return values;
}

// ------------------------------------------------------------------ about

AboutBox::AboutBox(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TAboutBox"));
    setWindowTitle(QStringLiteral("关于..."));
    auto* layout = new QVBoxLayout(this);
    auto* product = label(this, "ProductName", QStringLiteral("<b>Lumivex</b>"));
    auto* description = label(this, "Comments",
                              QStringLiteral("LED 显示屏节目编辑与控制卡维护软件\n"
                                             "LED display program editor and controller card console"));
    auto* version = label(this, "Version", QStringLiteral("V1.2"));
    layout->addWidget(product);
    layout->addWidget(description);
    layout->addWidget(version);
    auto* ok = button(this, "OKButton", QStringLiteral("OK"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(ok, 0, Qt::AlignRight);
}

// ------------------------------------------------------------- new screen

NewScreenDialog::NewScreenDialog(QWidget* parent, Store* store) : QDialog(parent), m_store(store) {
    setObjectName(QStringLiteral("TNcardform"));
    setWindowTitle(QStringLiteral("新建屏(节目组)"));
    auto* grid = new QGridLayout(this);

    Edit1 = new QLineEdit(QStringLiteral("新卡1"), this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    kw = new StepSpinBox(this);
    kw->setObjectName(QStringLiteral("kw"));
    kw->setRange(kScreenWidthMin, kScreenWidthMax);
    kw->setSingleStep(kScreenSizeStep);
    kw->setValue(128);
    kh = new StepSpinBox(this);
    kh->setObjectName(QStringLiteral("kh"));
    kh->setRange(kScreenHeightMin, kScreenHeightMax);
    kh->setSingleStep(kScreenSizeStep);
    kh->setValue(48);
    cl = new QComboBox(this);
    cl->setObjectName(QStringLiteral("cl"));
    // Each combo item keeps a code string as item data beside its caption.
    cl->addItem(QStringLiteral("单红色"), QStringLiteral("0"));
    cl->addItem(QStringLiteral("双色"), QStringLiteral("1"));
    oeList = new QComboBox(this);
    oeList->setObjectName(QStringLiteral("RzComboBox4"));
    oeList->addItem(QStringLiteral("OE低有效"), QStringLiteral("0"));
    oeList->addItem(QStringLiteral("OE高有效"), QStringLiteral("1"));
    addr = new QSpinBox(this);
    addr->setObjectName(QStringLiteral("addr"));
    addr->setRange(0, 254);
    // The range is 0 to 254, but the box is disabled, so its value stays at 0 unless code sets it.
    addr->setEnabled(false);
    scanList = new QComboBox(this);
    scanList->setObjectName(QStringLiteral("RzComboBox7"));
    // Pairs caption i with code i for the first 25 entries of the two lists.
    for (int i = 0; i < 25; ++i) {
        scanList->addItem(scanModeTexts()[i], scanModeValues()[i]);
    }
    mirrorBox = new QCheckBox(QStringLiteral("数据镜像"), this);
    mirrorBox->setObjectName(QStringLiteral("RzCheckBox3"));
    invertBox = new QCheckBox(QStringLiteral("数据反向"), this);
    invertBox->setObjectName(QStringLiteral("RzCheckBox1"));

    // Four grid columns: a label in column 0 or 2 with its control to its right. row++ on the
    // right-hand control moves on to the next row; the name field and the check boxes span several
    // columns.
    int row = 0;
    grid->addWidget(label(this, "na", QStringLiteral("控制卡名称")), row, 0);
    grid->addWidget(Edit1, row++, 1, 1, 3);
    grid->addWidget(label(this, "RzLabel5", QStringLiteral("宽度")), row, 0);
    grid->addWidget(kw, row, 1);
    grid->addWidget(label(this, "RzLabel1", QStringLiteral("高度")), row, 2);
    grid->addWidget(kh, row++, 3);
    grid->addWidget(label(this, "RzLabel2", QStringLiteral("色彩")), row, 0);
    grid->addWidget(cl, row, 1);
    grid->addWidget(label(this, "RzLabel3", QStringLiteral("OE")), row, 2);
    grid->addWidget(oeList, row++, 3);
    grid->addWidget(label(this, "RzLabel4", QStringLiteral("地址")), row, 0);
    grid->addWidget(addr, row, 1);
    grid->addWidget(label(this, "RzLabel10", QStringLiteral("扫描")), row, 2);
    grid->addWidget(scanList, row++, 3);
    grid->addWidget(mirrorBox, row, 0, 1, 2);
    grid->addWidget(invertBox, row++, 2, 1, 2);

    grid->addLayout(okCancelRow(this, "BitBtn1", QStringLiteral("确定"), "BitBtn2", QStringLiteral("取消")), row, 0, 1,
                    4);
}

void NewScreenDialog::tryAccept() {
    // Control characters are refused before the store is asked. A name already used by a screen
    // keeps the dialog open, with the focus on the name.
    const QString name = Edit1->text();
    if (refuseControlCharacters(this, Edit1)) {
        return;
    }
    try {
        if (screens::findByName(*m_store, name)) {
            ui::information(this, messages::screenExists(name));
            Edit1->setFocus();
            return;
        }
    } catch (const StoreError&) {
        return;  // the lookup failed: stay open
    }
    accept();
}

// --------------------------------------------------------- program group

NewGroupDialog::NewGroupDialog(QWidget* parent, Store* store) : QDialog(parent), m_store(store) {
    setObjectName(QStringLiteral("Tngpform"));
    setWindowTitle(QStringLiteral("新控制卡"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label(this, "RzLabel1", QStringLiteral("节目组名称")));
    Edit1 = new QLineEdit(QStringLiteral("节目组1"), this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    layout->addWidget(Edit1);
    layout->addLayout(okCancelRow(this, "BitBtn1", QStringLiteral("OK"), "BitBtn2", QStringLiteral("Cancel")));
}

void NewGroupDialog::tryAccept() {
    const QString name = Edit1->text();
    if (refuseControlCharacters(this, Edit1)) {
        return;
    }
    try {
        // The name is looked up among the groups of cardId, which stays -1 unless the caller sets
        // it before OK.
        if (groups::exists(*m_store, cardId, name)) {
            ui::information(this, messages::groupExists(name));
            Edit1->setFocus();
            return;
        }
    } catch (const StoreError&) {
        return;
    }
    accept();
}

// ---------------------------------------------------------------- rename

RenameDialog::RenameDialog(QWidget* parent, Store* store) : QDialog(parent), m_store(store) {
    setObjectName(QStringLiteral("Thintform"));
    setWindowTitle(QStringLiteral("重命名"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label(this, "RzLabel1", QStringLiteral("新名称：")));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setMinimumWidth(260);
    layout->addWidget(Edit1);
    layout->addLayout(okCancelRow(this, "BitBtn1", QStringLiteral("OK"), "BitBtn2", QStringLiteral("取消")));
}

void RenameDialog::tryAccept() {
    const QString name = Edit1->text();
    // A blank or whitespace-only name is refused first. The trimmed text is used only for this
    // test, so a name with spaces around it goes on as typed.
    if (name.trimmed().isEmpty()) {
        ui::information(this, messages::enterName());
        return;
    }
    if (refuseControlCharacters(this, Edit1)) {
        return;
    }
    // Programs are checked against screen names too: a name is never shared
    // between a screen and anything else.
    try {
        // Only screens are looked up here, whether a screen or a program is being renamed.
        if (screens::findByName(*m_store, name)) {
            ui::information(this, messages::screenExists(name));
            Edit1->setFocus();
            return;
        }
    } catch (const StoreError&) {
        return;
    }
    accept();
}

// -------------------------------------------------------------- renumber

RenumberDialog::RenumberDialog(MainWindow* mainForm, Store* store) : QDialog(mainForm), m_main(mainForm), m_store(store) {
    setObjectName(QStringLiteral("Tsetidf"));
    setWindowTitle(QStringLiteral("重新设置ID"));
    // Not modal: the dialog can stay open beside the main window, and openFor reuses it for
    // another program.
    setModal(false);
    auto* grid = new QGridLayout(this);
    programName = label(this, "ItemName", QString());
    oldNumber = label(this, "oldno", QString());
    newNumber = new QSpinBox(this);
    newNumber->setObjectName(QStringLiteral("newno"));
    newNumber->setRange(0, 200);
    grid->addWidget(programName, 0, 0, 1, 3);
    grid->addWidget(label(this, "RzLabel2", QStringLiteral("原编号")), 1, 0);
    grid->addWidget(oldNumber, 1, 1);
    grid->addWidget(label(this, "RzLabel1", QStringLiteral("新编号")), 2, 0);
    grid->addWidget(newNumber, 2, 1);
    auto* note = label(this, "RzLabel4",
                       QStringLiteral("提示：编号修改以后，如果原来节目已经发送到控制卡里了，\n"
                                      "原来节目不会被删除，控制卡里原来的编号也不会改变，\n"
                                      "因此您如果不想再在原来编号显示原来的消息，请先点击左边的\n"
                                      "按钮删除原消息，然后更改过编号后再发送一次。"));
    note->setWordWrap(true);
    grid->addWidget(note, 3, 0, 1, 3);
    deleteOldButton = button(this, "RzBitBtn3", QStringLiteral("从控制卡中删除原节目"));
    auto* ok = button(this, "RzBitBtn1", QStringLiteral("确定"));
    auto* cancel = button(this, "RzBitBtn2", QStringLiteral("取消"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(deleteOldButton);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 4, 0, 1, 3);
    // The buttons are wired by hand rather than through okCancelRow, so the delete button can sit
    // on the left.
    connect(ok, &QPushButton::clicked, this, &RenumberDialog::tryAccept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Deleting the old program from the card needs the card commands; until
    // a handler is attached the button stays hidden.
    deleteOldButton->setVisible(false);
}

void RenumberDialog::openFor(qint64 programId) {
    // If the program is no longer in the store, nothing is shown and the fields of the previous
    // program stay.
    const auto row = items::byId(*m_store, programId);
    if (!row) {
        return;
    }
    // Caches the row, so tryAccept works on what the dialog was opened with: id, screen, old
    // number, page count (frame), file type and name.
    m_programId = row->id;
    m_screenId = row->card;
    m_oldItem = row->item;
    m_pages = row->frame;
    m_filetype = row->filetype;
    m_name = row->name;
    programName->setText(row->name);
    oldNumber->setText(QString::number(row->item));
    newNumber->setValue(row->item);
    // raise and activateWindow also bring a dialog that is already open to the front.
    show();
    raise();
    activateWindow();
}

void RenumberDialog::tryAccept() {
    const int target = newNumber->value();
    // An unchanged number is accepted without touching the store.
    if (target == m_oldItem) {
        accept();
        return;
    }
    // A program starts at item and uses frame numbers. The target must be free, must lie past the
    // end of the last row below it, and this program's pages must end before the first row above.
    if (!items::atNumber(*m_store, m_screenId, target).isEmpty()) {
        ui::information(this, messages::numberTaken());
        return;
    }
    const auto lower = items::below(*m_store, m_screenId, target, m_oldItem);
    // Example: the last row below starts at 10 with frame 3 and so covers 10 to 12; a target of 11
    // is refused, and 13 passes.
    if (!lower.isEmpty() && target < lower.last().item + lower.last().frame) {
        ui::information(this, messages::numberTakenBefore());
        return;
    }
    const auto upper = items::above(*m_store, m_screenId, target, m_oldItem);
    // Example: a 4-page program moved to 20 uses 20 to 23, so a program above at 23 refuses the
    // move and one at 24 leaves room.
    if (!upper.isEmpty() && upper.first().item < target + m_pages) {
        ui::information(this, messages::numberNoRoom());
        return;
    }
    try {
        items::renumber(*m_store, m_programId, target);
    } catch (const StoreError& e) {
        // The program went meanwhile: nothing was changed.
        ui::error(this, e.text());
        return;
    }
    // The main window is told only after the store change succeeds. m_oldItem and the label then
    // follow the new number, so a later OK compares against it.
    m_main->programRenumbered(m_programId, m_name, target, m_pages, m_filetype);
    m_oldItem = target;
    oldNumber->setText(QString::number(target));
    accept();
}

}  // namespace lumivex
