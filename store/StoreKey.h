#pragma once

#include <QByteArray>
#include <QString>

// The key of an encrypted store, derived by the program itself.
//
// The engine derives the page key from the password on every open with
// PBKDF2-HMAC-SHA1 over the 16-byte salt at the start of the file. Its own
// derivation goes through the crypto library's generic HMAC contexts, which
// allocate and free on every one of the 2 x 64,000 rounds; that was about a
// third of the processor time of a short command. The same derivation done
// here on plain hash states, with its two output blocks on two threads, takes
// about a quarter of that. The result is handed to the engine as a raw key;
// the file and its protection are the same.

namespace lumivex::storekey {

// PBKDF2-HMAC-SHA1 (RFC 8018) of `password` over `salt`: `length` bytes
// after `iterations` rounds. Output blocks after the first are computed on
// threads of their own.
QByteArray pbkdf2Sha1(const QByteArray& password, const QByteArray& salt, int iterations, int length);

// The raw key for the store file at `path` under `password`, in the form the
// engine's key call takes ("x'<64 hex digits>'"), computed with the engine's
// default derivation (the 16-byte salt the file starts with, 64,000 rounds,
// 32 bytes). Empty when the file cannot be read, is shorter than one page,
// or starts like an unencrypted database, or when the password is empty (an
// empty password means an unencrypted store to the engine).
QByteArray rawKeyFor(const QString& path, const QByteArray& password);

}  // namespace lumivex::storekey
