#pragma once

// The places libpq takes a server's password from when a connection gives none, set for a
// while and restored afterwards: PGPASSWORD, and a password file of the test's own (PGPASSFILE),
// so that the user's ~/.pgpass is never read.

#include "EnvScope.h"
#include "uDbEngine.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

class TPgPasswordSources {
public:
    // PGPASSWORD as `pgPassword` (unset: nullopt); the password file holds `fileLines`, or does
    // not exist when they are empty. The file is its owner's only, as libpq requires.
    explicit TPgPasswordSources(const std::optional<QByteArray>& pgPassword, const QByteArray& fileLines = {})
        : m_file(m_dir.filePath(QStringLiteral("pgpass")))
        , m_password("PGPASSWORD", pgPassword)
        , m_passFile("PGPASSFILE", QFile::encodeName(m_file))
    {
        if (fileLines.isEmpty())
            return;
        QFile f(m_file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write(fileLines) == fileLines.size());
        f.close();
        EXPECT_TRUE(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
    }
    const QString& passwordFile() const { return m_file; }
    // The password file's line for the server, database and user of `p`, with `password`.
    static QByteArray Line(const TDbParams& p, const QString& password)
    {
        auto field = [](QString s) {
            return s.replace(u'\\', QStringLiteral("\\\\")).replace(u':', QStringLiteral("\\:"));
        };
        return QStringLiteral("%1:%2:%3:%4:%5\n")
            .arg(field(p.host))
            .arg(p.port)
            .arg(field(p.database), field(p.user), field(password))
            .toUtf8();
    }

private:
    QTemporaryDir m_dir;
    QString m_file;
    TEnvScope m_password;
    TEnvScope m_passFile;
};
