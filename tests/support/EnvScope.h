#pragma once

// An environment variable a test sets for a while (PATH, PGPASSFILE, HOME), restored afterwards.

#include <QByteArray>
#include <QtGlobal>

#include <optional>

// An environment variable set, or unset (nullopt), until the end of the scope.
class TEnvScope {
public:
    TEnvScope(const char* name, const std::optional<QByteArray>& value)
        : m_name(name)
        , m_had(qEnvironmentVariableIsSet(name))
        , m_old(qgetenv(name))
    {
        set(value);
    }
    ~TEnvScope() { set(m_had ? std::optional<QByteArray>(m_old) : std::nullopt); }
    TEnvScope(const TEnvScope&) = delete;
    TEnvScope& operator=(const TEnvScope&) = delete;

private:
    void set(const std::optional<QByteArray>& value)
    {
        if (value)
            qputenv(m_name, *value);
        else
            qunsetenv(m_name);
    }
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};
