// The dialogs against the virtual card, on a pseudo-terminal and over TCP:
// every button sky blue when pressed and white when the card answers, blue
// for good when it does not.

#include "tests/cardcfg/ConsoleFixture.h"
#include "tests/support/VirtualCard.h"
#include "tests/support/Wire.h"
#include "tests/support/Controls.h"

#include "cardcfg/BrightnessDialog.h"
#include "cardcfg/ClockDialog.h"
#include "cardcfg/PowerScheduleDialog.h"
#include "cardcfg/ScreenParametersDialog.h"

#include <QCheckBox>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace lumivex;
using lumivex::test::Wire;
using lumivex::test::ConsoleFixture;
using lumivex::test::isSkyBlue;
using lumivex::test::isWhite;
using lumivex::test::VirtualCard;

namespace {


class ConsoleOnWire : public ::testing::TestWithParam<Wire> {
protected:
    // Starts the card with these options and the program on it, in service
    // mode; the dialogs are shown as the operator would have them.
    void start(const QStringList& cardOptions = {}) {
        const QString endpoint = test::startOn(card, GetParam(), cardOptions);
        ASSERT_FALSE(endpoint.isEmpty()) << "the virtual card did not start";
        fx.cardOn(endpoint);
        fx.serviceMode(true);
        fx.start();
        ASSERT_TRUE(fx.link().isOpen());
        hardware = fx.dialog<ScreenParametersDialog>();
        clock = fx.dialog<ClockDialog>();
        brightness = fx.dialog<BrightnessDialog>();
        power = fx.dialog<PowerScheduleDialog>();
        for (QDialog* d : std::initializer_list<QDialog*>{hardware, clock, brightness, power}) d->show();
        control<QRadioButton>(power, "RzRadioButton2")->setChecked(true);  // a schedule the card can take
    }

    // The buttons whose command the card answers, each with its letter.
    std::vector<std::pair<QPushButton*, const char*>> answeredButtons() {
        return {{control<QPushButton>(hardware, "RzBitBtn7"), "G"},     {control<QPushButton>(hardware, "RzBitBtn9"), "g"},  {control<QPushButton>(hardware, "RzBitBtn20"), "M"},
                {control<QPushButton>(hardware, "RzBitBtn19"), "m"},    {hardware->restartButton, "K3"}, {control<QPushButton>(hardware, "RzBitBtn5"), "K2"},
                {control<QPushButton>(hardware, "RzBitBtn4"), "K1"},    {control<QPushButton>(hardware, "RzBitBtn17"), "P1"}, {control<QPushButton>(hardware, "RzBitBtn18"), "P2"},
                {control<QPushButton>(clock, "RzBitBtn3"), "H"},        {control<QPushButton>(clock, "RzBitBtn2"), "h"},     {control<QPushButton>(clock, "RzBitBtn6"), "I"},
                {control<QPushButton>(power, "RzBitBtn13"), "O"}};
    }

    QJsonObject cardState() {
        QFile f(card.stateDir() + "/card.json");
        return f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).object() : QJsonObject();
    }

    VirtualCard card;
    ConsoleFixture fx;
    ScreenParametersDialog* hardware = nullptr;
    ClockDialog* clock = nullptr;
    BrightnessDialog* brightness = nullptr;
    PowerScheduleDialog* power = nullptr;
};

TEST_P(ConsoleOnWire, EveryButtonTurnsSkyBlueWhenPressedAndWhiteWhenTheCardAnswers) {
    start();
    for (const auto& [button, letter] : answeredButtons()) {
        SCOPED_TRACE(letter);
        button->click();
        EXPECT_TRUE(isSkyBlue(button));
        EXPECT_TRUE(QTest::qWaitFor([b = button] { return isWhite(b); }, 3000));
    }
    // The brightness button waits out its pause; the answer meanwhile leaves it white.
    control<QRadioButton>(brightness, "RzRadioButton6")->setChecked(true);
    brightness->periods[1].box->setChecked(true);
    control<QPushButton>(brightness, "RzBitBtn22")->click();
    EXPECT_FALSE(control<QPushButton>(brightness, "RzBitBtn22")->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return control<QPushButton>(brightness, "RzBitBtn22")->isEnabled(); }, 3000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return isWhite(control<QPushButton>(brightness, "RzBitBtn22")); }, 3000));
    // What the card took, as it keeps it.
    EXPECT_EQ(cardState().value("brightness").toString(), QString("33 06 1E F8 FF FF FF FF FF FF FF FF FF"));
    EXPECT_EQ(card.receivedLetters().count("K3"), 1);
}

TEST_P(ConsoleOnWire, ButtonsStayBlueWhileTheCardIsSilentAndTheWindowGoesOn) {
    start({"--silent", "GgMmKPHIUO"});
    for (const auto& [button, letter] : answeredButtons()) {
        if (QString(letter) != "h") button->click();
    }
    control<QPushButton>(brightness, "RzBitBtn22")->click();
    // The card still answers 'h': once that answer is in, every earlier
    // command has been heard and left unanswered.
    control<QPushButton>(clock, "RzBitBtn2")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return isWhite(control<QPushButton>(clock, "RzBitBtn2")); }, 3000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return control<QPushButton>(brightness, "RzBitBtn22")->isEnabled(); }, 3000));
    for (const auto& [button, letter] : answeredButtons()) {
        if (QString(letter) != "h") {
            EXPECT_TRUE(isSkyBlue(button)) << letter;
        }
    }
    EXPECT_TRUE(isSkyBlue(control<QPushButton>(brightness, "RzBitBtn22")));
}

INSTANTIATE_TEST_SUITE_P(Wires, ConsoleOnWire, test::bothWires(), test::wireName);

}  // namespace
