/*
 * Wraps the encrypted SQLite connection. Store::open and Store::create check the file, then
 * connect: first with a raw key derived from the file's salt, then with the password. The key is
 * proved by reading the schema, after which open checks the required tables and applies pending
 * upgrades. Statements prepared from a Store keep a pointer to it for the connection, the path
 * used in errors and the test hook, so the Store must outlive them. Every engine failure becomes a
 * StoreError whose kind comes from the result code, or MissingPart when the engine names an absent
 * table or column.
 */
#include "store/Store.h"

#include "store/StoreKey.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QFileInfo>
#include <QSet>

#include <sqlite3.h>

namespace lumivex {

// Leaves the kind as Failed and the path empty; what() carries the caller's message.
StoreError::StoreError(const QString& message)
    : std::runtime_error(message.toStdString()), m_message(message) {}

// what(), and so detail(), falls back to the path when no detail is given.
StoreError::StoreError(Kind kind, const QString& path, const QString& detail, const QString& subject)
    : std::runtime_error((detail.isEmpty() ? path : detail).toStdString()),
      m_kind(kind),
      m_path(path),
      m_subject(subject) {}

StoreError::Kind StoreError::kindOf(int sqliteCode) {
    // Extended result codes keep the primary code in the low byte: 517 (busy, snapshot) masks to
    // 5, SQLITE_BUSY, and so gives InUse.
    switch (sqliteCode & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return Kind::InUse;
    case SQLITE_CORRUPT:
        return Kind::Damaged;
    case SQLITE_NOTADB:
        return Kind::NotAStore;
    case SQLITE_FULL:
        return Kind::DiskFull;
    case SQLITE_READONLY:
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
        return Kind::CannotAccess;
    default:
        return Kind::Failed;
    }
}

namespace {

// The failure of an engine call on an open connection.
[[noreturn]] void fail(sqlite3* db, int rc, const QString& path, const QString& what, const QString& sql) {
    // The engine's message is read first, before any other call on the connection can replace it.
    const QString engine = QString::fromUtf8(sqlite3_errmsg(db));
    const QString detail = QStringLiteral("%1: %2 [%3]").arg(what, engine, sql);
    // A statement that names a table or column the file lacks: the store
    // is damaged or of another version.
    for (const QString& prefix : {QStringLiteral("no such table: "), QStringLiteral("no such column: ")}) {
        // For example "no such column: speed" yields MissingPart with subject "speed".
        if (engine.startsWith(prefix)) {
            throw StoreError(StoreError::Kind::MissingPart, path, detail, engine.mid(prefix.size()));
        }
    }
    throw StoreError(StoreError::kindOf(rc), path, detail);
}

}  // namespace

// ---------------------------------------------------------------- Statement

Statement::Statement(Store* store, sqlite3_stmt* stmt, QString sql)
    : m_store(store), m_stmt(stmt), m_sql(std::move(sql)) {}

// The source keeps a null statement, so its destructor's finalize does nothing, and it has no
// cached column names.
Statement::Statement(Statement&& other) noexcept
    : m_store(other.m_store),
      m_stmt(other.m_stmt),
      m_sql(std::move(other.m_sql)),
      m_hasRow(other.m_hasRow),
      m_columns(std::move(other.m_columns)),
      m_lastColumn(other.m_lastColumn) {
    other.m_stmt = nullptr;
    other.m_columns.clear();
}

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        // The statement held so far is finalised before the other's is taken; a self-move is
        // skipped, so it never finalises what it keeps.
        sqlite3_finalize(m_stmt);
        m_store = other.m_store;
        m_stmt = other.m_stmt;
        m_sql = std::move(other.m_sql);
        m_hasRow = other.m_hasRow;
        m_columns = std::move(other.m_columns);
        m_lastColumn = other.m_lastColumn;
        other.m_stmt = nullptr;
        other.m_columns.clear();
    }
    return *this;
}

Statement::~Statement() { sqlite3_finalize(m_stmt); }

// Used for bind results, which report failure through the connection's error message like any
// other call.
void Statement::check(int rc, const char* what) const {
    if (rc != SQLITE_OK) {
        fail(m_store->m_db, rc, m_store->path(), QString::fromUtf8(what), m_sql);
    }
}

// Index 0 means the statement has no parameter of that name; the name must include its prefix, as
// in ":g".
int Statement::parameterIndex(const char* name) const {
    int index = sqlite3_bind_parameter_index(m_stmt, name);
    if (index == 0) {
        throw StoreError(StoreError::Kind::Failed, m_store->path(),
                         QStringLiteral("unknown parameter %1 [%2]").arg(QString::fromUtf8(name), m_sql));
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
    // The UTF-8 buffer dies when the function returns, so SQLITE_TRANSIENT makes the engine take
    // its own copy.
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
    // sqlite3_stmt_busy is 0 only before the first step of a run, so the hook fires once per run,
    // not once per row.
    if (m_store->m_hook && sqlite3_stmt_busy(m_stmt) == 0) {
        m_store->m_hook(m_sql, m_store->m_hookContext);
    }
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) {
        m_hasRow = true;
        return true;
    }
    // Cleared before a possible failure so that later column reads throw instead of reading a
    // stale row.
    m_hasRow = false;
    if (rc == SQLITE_DONE) {
        return false;
    }
    // fail never returns, so no value is needed after it.
    fail(m_store->m_db, rc, m_store->path(), QStringLiteral("step"), m_sql);
}

void Statement::exec() {
    // Steps through every row and discards it; a failure in any step throws.
    while (next()) {
    }
}

void Statement::reset() {
    // Bindings are kept, so a reset statement can run again with the same values; the column cache
    // is dropped and read again on the next row.
    sqlite3_reset(m_stmt);
    m_hasRow = false;
    m_columns.clear();
    m_lastColumn = -1;
}

int Statement::columnCount() const { return sqlite3_column_count(m_stmt); }

// Column names are fetched once, at the first row read, and compared case-insensitively. The
// search starts just after the last column found, so columns read in order match on the first try:
// with columns a, b, c and b last found, asking for c looks at index 2 first.
int Statement::columnIndex(const char* column) const {
    if (!m_hasRow) {
        throw StoreError(StoreError::Kind::Failed, m_store->path(),
                         QStringLiteral("no current row for column %1 [%2]").arg(QString::fromUtf8(column), m_sql));
    }
    // A statement with no result columns leaves the cache empty, and every lookup ends in the
    // MissingPart throw below.
    if (m_columns.empty()) {
        const int n = sqlite3_column_count(m_stmt);
        m_columns.reserve(size_t(n));
        for (int i = 0; i < n; ++i) {
            m_columns.emplace_back(sqlite3_column_name(m_stmt, i));
        }
    }
    const int n = int(m_columns.size());
    for (int k = 1; k <= n; ++k) {
        const int i = (m_lastColumn + k) % n;
        if (qstricmp(m_columns[size_t(i)].constData(), column) == 0) {
            m_lastColumn = i;
            return i;
        }
    }
    throw StoreError(StoreError::Kind::MissingPart, m_store->path(),
                     QStringLiteral("unknown column %1 [%2]").arg(QString::fromUtf8(column), m_sql),
                     QString::fromUtf8(column));
}

bool Statement::isNull(const char* column) const {
    return sqlite3_column_type(m_stmt, columnIndex(column)) == SQLITE_NULL;
}

qint64 Statement::integer(const char* column) const {
    const int i = columnIndex(column);
    // Whole numbers stored as real (the speed column) read back truncated.
    if (sqlite3_column_type(m_stmt, i) == SQLITE_FLOAT) {
        // For example 2.9 reads back as 2, truncated toward zero.
        return static_cast<qint64>(sqlite3_column_double(m_stmt, i));
    }
    return sqlite3_column_int64(m_stmt, i);
}

// Goes through integer(), so a stored real 0.5 truncates to 0 and reads as false.
bool Statement::boolean(const char* column) const { return integer(column) != 0; }

double Statement::number(const char* column) const { return sqlite3_column_double(m_stmt, columnIndex(column)); }

QString Statement::text(const char* column) const {
    const int i = columnIndex(column);
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, i));
    // A NULL value gives a null QString. The byte count is taken after the text pointer, so it
    // matches the UTF-8 form.
    return data ? QString::fromUtf8(data, sqlite3_column_bytes(m_stmt, i)) : QString();
}

QByteArray Statement::blob(const char* column) const {
    const int i = columnIndex(column);
    const void* data = sqlite3_column_blob(m_stmt, i);
    // A zero-length blob also comes back as a null pointer, so NULL and an empty blob both read as
    // an empty QByteArray.
    return data ? QByteArray(static_cast<const char*>(data), sqlite3_column_bytes(m_stmt, i)) : QByteArray();
}

// -------------------------------------------------------------------- Store

Store::Store(sqlite3* db, QString path) : m_db(db), m_path(std::move(path)) {}

// sqlite3_close_v2 defers the real close until every statement of the connection is finalised.
Store::~Store() { sqlite3_close_v2(m_db); }

std::unique_ptr<Store> Store::open(const QString& path, const QString& password) {
    return openImpl(path, password, false);
}

std::unique_ptr<Store> Store::create(const QString& path, const QString& password) {
    return openImpl(path, password, true);
}

const QStringList& Store::requiredTables() {
    // A function-local static, built once on first use.
    static const QStringList tables = {QStringLiteral("cards"), QStringLiteral("items"), QStringLiteral("gp"),
                                       QStringLiteral("设置"),  QStringLiteral("通信"),  QStringLiteral("语言"),
                                       QStringLiteral("方式")};
    return tables;
}

namespace {

// Opens `file` and keys the connection with `key` (a password, or a raw key
// in the engine's "x'...'" form), then reads the schema to prove the key. On
// failure the engine's code, with `*db` left open for its message, or
// kOpenFailed when the file itself did not open (`*db` may then be null).
constexpr int kOpenFailed = -1;

int connectKeyed(const QByteArray& file, int flags, const QByteArray& key, sqlite3** db) {
    // Closes a connection left by an earlier attempt, so openImpl can retry with the same pointer;
    // closing null does nothing.
    sqlite3_close_v2(*db);
    *db = nullptr;
    int rc = sqlite3_open_v2(file.constData(), db, flags, nullptr);
    if (rc != SQLITE_OK) {
        return kOpenFailed;
    }
    // Another program (a second window, the command-line tool) may hold a
    // lock for a moment: wait for it rather than fail at once.
    sqlite3_busy_timeout(*db, Store::kBusyTimeoutMs);
    // The key goes through the codec API, never through SQL text, so that no
    // character of the password can change the statement.
    rc = sqlite3_key(*db, key.constData(), int(key.size()));
    if (rc == SQLITE_OK) {
        // A wrong key only shows when pages are read: this query then fails, typically with
        // SQLITE_NOTADB.
        rc = sqlite3_exec(*db, "select count(*) from sqlite_master", nullptr, nullptr, nullptr);
    }
    // Masked to the primary code so callers can compare with SQLITE_NOTADB and SQLITE_OK.
    return rc & 0xFF;
}

}  // namespace

std::unique_ptr<Store> Store::openImpl(const QString& path, const QString& passwordText, bool create) {
    using Kind = StoreError::Kind;
    const QFileInfo info(path);
    // The absolute path is used for errors and for the engine, while the Store keeps the path as
    // given.
    const QString shown = info.absoluteFilePath();
    if (!create) {
        if (!info.exists()) {
            throw StoreError(Kind::Missing, shown);
        }
        if (!info.isFile()) {
            throw StoreError(Kind::CannotOpen, shown, QStringLiteral("not a regular file"));
        }
        // The engine would take a zero-byte file for a new, empty database
        // (and compaction would make it one).
        if (info.size() == 0) {
            throw StoreError(Kind::Empty, shown);
        }
    } else if (info.exists()) {
        throw StoreError(Kind::Exists, shown);
    }
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
    const QByteArray file = shown.toUtf8();
    const QByteArray password = passwordText.toUtf8();
    sqlite3* db = nullptr;
    // Starts as SQLITE_NOTADB so that the password attempt below runs when no raw key was tried,
    // for a new store, an empty password or an unreadable salt.
    int rc = SQLITE_NOTADB;
    // An existing store is opened with its key derived here (see StoreKey.h),
    // which is much cheaper than the engine's own derivation. A store keyed
    // otherwise (other derivation settings of another engine version) does
    // not open with it, and is opened again with the password.
    if (!create) {
        const QByteArray raw = storekey::rawKeyFor(shown, password);
        if (!raw.isEmpty()) {
            rc = connectKeyed(file, flags, raw, &db);
        }
    }
    // Only a key rejection is retried with the password; a busy or unreadable file fails with the
    // first attempt's code.
    if (rc == SQLITE_NOTADB) {
        rc = connectKeyed(file, flags, password, &db);
    }
    if (rc != SQLITE_OK) {
        // A null handle means the engine could not even allocate the connection.
        const QString err = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
        sqlite3_close_v2(db);
        if (rc == kOpenFailed) {
            throw StoreError(Kind::CannotOpen, shown, err);
        }
        // Locked is not wrong: a store in use must not look like a stranger.
        const Kind kind = StoreError::kindOf(rc);
        // Every kind except InUse and CannotAccess is reported as NotAStore; Damaged, for example,
        // becomes NotAStore here.
        throw StoreError(kind == Kind::InUse || kind == Kind::CannotAccess ? kind : Kind::NotAStore, shown, err);
    }
    sqlite3_exec(db, "pragma foreign_keys = off", nullptr, nullptr, nullptr);
    std::unique_ptr<Store> store(new Store(db, path));
    if (!create) {
        QSet<QString> present;
        auto q = store->prepare(QStringLiteral("select name from sqlite_master where type='table'"));
        while (q.next()) {
            present.insert(q.text("name"));
        }
        // New stores skip this check and the upgrade, since they have no tables yet.
        for (const QString& table : requiredTables()) {
            if (!present.contains(table)) {
                throw StoreError(Kind::MissingPart, shown, QStringLiteral("no table %1").arg(table), table);
            }
        }
        store->upgrade();
    }
    return store;
}

Statement Store::prepare(const QString& sql) {
    sqlite3_stmt* stmt = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    // Only the first statement of the text is compiled; anything after it is ignored. Use
    // execScript for several statements.
    const int rc = sqlite3_prepare_v2(m_db, utf8.constData(), int(utf8.size()), &stmt, nullptr);
    if (rc != SQLITE_OK) {
        fail(m_db, rc, m_path, QStringLiteral("prepare"), sql);
    }
    return Statement(this, stmt, sql);
}

void Store::execScript(const QString& sql) {
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        // Only the first 200 characters of the script go into the error.
        fail(m_db, rc, m_path, QStringLiteral("script"), sql.left(200));
    }
}

namespace {

// The upgrades built into the program: ":/lumivex/upgrades/NNN_what.sql",
// ordered by their number.
QMap<int, QString> knownUpgrades() {
    QMap<int, QString> upgrades;
    const QDir dir(QStringLiteral(":/lumivex/upgrades"));
    for (const QString& name : dir.entryList({QStringLiteral("*.sql")}, QDir::Files)) {
        bool ok = false;
        // "003_add.sql" gives 3. Names without a positive number before '_' are skipped; two files
        // with the same number keep the one listed last.
        const int number = name.section(QLatin1Char('_'), 0, 0).toInt(&ok);
        if (ok && number > 0) {
            upgrades.insert(number, dir.filePath(name));
        }
    }
    return upgrades;
}

}  // namespace

int Store::schemaVersion() {
    auto q = prepare(QStringLiteral("pragma user_version"));
    return q.next() ? int(q.integer("user_version")) : 0;
}

qint64 Store::dataVersion() {
    auto q = prepare(QStringLiteral("pragma data_version"));
    return q.next() ? q.integer("data_version") : 0;
}

int Store::latestSchemaVersion() {
    const QMap<int, QString> upgrades = knownUpgrades();
    // 0 when no upgrades are built in.
    return upgrades.isEmpty() ? 0 : upgrades.lastKey();
}

void Store::upgrade() {
    const QMap<int, QString> upgrades = knownUpgrades();
    // Returning early here avoids taking the write lock on every open of an up-to-date store.
    if (upgrades.isEmpty() || schemaVersion() >= upgrades.lastKey()) {
        return;
    }
    for (auto it = upgrades.cbegin(); it != upgrades.cend(); ++it) {
        // Another program may be upgrading the same file: the version is
        // read again under the write lock, so each upgrade runs once.
        Transaction tx(*this);
        // A skipped upgrade leaves the transaction uncommitted, so it rolls back having changed
        // nothing. For a store at version 2 with upgrades 1, 2 and 3, only 3 runs and the version
        // becomes 3.
        if (schemaVersion() >= it.key()) {
            continue;
        }
        QFile file(it.value());
        if (!file.open(QIODevice::ReadOnly)) {
            throw StoreError(StoreError::Kind::Failed, m_path, QStringLiteral("upgrade %1 unreadable").arg(it.value()));
        }
        execScript(QString::fromUtf8(file.readAll()));
        // The version is set inside the same transaction as the script, so a failing script leaves
        // neither its changes nor the new number.
        execScript(QStringLiteral("pragma user_version = %1").arg(it.key()));
        tx.commit();
    }
}

// The engine refuses to vacuum inside an open transaction, so this must not run under a
// Transaction.
void Store::compact() { execScript(QStringLiteral("vacuum")); }

void Store::rekey(const QString& password) {
    const QByteArray key = password.toUtf8();
    // The password bytes go through the codec API, as in connectKeyed, not through SQL text.
    const int rc = sqlite3_rekey(m_db, key.constData(), int(key.size()));
    if (rc != SQLITE_OK) {
        fail(m_db, rc, m_path, QStringLiteral("rekey"), QString());
    }
}

// Counts only the rows changed directly by the most recent insert, update or delete on this
// connection.
int Store::changes() const { return sqlite3_changes(m_db); }

Store::Transaction::Transaction(Store& store) : m_store(store) {
    // Takes the write lock at once, waiting up to kBusyTimeoutMs; a second Transaction while one
    // is open throws here, because the engine rejects a nested begin.
    m_store.execScript(QStringLiteral("begin immediate"));
}

Store::Transaction::~Transaction() {
    if (!m_done) {
        // The rollback result is ignored so that the destructor never throws, including during
        // unwinding from a failed step.
        sqlite3_exec(m_store.m_db, "rollback", nullptr, nullptr, nullptr);
    }
}

void Store::Transaction::commit() {
    // When the commit throws, m_done stays false and the destructor rolls back.
    m_store.execScript(QStringLiteral("commit"));
    m_done = true;
}

}  // namespace lumivex
