#pragma once

#include "tests/support/QtPrinters.h"

#include "store/Store.h"
#include "store/Tables.h"

#include <QTemporaryDir>

#include <memory>

namespace lumivex::test {

// A private copy of the delivered store in a temporary data folder, open for
// the test. Every test gets its own folder and file.
class TestStore {
public:
    TestStore();
    Store& store() { return *m_store; }
    QString folder() const { return m_dir.path(); }
    QString path() const { return m_dir.path() + QStringLiteral("/set.qxd"); }
    // Closes the connection (for tests that reopen the file).
    void close() { m_store.reset(); }
    void reopen();

    // Adds a screen row with the new-screen defaults and returns its id.
    qint64 addScreen(const QString& name, int width = 128, int height = 48, int color = 0);
    // Adds a program row and returns its id.
    qint64 addProgram(qint64 cardId, const QString& name, int item, int frame, int type = 1, int filetype = 0);

private:
    QTemporaryDir m_dir;
    std::unique_ptr<Store> m_store;
};

QString deliveredStorePath();
QString deliveredPassword();

}  // namespace lumivex::test
