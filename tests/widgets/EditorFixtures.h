#pragma once

#include "TLocalTables.h"
#include "TSrCollection.h"
#include "TSrObject.h"
#include "TSrPlainCollection.h"

#include <QApplication>
#include <QSet>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

// Small configuration classes that exercise every kind the editor handles. Each instance registers
// itself while alive, so that tests can prove the editor never keeps a freed object.
namespace EditorFix {

QSet<const TSrObject *> &liveObjects();

class TTracked : public TSrObject
{
public:
    TTracked() { liveObjects().insert(this); }
    ~TTracked() override { liveObjects().remove(this); }
};

class TFixFont : public TTracked
{
    SR_CLASS(TFixFont)
public:
    QString Name = QStringLiteral("Tahoma");
    int Size = 8;
    qint32 Color = 0;
    qint64 Style = 0;
};

class TFixDevice : public TTracked
{
    SR_CLASS(TFixDevice)
public:
    TFixDevice() : m_font(std::make_unique<TFixFont>()) {}
    bool Enabled = true;
    int Count = 5; // 0..255
    double Ratio = 0.5;
    int Mode = 0; // mdAuto, mdManual, mdOff
    int Alarms = 0;
    QString Password;
    QString Secret = QStringLiteral("hidden");
    QString Title = QStringLiteral("dev");
    int Fixed = 7; // read-only
    TFixFont *Font() const { return m_font.get(); }

private:
    std::unique_ptr<TFixFont> m_font;
};

class TFixPump : public TFixDevice
{
    SR_CLASS(TFixPump)
};

class TFixValve : public TFixDevice
{
    SR_CLASS(TFixValve)
};

class TFixDevices : public TSrTypedCollection
{
    SR_CLASS(TFixDevices)
public:
    TFixDevices() { liveObjects().insert(this); }
    ~TFixDevices() override { liveObjects().remove(this); }

protected:
    const TSrClassTable &classTable() const override;
};

class TFixChannel : public TSrCollectionItem
{
    SR_CLASS(TFixChannel)
public:
    TFixChannel() { liveObjects().insert(this); }
    ~TFixChannel() override { liveObjects().remove(this); }
    int Number = 0;
};

class TFixChannels : public TSrOwnedCollection<TFixChannel>
{
    SR_CLASS(TFixChannels)
public:
    TFixChannels() { liveObjects().insert(this); }
    ~TFixChannels() override { liveObjects().remove(this); }
};

class TFixHidden : public TTracked
{
    SR_CLASS(TFixHidden)
public:
    TFixHidden() : m_inner(std::make_unique<TFixFont>()) {}
    TFixFont *Inner() const { return m_inner.get(); }

private:
    std::unique_ptr<TFixFont> m_inner;
};

class TFixPlant : public TTracked
{
    SR_CLASS(TFixPlant)
public:
    TFixPlant();
    QString Title = QStringLiteral("plant");
    TFixDevices *Devices() const { return m_devices.get(); }
    TFixChannels *Channels() const { return m_channels.get(); }
    TFixHidden *Hidden() const { return m_hidden.get(); }
    TFixDevice *Main() const { return m_main.get(); }

private:
    std::unique_ptr<TFixDevices> m_devices;
    std::unique_ptr<TFixChannels> m_channels;
    std::unique_ptr<TFixHidden> m_hidden;
    std::unique_ptr<TFixDevice> m_main;
};

// Russian names for the fixture classes, as the shipped tables give them for real classes.
TLocalTables fixtureTables();

// Runs action on the next modal dialog as soon as it is open (exec() of the code under test), and
// makes sure it closes even when action forgets to.
void onNextModal(std::function<void(QWidget *)> action);

} // namespace EditorFix
