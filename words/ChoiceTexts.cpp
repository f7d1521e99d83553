/*
 * Supplies the fixed caption lists for the link's scan modes and for the colours. The scan-mode
 * list is built once, as a function static, on the first call. The colour names are chosen by
 * language setting, with the same three entries in every branch.
 */
#include "words/ChoiceTexts.h"

namespace lumivex {

QStringList scanModeCaptions() {
    static const QStringList captions = {
        QStringLiteral("1/16常规室内"),
        QStringLiteral("1/8直线(常规车载高亮)"),
        QStringLiteral("1/8蛇形上行"),
        QStringLiteral("1/8蛇形下行"),
        QStringLiteral("1/4蛇形16行8点上行"),
        QStringLiteral("1/4蛇形16行8点下(常规P10)"),
        QStringLiteral("1/4直线"),
        QStringLiteral("1/4蛇形8行上行"),
        QStringLiteral("1/4蛇形8行下(常规P16)"),
        QStringLiteral("1/4蛇形8行16点上"),
        QStringLiteral("1/4蛇形8行16点下"),
        QStringLiteral("1/4蛇形8行16点上(镜像下8点)"),
        QStringLiteral("1/4蛇形8行16点下(镜像下8点)"),
        QStringLiteral("1/4蛇形16行16点上"),
        QStringLiteral("1/4蛇形16行16点下"),
        QStringLiteral("1/2蛇形8行4点上(vure)"),
        QStringLiteral("1/2蛇形8行4点下"),
        QStringLiteral("1/2蛇形8行16点上行"),
        QStringLiteral("1/2蛇形8行16点下行"),
        QStringLiteral("静态4点8行折行上(光能静态)"),
        QStringLiteral("静态4点8行折行下"),
        QStringLiteral("静态常规8点8行上"),
        QStringLiteral("静态常规8点8行下"),
        QStringLiteral("静态4行4点上"),
        QStringLiteral("静态4行4点下"),
        QStringLiteral("静态16点8行上"),
        QStringLiteral("静态16点8行下"),
    };
    // The assertion stops the build when kScanModeCount no longer equals 27, the number of
    // captions written above, which keeps this list and scanModeValues() index for index.
    static_assert(kScanModeCount == 27);
    return captions;
}

// Every branch returns three names in the order of the stored colour index 0, 1, 2.
QStringList colourCaptions(int languageSetting) {
    switch (languageSetting) {
    case 2:
        return {QStringLiteral("紅"), QStringLiteral("綠"), QStringLiteral("黃")};
    case 3:
        return {QStringLiteral("Red"), QStringLiteral("Green"), QStringLiteral("Yellow")};
    default:
        return {QStringLiteral("红"), QStringLiteral("绿"), QStringLiteral("黄")};
    }
}

}  // namespace lumivex
