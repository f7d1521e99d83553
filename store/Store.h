#pragma once

#include <QByteArray>
#include <QStringList>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <vector>
#include <stdexcept>

struct sqlite3;
struct sqlite3_stmt;

namespace lumivex {

// Any failure of the store: opening, preparing, binding or running a
// statement, as a kind with the file and the missing part it concerns; the
// operator's sentence for it is storeErrorText (words/StoreTexts.h), and
// detail() keeps the engine's words and the statement for whoever
// investigates.
class StoreError : public std::runtime_error {
public:
    enum class Kind {
        Failed,        // anything else
        Missing,       // the store file is not there
        Exists,        // a new store over an existing file
        CannotOpen,    // the file cannot be opened
        Empty,         // a zero-byte file
        NotAStore,     // not a store, or keyed with another password
        MissingPart,   // a table (or column) the program needs is not there
        InUse,         // another program holds a lock longer than we wait
        Damaged,       // the file is corrupt
        DiskFull,
        CannotAccess,  // reading or writing the file failed
        ScreenGone,    // an update or delete found no screen row
        ProgramGone,   // ... no program row
        GroupGone,     // ... no group row
    };

    // A failure that a caller above the store has already put in the
    // operator's words (message()), for code that reports store failures.
    explicit StoreError(const QString& message);
    StoreError(Kind kind, const QString& path, const QString& detail = QString(), const QString& subject = QString());

    Kind kind() const { return m_kind; }
    // The store file as given; the table or column that is missing
    // (MissingPart); the words given by a caller, empty for a failure of the
    // store itself.
    QString path() const { return m_path; }
    QString subject() const { return m_subject; }
    QString message() const { return m_message; }
    QString detail() const { return QString::fromUtf8(what()); }

    // The kind of a failed engine call.
    static Kind kindOf(int sqliteCode);

private:
    Kind m_kind = Kind::Failed;
    QString m_path;
    QString m_subject;
    QString m_message;  // set when constructed from a message
};

class Store;

// One prepared statement with named parameters (":g", ":cardid", ...).
// Values are bound by name; rows are read by column name. A statement belongs
// to the operation that made it and is finalised when it goes out of scope.
class Statement {
public:
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    Statement& bind(const char* name, qint64 value);
    Statement& bind(const char* name, int value) { return bind(name, static_cast<qint64>(value)); }
    Statement& bind(const char* name, bool value) { return bind(name, static_cast<qint64>(value ? 1 : 0)); }
    Statement& bind(const char* name, double value);
    Statement& bind(const char* name, const QString& value);
    Statement& bind(const char* name, const char* value) { return bind(name, QString::fromUtf8(value)); }
    Statement& bindBlob(const char* name, const QByteArray& value);
    Statement& bindNull(const char* name);

    // Steps to the next row; false at the end. Statements without a result
    // (insert, update, delete) are run with exec().
    bool next();
    void exec();
    // Runs a query and tells whether it gave at least one row (cursor on it).
    bool first() { return next(); }
    void reset();

    bool isNull(const char* column) const;
    qint64 integer(const char* column) const;
    bool boolean(const char* column) const;
    double number(const char* column) const;
    QString text(const char* column) const;
    QByteArray blob(const char* column) const;
    int columnCount() const;

    const QString& sql() const { return m_sql; }

private:
    friend class Store;
    Statement(Store* store, sqlite3_stmt* stmt, QString sql);
    int parameterIndex(const char* name) const;
    int columnIndex(const char* column) const;
    void check(int rc, const char* what) const;

    Store* m_store = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
    QString m_sql;
    bool m_hasRow = false;
    // The result's column names, read once from the engine (whose lookup
    // takes the connection's mutex each time), and where the last one was
    // found: rows are mostly read in column order.
    mutable std::vector<QByteArray> m_columns;
    mutable int m_lastColumn = -1;
};

// The one connection to the encrypted store file. Nothing is cached: each
// operation prepares and runs its statements when it needs the data.
class Store {
public:
    // Opens an existing store file with its password. Fails with a message
    // that names the file when it is missing, empty, not a store, keyed
    // otherwise, in use by another program longer than the busy timeout, or
    // lacks a table of the program.
    static std::unique_ptr<Store> open(const QString& path, const QString& password);
    // Creates a new, empty store file keyed with the password (used by the
    // build's store generator and by tests).
    static std::unique_ptr<Store> create(const QString& path, const QString& password);

    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    Statement prepare(const QString& sql);
    // Runs one or more statements without parameters (schema scripts).
    void execScript(const QString& sql);

    // The schema version of the open store (PRAGMA user_version): 0 for a
    // store made before versioned upgrades, else the number of the last
    // upgrade applied.
    int schemaVersion();
    // Changes whenever another connection (another program on the same
    // file) commits a change; this connection's own commits leave it as it
    // is (PRAGMA data_version). Cheap enough to poll.
    qint64 dataVersion();
    // The highest upgrade this program knows.
    static int latestSchemaVersion();
    // Applies, in order and each in its own transaction, the upgrades of
    // store/sql/upgrades/ that the store has not had yet. open() calls it;
    // the store generator calls it on a new store. Upgrades only add (tables,
    // columns, rows), so a store stays readable by the version that made it.
    void upgrade();

    // Compacts the open store in place.
    void compact();
    // Keys the store with another password.
    void rekey(const QString& password);
    // Rows that the last insert, update or delete changed.
    int changes() const;

    // How long a statement waits for another program's lock before it
    // fails with Kind::InUse.
    static constexpr int kBusyTimeoutMs = 5000;
    // The tables every store of the program has.
    static const QStringList& requiredTables();

    const QString& path() const { return m_path; }
    sqlite3* handle() const { return m_db; }

    // A transaction that rolls back unless committed; nested use is an error.
    class Transaction {
    public:
        explicit Transaction(Store& store);
        ~Transaction();
        void commit();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;

    private:
        Store& m_store;
        bool m_done = false;
    };

    // Test hook: called before each statement runs; a test throws from it to
    // make an operation fail in the middle.
    using StatementHook = void (*)(const QString& sql, void* context);
    void setStatementHook(StatementHook hook, void* context) {
        m_hook = hook;
        m_hookContext = context;
    }

private:
    friend class Statement;
    Store(sqlite3* db, QString path);
    static std::unique_ptr<Store> openImpl(const QString& path, const QString& password, bool create);

    sqlite3* m_db = nullptr;
    QString m_path;
    StatementHook m_hook = nullptr;
    void* m_hookContext = nullptr;
};

}  // namespace lumivex
