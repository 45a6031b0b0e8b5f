#pragma once

#include <QMutex>
#include <QString>

#include <memory>

class TStaff;

// The plant's operators as the web page checks them: a copy taken on the owner's thread whenever the
// list changes, checked on the server's thread with the login window's rule (blanks around both texts
// ignored, login without regard to letter case, password exactly, rights only with a matching check
// value). The workstation's own logged-in operator is never touched.
class TWebStaff
{
public:
    TWebStaff();
    ~TWebStaff();

    // Copies the operators when they differ from the last copy; owner's thread.
    void Update(const TStaff &staff);
    // Any thread.
    bool Check(const QString &login, const QString &password, QString *name, quint32 *rights) const;

private:
    mutable QMutex m_mutex;
    std::unique_ptr<TStaff> m_staff;
    QString m_fingerprint;
};
