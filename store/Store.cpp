#include "store/Store.h"

#include <QFileInfo>

#include <sqlite3.h>

namespace lumivex {

StoreError::StoreError(const QString& message) : std::runtime_error(message.toStdString()) {}

// ---------------------------------------------------------------- Statement

Statement::Statement(Store* store, sqlite3_stmt* stmt, QString sql)
    : m_store(store), m_stmt(stmt), m_sql(std::move(sql)) {}

Statement::Statement(Statement&& other) noexcept
    : m_store(other.m_store), m_stmt(other.m_stmt), m_sql(std::move(other.m_sql)), m_hasRow(other.m_hasRow) {
    other.m_stmt = nullptr;
}

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        sqlite3_finalize(m_stmt);
        m_store = other.m_store;
        m_stmt = other.m_stmt;
        m_sql = std::move(other.m_sql);
        m_hasRow = other.m_hasRow;
        other.m_stmt = nullptr;
    }
    return *this;
}

Statement::~Statement() { sqlite3_finalize(m_stmt); }

void Statement::check(int rc, const char* what) const {
    if (rc != SQLITE_OK) {
        throw StoreError(QStringLiteral("%1 failed: %2 [%3]")
                             .arg(QString::fromUtf8(what), m_store->lastError(), m_sql));
    }
}

int Statement::parameterIndex(const char* name) const {
    int index = sqlite3_bind_parameter_index(m_stmt, name);
    if (index == 0) {
        throw StoreError(QStringLiteral("unknown parameter %1 [%2]").arg(QString::fromUtf8(name), m_sql));
    }
    return index;
}

Statement& Statement::bind(const char* name, qint64 value) {
    check(sqlite3_bind_int64(m_stmt, parameterIndex(name), value), "bind");
    return *this;
}

Statement& Statement::bind(const char* name, double value) {
    check(sqlite3_bind_double(m_stmt, parameterIndex(name), value), "bind");
    return *this;
}

Statement& Statement::bind(const char* name, const QString& value) {
    const QByteArray utf8 = value.toUtf8();
    check(sqlite3_bind_text(m_stmt, parameterIndex(name), utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT),
          "bind");
    return *this;
}

Statement& Statement::bindBlob(const char* name, const QByteArray& value) {
    // An empty blob is stored as a zero-length blob, not as null.
    check(sqlite3_bind_blob(m_stmt, parameterIndex(name), value.isEmpty() ? "" : value.constData(),
                            int(value.size()), SQLITE_TRANSIENT),
          "bind");
    return *this;
}

Statement& Statement::bindNull(const char* name) {
    check(sqlite3_bind_null(m_stmt, parameterIndex(name)), "bind");
    return *this;
}

bool Statement::next() {
    if (m_store->m_hook && sqlite3_stmt_busy(m_stmt) == 0) {
        m_store->m_hook(m_sql, m_store->m_hookContext);
    }
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) {
        m_hasRow = true;
        return true;
    }
    m_hasRow = false;
    if (rc == SQLITE_DONE) {
        return false;
    }
    throw StoreError(QStringLiteral("statement failed: %1 [%2]").arg(m_store->lastError(), m_sql));
}

void Statement::exec() {
    while (next()) {
    }
}

void Statement::reset() {
    sqlite3_reset(m_stmt);
    m_hasRow = false;
}

int Statement::columnCount() const { return sqlite3_column_count(m_stmt); }

int Statement::columnIndex(const char* column) const {
    if (!m_hasRow) {
        throw StoreError(QStringLiteral("no current row for column %1 [%2]").arg(QString::fromUtf8(column), m_sql));
    }
    const int n = sqlite3_column_count(m_stmt);
    for (int i = 0; i < n; ++i) {
        if (sqlite3_stricmp(sqlite3_column_name(m_stmt, i), column) == 0) {
            return i;
        }
    }
    throw StoreError(QStringLiteral("unknown column %1 [%2]").arg(QString::fromUtf8(column), m_sql));
}

bool Statement::isNull(const char* column) const {
    return sqlite3_column_type(m_stmt, columnIndex(column)) == SQLITE_NULL;
}

qint64 Statement::integer(const char* column) const {
    const int i = columnIndex(column);
    // Whole numbers stored as real (the speed column) read back truncated.
    if (sqlite3_column_type(m_stmt, i) == SQLITE_FLOAT) {
        return static_cast<qint64>(sqlite3_column_double(m_stmt, i));
    }
    return sqlite3_column_int64(m_stmt, i);
}

bool Statement::boolean(const char* column) const { return integer(column) != 0; }

double Statement::number(const char* column) const { return sqlite3_column_double(m_stmt, columnIndex(column)); }

QString Statement::text(const char* column) const {
    const int i = columnIndex(column);
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, i));
    return data ? QString::fromUtf8(data, sqlite3_column_bytes(m_stmt, i)) : QString();
}

QByteArray Statement::blob(const char* column) const {
    const int i = columnIndex(column);
    const void* data = sqlite3_column_blob(m_stmt, i);
    return data ? QByteArray(static_cast<const char*>(data), sqlite3_column_bytes(m_stmt, i)) : QByteArray();
}

// -------------------------------------------------------------------- Store

Store::Store(sqlite3* db, QString path) : m_db(db), m_path(std::move(path)) {}

Store::~Store() { sqlite3_close_v2(m_db); }

QString Store::lastError() const { return QString::fromUtf8(sqlite3_errmsg(m_db)); }

std::unique_ptr<Store> Store::open(const QString& path, const QString& password) {
    return openImpl(path, password, false);
}

std::unique_ptr<Store> Store::create(const QString& path, const QString& password) {
    return openImpl(path, password, true);
}

std::unique_ptr<Store> Store::openImpl(const QString& path, const QString& password, bool create) {
    const QString shown = QFileInfo(path).absoluteFilePath();
    if (!create && !QFileInfo(path).isFile()) {
        throw StoreError(QStringLiteral("The store file %1 does not exist.").arg(shown));
    }
    if (create && QFileInfo::exists(path)) {
        throw StoreError(QStringLiteral("The store file %1 already exists.").arg(shown));
    }
    sqlite3* db = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
    int rc = sqlite3_open_v2(QFileInfo(path).absoluteFilePath().toUtf8().constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString err = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
        sqlite3_close_v2(db);
        throw StoreError(QStringLiteral("The store file %1 cannot be opened: %2").arg(shown, err));
    }
    // The key goes through the codec API, never through SQL text, so that no
    // character of the password can change the statement.
    const QByteArray key = password.toUtf8();
    rc = sqlite3_key(db, key.constData(), int(key.size()));
    if (rc == SQLITE_OK) {
        rc = sqlite3_exec(db, "select count(*) from sqlite_master", nullptr, nullptr, nullptr);
    }
    if (rc != SQLITE_OK) {
        sqlite3_close_v2(db);
        throw StoreError(
            QStringLiteral("The store file %1 is not a store of this program or its password is wrong.").arg(shown));
    }
    sqlite3_exec(db, "pragma foreign_keys = off", nullptr, nullptr, nullptr);
    return std::unique_ptr<Store>(new Store(db, path));
}

Statement Store::prepare(const QString& sql) {
    sqlite3_stmt* stmt = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    const int rc = sqlite3_prepare_v2(m_db, utf8.constData(), int(utf8.size()), &stmt, nullptr);
    if (rc != SQLITE_OK) {
        throw StoreError(QStringLiteral("cannot prepare statement: %1 [%2]").arg(lastError(), sql));
    }
    return Statement(this, stmt, sql);
}

void Store::execScript(const QString& sql) {
    char* err = nullptr;
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        const QString message = err ? QString::fromUtf8(err) : lastError();
        sqlite3_free(err);
        throw StoreError(QStringLiteral("script failed: %1").arg(message));
    }
}

void Store::compact() { execScript(QStringLiteral("vacuum")); }

Store::Transaction::Transaction(Store& store) : m_store(store) {
    m_store.execScript(QStringLiteral("begin immediate"));
}

Store::Transaction::~Transaction() {
    if (!m_done) {
        sqlite3_exec(m_store.m_db, "rollback", nullptr, nullptr, nullptr);
    }
}

void Store::Transaction::commit() {
    m_store.execScript(QStringLiteral("commit"));
    m_done = true;
}

}  // namespace lumivex
