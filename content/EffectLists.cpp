/*
 * Builds the code-and-text lists an editor offers for entry effects, exit effects and borders,
 * plus the side decorations. Each editor list comes from the store through effects::list, in the
 * column of the interface language. A list with no stored rows falls back to its built-in Chinese
 * entries, and a StoreError during effectListsFor replaces all three lists with the built-ins. The
 * editor kind changes the tail of the built-in entry list and decides which stored rows are
 * filtered out. The remaining helpers pick default codes, check codes and format them for
 * messages.
 */
#include "content/EffectLists.h"

namespace lumivex {

namespace {

// Turns UTF-8 literal pairs into entries, keeping their order.
QList<EffectEntry> make(std::initializer_list<std::pair<const char*, const char*>> entries) {
    QList<EffectEntry> out;
    for (const auto& [code, text] : entries) {
        out.append({QString::fromUtf8(code), QString::fromUtf8(text)});
    }
    return out;
}

QList<EffectEntry> fromStore(Store& store, const QString& listName) {
    return effects::list(store, listName, listLanguageColumn(settings::language(store)));
}

}  // namespace

QList<EffectEntry> builtInEntryEffects(EditorKind kind) {
    // 27 entries shared by both kinds, codes "0" to "9" and "a" to "q". Text then adds "r" and "s"
    // (29 in all) and Rich adds "t" to "w" (31).
    QList<EffectEntry> list = make({{"0", "(0)随机"},         {"1", "(1)立即显示"},     {"2", "(2)左移"},
                                    {"3", "(3)上移"},         {"4", "(4)下移"},         {"5", "(5)上拉"},
                                    {"6", "(6)下拉"},         {"7", "(7)左覆"},         {"8", "(8)右覆"},
                                    {"9", "(9)中覆"},         {"a", "(a)中开"},         {"b", "(b)水平百页"},
                                    {"c", "(c)垂直百页"},     {"d", "(d)上下开"},       {"e", "(e)上下合"},
                                    {"f", "(f)连续左移"},     {"g", "(g)连续上移"},     {"h", "(h)连续下移"},
                                    {"i", "(i)闪烁"},         {"j", "(j)交叉合闭"},     {"k", "(k)左镭射"},
                                    {"l", "(l)上镭射"},       {"m", "(m)加速左移"},     {"n", "(n)马拉车"},
                                    {"o", "(o)左斜拉"},       {"p", "(p)扇形展开"},     {"q", "(q)中心展开"}});
    if (kind == EditorKind::Text) {
        list += make({{"r", "(r)打字效果(手形)"}, {"s", "(s)打字(光标)"}});
    } else {
        list += make({{"t", "(t)失量下拉"}, {"u", "(u)破碎下拉"}, {"v", "(v)失量上拉"}, {"w", "(w)破碎上拉"}});
    }
    return list;
}

QList<EffectEntry> builtInExitEffects() {
    return make({{"0", "随机"},         {"1", "不清屏"},         {"2", "直接退出"},     {"3", "向左清屏"},
                 {"4", "向右清屏"},     {"5", "向上清屏"},       {"6", "向下清屏"},     {"7", "水平百页清屏"},
                 {"8", "垂直百页清屏"}, {"9", "从中间向2边清"}, {"a", "从两边向中间清"}, {"b", "从中间向上下清"},
                 {"c", "从上下向中间清"}, {"d", "左移退出"},     {"e", "下移退出"},     {"f", "上移退出"},
                 {"g", "左斜清屏"},     {"h", "扇形展开清"},     {"i", "右移退出"},     {"j", "渐隐退出"},
                 {"k", "右移渐隐"},     {"l", "左移渐隐"}});
}

QList<EffectEntry> builtInBorders(EditorKind kind) {
    QList<EffectEntry> list = make({{"0", "随机"},          {"1", "无边框"},        {"2", "旋转边框(4点)"},
                                    {"3", "旋转边框(2点)"}, {"4", "旋转双线"},      {"5", "旋转单线"},
                                    {"6", "固定方框"},      {"7", "闪烁边框"},      {"8", "旋转边框(8点)"},
                                    {"9", "逆时针双线"},    {"a", "一条虚线"}});
    // The code stays "b" for both kinds; only its text differs.
    list += make({{"b", kind == EditorKind::Text ? "变色边框" : "变色边框(双色有效)"}});
    return list;
}

QList<EffectEntry> builtInSideDecorations() {
    return make({{"0", "无"}, {"1", "旋转星星"}, {"2", "烟花"}, {"3", "下雪"}, {"4", "下雨"}});
}

QList<EffectEntry> entryEffects(Store& store, EditorKind kind) {
    QList<EffectEntry> rows = fromStore(store, QStringLiteral("显示方式"));
    if (rows.isEmpty()) {
        return builtInEntryEffects(kind);
    }
    // Only stored rows need filtering here, because the built-in Rich list never contains "r",
    // "s", "z" or "\".
    if (kind == EditorKind::Rich) {
        // Typing effects and the end marker do not apply to pictures.
        const QStringList left = {QStringLiteral("r"), QStringLiteral("s"), QStringLiteral("z"), QStringLiteral("\\")};
        rows.removeIf([&left](const EffectEntry& e) { return left.contains(e.code); });
    }
    return rows;
}

QList<EffectEntry> exitEffects(Store& store, EditorKind kind) {
    QList<EffectEntry> rows = fromStore(store, QStringLiteral("退出方式"));
    if (rows.isEmpty()) {
        return builtInExitEffects();
    }
    // Only the text editor drops the "\" exit code. The built-in exit list does not contain it.
    if (kind == EditorKind::Text) {
        rows.removeIf([](const EffectEntry& e) { return e.code == QStringLiteral("\\"); });
    }
    return rows;
}

QList<EffectEntry> borderEffects(Store& store, EditorKind kind) {
    QList<EffectEntry> rows = fromStore(store, QStringLiteral("边框"));
    // Border rows are never filtered, for either kind.
    return rows.isEmpty() ? builtInBorders(kind) : rows;
}

EditorEffectLists effectListsFor(Store& store, EditorKind kind) {
    // Each list falls back on its own when it has no rows. A StoreError from any of the three
    // calls replaces all three with built-ins.
    try {
        return {entryEffects(store, kind), exitEffects(store, kind), borderEffects(store, kind)};
    } catch (const StoreError&) {
        return {builtInEntryEffects(kind), builtInExitEffects(), builtInBorders(kind)};
    }
}

// Returns the code's first character as an int. The index is clamped to the last entry: with one
// entry, index 1 gives entry 0. An empty list or an empty code gives '0'.
int defaultCode(const QList<EffectEntry>& list, int index) {
    if (list.isEmpty()) {
        return '0';
    }
    const EffectEntry& e = list.at(std::min<qsizetype>(index, list.size() - 1));
    return e.code.isEmpty() ? '0' : e.code.at(0).unicode();
}

bool hasCode(const QList<EffectEntry>& list, QChar code) {
    for (const EffectEntry& e : list) {
        // Only one-character codes can match, so a stored code "ab" never does.
        if (e.code.size() == 1 && e.code.at(0) == code) {
            return true;
        }
    }
    return false;
}

int codeOfValue(const QList<EffectEntry>& list, const QString& value) {
    // For example, "3" gives 51 when the list has "3", and "33" gives -1.
    return value.size() == 1 && hasCode(list, value.at(0)) ? value.at(0).unicode() : -1;
}

QString listCodes(const QList<EffectEntry>& list) {
    QStringList codes;
    for (const EffectEntry& e : list) {
        codes.append(e.code);
    }
    // For example, "0 1 2 a".
    return codes.join(QLatin1Char(' '));
}

}  // namespace lumivex
