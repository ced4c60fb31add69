/*
 * Hashes and checks operator passwords with libsodium's Argon2id. Both paths normalise the typed
 * text the same way first, so a hash and its check agree. The cost set by SetPasswordCost applies
 * only to hashes made afterwards; a check reads the cost from the stored string itself.
 */
#include "uPasswords.h"

#include <sodium.h>

#include <QByteArray>

#include <stdexcept>

namespace {
TPasswordCost g_cost = TPasswordCost::Interactive;

void ensureSodium()
{
    // sodium_init runs once, on first use; a failure is remembered, so every later call throws
    // too.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw std::runtime_error("libsodium could not be initialised");
}
} // namespace

void SetPasswordCost(TPasswordCost cost)
{
    g_cost = cost;
}

QString NormalisedPassword(const QString& typed)
{
    return typed.trimmed().toCaseFolded();
}

QString HashPassword(const QString& typed)
{
    const QByteArray plain = NormalisedPassword(typed).toUtf8();
    if (plain.isEmpty())
        return {};
    ensureSodium();
    const bool minimal = g_cost == TPasswordCost::Minimal;
    const unsigned long long ops = minimal ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE;
    const size_t mem = minimal ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE;
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, plain.constData(), static_cast<unsigned long long>(plain.size()), ops, mem,
                              crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw std::runtime_error("out of memory while hashing a password");
    return QString::fromLatin1(out);
}

bool PasswordMatches(const QString& typed, const QString& stored)
{
    const QByteArray plain = NormalisedPassword(typed).toUtf8();
    if (IsNoPassword(stored))
        return plain.isEmpty();
    if (plain.isEmpty())
        return false;
    ensureSodium();
    const QByteArray hash = stored.trimmed().toLatin1();
    // A hash string libsodium makes is shorter than crypto_pwhash_STRBYTES, leaving room for its
    // terminating zero; anything as long or longer is refused before verifying.
    if (hash.size() >= crypto_pwhash_STRBYTES)
        return false;
    return crypto_pwhash_str_verify(hash.constData(), plain.constData(),
                                    static_cast<unsigned long long>(plain.size())) == 0;
}
