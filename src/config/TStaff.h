#pragma once

#include <QString>

// Operators of a plant and the one logged in. Placeholder: nobody can log in yet.
class TStaff
{
public:
    bool TryLogin(const QString &login, const QString &password);
    void Logout();
    QString CurrentName() const { return m_currentName; }
    quint32 CurrentRights() const { return m_currentRights; }

private:
    QString m_currentName;
    quint32 m_currentRights = 0;
};
