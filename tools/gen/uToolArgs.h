#pragma once

// Database options shared by the command-line tools:
//   --sqlite FILE | --ini FOLDER | --host H [--port P] [--database D] [--user U] [--password-stdin]
// A PostgreSQL password never comes from the command line, where every user of the machine can
// read it: it is the first line of standard input with --password-stdin (with --ini, ConSQL.ini's
// Password), else libpq takes the environment's PGPASSWORD or the entry of PostgreSQL's password
// file (~/.pgpass, or the file PGPASSFILE names). A server that asks for a password none of these
// gave is refused with a message that names them. A ConSQL.ini holding a password that others
// have access to is read all the same, with a warning on standard error.

#include "uDbEngine.h"

#include <QCommandLineParser>

class QIODevice;

class TToolDbArgs {
public:
    explicit TToolDbArgs(QCommandLineParser& cli);
    // False (with the reason) when no database was named, the settings file is missing or
    // --password-stdin found no line. passwordInput stands for standard input (tests).
    bool params(const QCommandLineParser& cli, TDbParams* out, QString* error, QIODevice* passwordInput = nullptr) const;

private:
    QCommandLineOption m_sqlite, m_ini, m_host, m_port, m_database, m_user, m_passwordStdin;
};

// Opens the database; a SQLite file that does not exist yet is created with the library schema.
// A library of a newer program is refused.
bool OpenOrCreateLibrary(TDbConnection& conn, const TDbParams& p, bool mustBeNew, QString* error);

// The processor time this process has taken so far (user and system, all threads), in seconds.
double ProcessCpuSeconds();
