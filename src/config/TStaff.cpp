#include "TStaff.h"

#include "TInstallSecrets.h"

const TPropList &TStaff::staticProperties()
{
    static const TPropList list(TSrPlainCollection::staticProperties());
    return list;
}

TStaff::TStaff()
{
    AddAdministrator();
}

TOperator *TStaff::AddAdministrator()
{
    bool ok = false;
    quint32 rights = TInstallSecrets::value(QStringLiteral("AdminRights"), QString()).trimmed().toUInt(&ok);
    if (!ok)
        rights = 15;
    if (TInstallSecrets::BuiltInRightsWithdrawn())
        rights = 0;
    TOperator *admin = add();
    admin->SetName(QStringLiteral("Администратор"));
    // The login dialog drops blanks around what is typed, so blanks around an override (as in
    // "AdminPassword = secret") would lock the administrator out for good.
    admin->SetLogin(TInstallSecrets::value(QStringLiteral("AdminLogin"), QStringLiteral("admin")).trimmed());
    admin->SetPassword(
        TInstallSecrets::value(QStringLiteral("AdminPassword"), QStringLiteral("Tilda")).trimmed());
    admin->SetRights(rights);
    // Matches even when built while a file is being read.
    admin->SetChecksum(TOperator::CheckValue(admin->Name(), admin->Login(), rights));
    return admin;
}

TOperator *TStaff::GetOperator(int index) const
{
    return index >= 0 && index < Count() ? item(index) : nullptr;
}

bool TStaff::TryLogin(const QString &login, const QString &password)
{
    for (int i = 0; i < Count(); ++i) {
        const TOperator *op = item(i);
        if (op->Login().compare(login, Qt::CaseInsensitive) == 0 && op->Password() == password) {
            m_currentName = op->Name();
            m_currentRights = op->Rights();
            return true;
        }
    }
    return false;
}

void TStaff::Logout()
{
    m_currentName.clear();
    m_currentRights = 0;
}
