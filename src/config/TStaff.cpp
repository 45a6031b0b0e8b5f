#include "TStaff.h"

bool TStaff::TryLogin(const QString &, const QString &)
{
    return false;
}

void TStaff::Logout()
{
    m_currentName.clear();
    m_currentRights = 0;
}
