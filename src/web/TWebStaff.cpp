/*
 * Keeps a private copy of the plant's operators for web logins. Update builds a text fingerprint
 * of every operator's fields and rebuilds the copy only when it differs from the last one. Check
 * logs in to the copy under the mutex and logs out again.
 */
#include "TWebStaff.h"

#include "TStaff.h"

#include <QMutexLocker>

namespace {
QString fingerprint(const TStaff &staff)
{
    QString text;
    // Fields are separated by QChar(1) and operators by QChar(2). Any change to a name, login,
    // password, rights or checksum changes the text.
    for (int i = 0; i < staff.Count(); ++i)
        if (const TOperator *op = staff.GetOperator(i))
            text += op->Name() + QChar(1) + op->Login() + QChar(1) + op->Password() + QChar(1) +
                    QString::number(op->StoredRights()) + QChar(1) + QString::number(op->Checksum()) +
                    QChar(2);
    return text;
}
} // namespace

TWebStaff::TWebStaff() : m_staff(std::make_unique<TStaff>())
{
    // Nobody logs in before the plant's own list was copied.
    m_staff->Clear();
}

TWebStaff::~TWebStaff() = default;

void TWebStaff::Update(const TStaff &staff)
{
    const QString print = fingerprint(staff);
    QMutexLocker lock(&m_mutex);
    if (print == m_fingerprint)
        return;
    m_fingerprint = print;
    m_staff->Clear();
    for (int i = 0; i < staff.Count(); ++i) {
        const TOperator *from = staff.GetOperator(i);
        if (!from)
            continue;
        TOperator *op = m_staff->add();
        op->SetName(from->Name());
        op->SetLogin(from->Login());
        op->SetPassword(from->Password());
        op->SetRights(from->StoredRights());
        op->SetChecksum(from->Checksum());
    }
}

bool TWebStaff::Check(const QString &login, const QString &password, QString *name, quint32 *rights) const
{
    QMutexLocker lock(&m_mutex);
    // The copy is logged out before the attempt and again after a success, so a successful check
    // leaves no operator current for the next caller.
    m_staff->Logout();
    if (!m_staff->TryLogin(login.trimmed(), password.trimmed()))
        return false;
    *name = m_staff->CurrentName();
    *rights = m_staff->CurrentRights();
    m_staff->Logout();
    return true;
}
