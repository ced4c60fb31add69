#pragma once

// Database options shared by the command-line tools:
//   --sqlite FILE | --ini FOLDER | --host H [--port P] [--database D] [--user U] [--password W]

#include "uDbEngine.h"

#include <QCommandLineParser>

class TToolDbArgs {
public:
    explicit TToolDbArgs(QCommandLineParser& cli);
    // False (with the reason) when no database was named or the settings file is missing.
    bool params(const QCommandLineParser& cli, TDbParams* out, QString* error) const;

private:
    QCommandLineOption m_sqlite, m_ini, m_host, m_port, m_database, m_user, m_password;
};

// Opens the database; a SQLite file that does not exist yet is created with the library schema.
bool OpenOrCreateLibrary(TDbConnection& conn, const TDbParams& p, bool mustBeNew, QString* error);
