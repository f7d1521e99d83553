// The store's own key derivation: PBKDF2-HMAC-SHA1 to the byte, the same key
// the engine derives for a store, and stores keyed otherwise still opening.

#include "store/Store.h"
#include "store/StoreKey.h"
#include "tests/support/TestStore.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <openssl/evp.h>
#include <sqlite3.h>

using namespace lumivex;

namespace {

QByteArray reference(const QByteArray& password, const QByteArray& salt, int iterations, int length) {
    QByteArray out(length, '\0');
    PKCS5_PBKDF2_HMAC_SHA1(password.constData(), int(password.size()), reinterpret_cast<const unsigned char*>(salt.constData()),
                           int(salt.size()), iterations, length, reinterpret_cast<unsigned char*>(out.data()));
    return out;
}

}  // namespace

TEST(StoreKey, Pbkdf2MatchesPublishedVectorsAndTheCryptoLibrary) {
    // RFC 6070.
    struct Vector {
        QByteArray password;
        QByteArray salt;
        int iterations;
        int length;
        const char* hex;
    } vectors[] = {
        {"password", "salt", 1, 20, "0c60c80f961f0e71f3a9b524af6012062fe037a6"},
        {"password", "salt", 2, 20, "ea6c014dc72d6f8ccd1ed92ace1d41f0d8de8957"},
        {"password", "salt", 4096, 20, "4b007901b765489abead49d926f721d065a429c1"},
        {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096, 25,
         "3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038"},
        {QByteArray("pass\0word", 9), QByteArray("sa\0lt", 5), 4096, 16, "56fa6aa75548099dcc37d7f03425e0c3"},
    };
    for (const Vector& v : vectors) {
        EXPECT_EQ(storekey::pbkdf2Sha1(v.password, v.salt, v.iterations, v.length).toHex(), QByteArray(v.hex))
            << v.password.constData() << " " << v.iterations;
    }
    // Keys longer than a hash block are hashed first; outputs of several
    // blocks are computed on several threads.
    const QByteArray salt = QByteArray::fromHex("00112233445566778899aabbccddeeff");
    for (const QByteArray& password : {QByteArray(64, 'k'), QByteArray(65, 'k'), QByteArray(200, 'z'),
                                       QStringLiteral("密码 lumen").toUtf8()}) {
        for (int length : {32, 41, 64}) {
            EXPECT_EQ(storekey::pbkdf2Sha1(password, salt, 1000, length), reference(password, salt, 1000, length))
                << password.size() << " " << length;
        }
    }
}

TEST(StoreKey, DerivesTheKeyTheEngineUsesForAStore) {
    // If another engine version changes its default derivation, the store
    // still opens (with the password), but this test says the cheap key no
    // longer applies.
    test::TestStore ts;
    ts.close();
    const QByteArray raw = storekey::rawKeyFor(ts.path(), test::deliveredPassword().toUtf8());
    ASSERT_EQ(raw.size(), 2 + 64 + 1);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(ts.path().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    EXPECT_EQ(sqlite3_key(db, raw.constData(), int(raw.size())), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "select count(*) from items", nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close_v2(db);

    EXPECT_TRUE(storekey::rawKeyFor(ts.path(), QByteArray()).isEmpty());
    EXPECT_TRUE(storekey::rawKeyFor(ts.path() + ".missing", "lumen").isEmpty());
}

namespace {

// Sets the engine's default number of derivation rounds for new connections,
// as another engine version would have it, until the end of the scope.
class EngineRounds {
public:
    explicit EngineRounds(int rounds) : m_before(current()) {
        pragma("pragma cipher_default_kdf_iter = " + QByteArray::number(rounds));
    }
    ~EngineRounds() { pragma("pragma cipher_default_kdf_iter = " + m_before); }
    static QByteArray current() { return pragma("pragma cipher_default_kdf_iter"); }

private:
    // Runs `sql` on a connection of its own; the first value it gives.
    static QByteArray pragma(const QByteArray& sql) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE, nullptr);
        QByteArray value;
        sqlite3_exec(
            db, sql.constData(),
            [](void* out, int columns, char** values, char**) {
                if (columns > 0 && values[0]) {
                    *static_cast<QByteArray*>(out) = values[0];
                }
                return 0;
            },
            &value, nullptr);
        sqlite3_close_v2(db);
        return value;
    }

    QByteArray m_before;
};

}  // namespace

TEST(StoreKey, AStoreOfOtherEngineDefaultsOpensWithItsPassword) {
    QTemporaryDir dir;
    const QString path = dir.filePath("other.qxd");
    ASSERT_FALSE(EngineRounds::current().isEmpty());
    const EngineRounds rounds(4000);
    ASSERT_EQ(EngineRounds::current(), "4000");
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_key(db, "secret", 6), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "create table t(x); insert into t values (1)", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close_v2(db);
    }
    // The cheap key does not fit this store...
    const QByteArray raw = storekey::rawKeyFor(path, "secret");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    sqlite3_key(db, raw.constData(), int(raw.size()));
    EXPECT_EQ(sqlite3_exec(db, "select count(*) from t", nullptr, nullptr, nullptr), SQLITE_NOTADB);
    sqlite3_close_v2(db);
    // ...so it is keyed with the password, then refused only for lacking the
    // program's tables.
    try {
        Store::open(path, QStringLiteral("secret"));
        FAIL() << "opened a store without the program's tables";
    } catch (const StoreError& e) {
        EXPECT_EQ(e.kind(), StoreError::Kind::MissingPart) << e.what();
    }
    try {
        Store::open(path, QStringLiteral("wrong"));
        FAIL() << "opened with a wrong password";
    } catch (const StoreError& e) {
        EXPECT_EQ(e.kind(), StoreError::Kind::NotAStore) << e.what();
    }
}
