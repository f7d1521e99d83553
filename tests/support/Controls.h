#pragma once
// A window's controls by their object names: the names that the language
// table and the tests share, so that tests never depend on how a window
// names its members in C++.
//
//   auto* ok = control<QPushButton>(dialog, "RzBitBtn22");
//
// A control that is missing, or is not of the asked type, fails the test at
// once with the name, instead of a null pointer further on.

#include <QObject>
#include <QString>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

template <typename T>
T* control(const QObject* parent, const QString& objectName)
{
    if (!parent) {
        throw std::runtime_error("control(): no parent for \"" + objectName.toStdString() + "\"");
    }
    if (parent->objectName() == objectName) {
        if (auto* self = qobject_cast<T*>(const_cast<QObject*>(parent))) {
            return self;
        }
    }
    T* found = parent->findChild<T*>(objectName);
    if (!found) {
        const std::string what = "no control \"" + objectName.toStdString() + "\" of type "
            + T::staticMetaObject.className() + " under "
            + parent->metaObject()->className() + " \"" + parent->objectName().toStdString() + "\"";
        ADD_FAILURE() << what;
        throw std::runtime_error(what);
    }
    return found;
}
