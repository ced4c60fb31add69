#pragma once

// Operator passwords. SystemUser.Passwords holds an Argon2id hash of the trimmed, case-folded
// text, so a password is accepted in any letter case and never stored in clear. An empty or
// null stored value means the operator has no password.

#include <QString>

// How much work a new hash costs. Interactive is the program's setting; Minimal exists for
// tests and tools that hash many passwords and protect nothing.
enum class TPasswordCost { Interactive, Minimal };
void SetPasswordCost(TPasswordCost cost);

// The text that is hashed: trimmed and case-folded.
QString NormalisedPassword(const QString& typed);

// The value to store for a typed password: empty when the typed text is blank (no password),
// otherwise a new salted hash.
QString HashPassword(const QString& typed);

// True when the typed text opens an account whose stored value is `stored`: a blank text
// opens an account without password; any other text must match the stored hash.
bool PasswordMatches(const QString& typed, const QString& stored);

// The stored value means "no password".
inline bool IsNoPassword(const QString& stored) { return stored.trimmed().isEmpty(); }
