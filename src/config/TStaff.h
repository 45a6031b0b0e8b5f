#pragma once

#include "TOperator.h"
#include "TSrCollection.h"
#include "TSrPlainCollection.h"

#include <QString>

// Operators of a plant and the one logged in. A new list holds the built-in administrator, whose
// login, password and rights an installation may override (TInstallSecrets "AdminLogin",
// "AdminPassword", "AdminRights").
class TStaff : public TSrOwnedCollection<TOperator>
{
    SR_CLASS(TStaff)
public:
    TStaff();

    TOperator *GetOperator(int index) const; // none outside 0..Count-1

    // Logins match without regard to letter case, passwords exactly. A failed attempt leaves the
    // logged-in operator as it was.
    bool TryLogin(const QString &login, const QString &password);
    void Logout();
    QString CurrentName() const { return m_currentName; }
    quint32 CurrentRights() const { return m_currentRights; }

    // Appends the built-in administrator.
    TOperator *AddAdministrator();

private:
    QString m_currentName;
    quint32 m_currentRights = 0;
};
