/*
 * Each function builds a fresh QString from a fixed literal, two of them splicing in a caller's
 * name; none keeps state, so they may be called in any order and from any place.
 */
#pragma once

// Operator messages of the screen and program commands, shared by the
// windows and the command-line tool.

#include <QString>

namespace lumivex::messages {

// The name is inserted exactly as given between quotation marks, with no trimming or escaping; an
// empty name yields an empty pair of quotes.
inline QString screenExists(const QString& name) {
    return QStringLiteral("控制卡\"") + name + QStringLiteral("\" 已经存在,请重新命名");
}
inline QString groupExists(const QString& name) {
    return QStringLiteral("节目组\"") + name + QStringLiteral("\" 已经存在,请重新命名");
}
// The leading and trailing spaces here and in the later padded messages are part of the returned
// text and reach whoever shows it unchanged.
inline const QString keepOneScreen() { return QStringLiteral("      至少保留一个屏!      "); }
inline const QString confirmRemoveScreen() { return QStringLiteral("    确定删除此屏及其所有节目?      "); }
inline const QString addFailed() { return QStringLiteral("添加失败"); }
inline const QString readFailed() { return QStringLiteral("读取数据失败!"); }
inline const QString selectScreen() { return QStringLiteral("请选择控制卡"); }
inline const QString enterName() { return QStringLiteral("请输入名称"); }
inline const QString programsFull() { return QStringLiteral("节目已满!"); }
inline const QString saveFirst() { return QStringLiteral("请先保存数据!"); }
inline const QString numberTaken() { return QStringLiteral("      此编号已经被占用,请重新选择       "); }
inline const QString numberTakenBefore() { return QStringLiteral("      此编号被前面的节目占用,请重新选择      "); }
inline const QString numberNoRoom() { return QStringLiteral("      此编号无法装下本节目,请重新选择      "); }

}  // namespace lumivex::messages
