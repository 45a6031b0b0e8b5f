#pragma once

#include "TSrCollection.h"
#include "TSrPlainCollection.h"

#include <QString>

#include <array>
#include <cstdint>

// One operator who may log in. Its rights are protected by a check value over name, login and
// rights, so that rights raised by editing plant.xml by hand are not honoured.
class TOperator : public TSrCollectionItem
{
    SR_CLASS(TOperator)
public:
    TOperator() = default;

    QString Name() const { return m_name; }
    void SetName(const QString &value) { m_name = value; }
    QString Login() const { return m_login; }
    void SetLogin(const QString &value) { m_login = value; }
    QString Password() const { return m_password; }
    void SetPassword(const QString &value) { m_password = value; }

    // The stored mask when the check value matches the current name, login and mask; 0 otherwise.
    quint32 Rights() const;
    // Stores the mask and recomputes the check value from the current name and login.
    void SetRights(quint32 mask);
    quint32 Checksum() const { return m_checksum; }
    void SetChecksum(quint32 value) { m_checksum = value; }
    quint32 StoredRights() const { return m_rights; }

    // Check value over name, login and mask with the installation's key table.
    static quint32 CheckValue(const QString &name, const QString &login, quint32 mask);
    // The 8-byte key table: built-in, or 16 hex digits in the installation setting "StaffKey".
    static std::array<std::uint8_t, 8> KeyTable();

    // While a scope is alive, an operator read from a file gets a check value only from its own
    // Checksum entry: writing Rights leaves a value that never matches, so an entry whose check value
    // was removed by hand reads with no rights instead of the rights written next to it.
    class FileReadScope
    {
    public:
        FileReadScope();
        ~FileReadScope();
        FileReadScope(const FileReadScope &) = delete;
        FileReadScope &operator=(const FileReadScope &) = delete;
    };

private:
    QString m_name = QStringLiteral("Оператор");
    QString m_login = QStringLiteral("1");
    QString m_password;
    quint32 m_rights = 0;
    quint32 m_checksum = 0;
};
