/*
 * Gives each test a private, writable copy of the delivered store and adds rows to it. The
 * constructor copies the delivered file into the new temporary folder, makes it owner read/write
 * and opens it. addScreen and addProgram write through that open store, so after close() they need
 * reopen() first.
 */
#include "tests/support/TestStore.h"

#include <QFile>

#include <stdexcept>

namespace lumivex::test {

QString deliveredStorePath() { return QStringLiteral(LUMIVEX_DELIVERED_STORE); }
QString deliveredPassword() { return QStringLiteral(LUMIVEX_DEFAULT_DB_PASSWORD); }

TestStore::TestStore() {
    // The temporary folder is new, so the copy fails only on an invalid folder or an unreadable
    // source; throwing keeps a test from running without a store.
    if (!m_dir.isValid() || !QFile::copy(deliveredStorePath(), path())) {
        throw std::runtime_error("cannot copy the delivered store");
    }
    // A copied file keeps the source's permissions, so the owner is given read and write before
    // the store is opened.
    QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    reopen();
}

void TestStore::reopen() { m_store = Store::open(path(), deliveredPassword()); }

qint64 TestStore::addScreen(const QString& name, int width, int height, int color) {
    CardRow row;
    row.card = name;
    row.width = width;
    row.height = height;
    row.color = color;
    screens::insert(*m_store, row);
    // The id is found again by name, so the result is only certain when the name is unique in the
    // store.
    return screens::idByName(*m_store, name);
}

qint64 TestStore::addProgram(qint64 cardId, const QString& name, int item, int frame, int type, int filetype) {
    auto q = m_store->prepare(QStringLiteral(
        "insert into items(name,card,item,frame,type,filetype) values(:na,:ca,:it,:fr,:ty,:ft)"));
    q.bind(":na", name).bind(":ca", cardId).bind(":it", item).bind(":fr", frame).bind(":ty", type).bind(":ft",
                                                                                                       filetype);
    q.exec();
    return items::lastId(*m_store);
}

}  // namespace lumivex::test
