#include "uAppSession.h"
#include "uPublic.h"

namespace {
TSession g_standIn;
TSession* g_session = nullptr;
} // namespace

TSession& AppSession()
{
    return g_session ? *g_session : g_standIn;
}

void InstallAppSession(TSession* session)
{
    g_session = session;
}

QDate AppBusinessDay()
{
    const QDate business = AppSession().businessDate;
    return business.isValid() ? business : ComputerDate();
}
