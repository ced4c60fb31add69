#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <ctime>

// The machine's time zone for a while: unset (the system's own zone file) or a TZ value.
class TZoneScope {
public:
    explicit TZoneScope(const QByteArray& zone) : m_had(qEnvironmentVariableIsSet("TZ")), m_old(qgetenv("TZ")) { set(zone); }
    ~TZoneScope()
    {
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }
    static void set(const QByteArray& zone)
    {
        if (zone.isEmpty())
            qunsetenv("TZ");
        else
            qputenv("TZ", zone);
        tzset();
    }

private:
    bool m_had;
    QByteArray m_old;
};
