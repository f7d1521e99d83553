#pragma once

// Bytes written and shown as hexadecimal pairs in tests.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace lumivex::test {

// "51 58 0D" (blanks optional) -> bytes.
inline QByteArray hex(const char* text) { return QByteArray::fromHex(QByteArray(text)); }

// Bytes -> "51 58 0D".
inline QString hexText(QByteArrayView bytes) { return QString::fromLatin1(bytes.toByteArray().toHex(' ').toUpper()); }

}  // namespace lumivex::test
