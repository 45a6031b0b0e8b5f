/*
 * Builds the property descriptions, class table and local-name tables for the small configuration
 * classes used by the editor tests, plus a helper that drives modal dialogs. Each staticProperties
 * creates one function-local static TPropList, starting from its base class's list and chaining
 * one entry per property, each with a getter lambda and, where writable, a setter lambda. Pump and
 * valve reuse the device list, and the collections reuse their base lists. fixtureTables supplies
 * names, hints, enumeration texts, bit names and pick lists as key=value lines. onNextModal polls
 * for the next modal widget and acts on it while the code under test sits in exec.
 */
#include "EditorFixtures.h"

#include <QDialog>

#include <algorithm>

namespace EditorFix {

// A function-local static is created on first use, so the registry exists before any tracked
// object registers, and all objects share it.
QSet<const TSrObject *> &liveObjects()
{
    static QSet<const TSrObject *> objects;
    return objects;
}

const TPropList &TFixFont::staticProperties()
{
    using C = TFixFont;
    // Built once on the first call; property order in the editor follows the order of these
    // chained calls.
    static const TPropList list =
        TPropList(TSrObject::staticProperties())
            .string<C>(
                "Name", [](const C &c) { return c.Name; }, [](C &c, const QString &v) { c.Name = v; })
            .integer<C>(
                "Size", [](const C &c) { return c.Size; },
                [](C &c, qint64 v) { c.Size = static_cast<int>(v); })
            .notStored()
            .color<C>(
                "Color", [](const C &c) { return c.Color; },
                [](C &c, qint64 v) { c.Color = static_cast<qint32>(v); })
            .set<C>(
                "Style", "TFontStyles", {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"},
                [](const C &c) { return c.Style; }, [](C &c, qint64 v) { c.Style = v; });
    return list;
}

const TPropList &TFixDevice::staticProperties()
{
    using C = TFixDevice;
    static const TPropList list =
        TPropList(TSrObject::staticProperties())
            .boolean<C>(
                "Enabled", [](const C &c) { return c.Enabled; }, [](C &c, qint64 v) { c.Enabled = v != 0; })
            .integer<C>(
                "Count", [](const C &c) { return c.Count; },
                [](C &c, qint64 v) { c.Count = static_cast<int>(v); }, 5, 0, 255, "Byte")
            .real<C>(
                "Ratio", [](const C &c) { return c.Ratio; }, [](C &c, double v) { c.Ratio = v; })
            .enumeration<C>(
                "Mode", "TFixMode", {"mdAuto", "mdManual", "mdOff"}, [](const C &c) { return c.Mode; },
                [](C &c, qint64 v) { c.Mode = static_cast<int>(v); })
            .integer<C>(
                "Alarms", [](const C &c) { return c.Alarms; },
                [](C &c, qint64 v) { c.Alarms = static_cast<int>(v); })
            .string<C>(
                "Password", [](const C &c) { return c.Password; },
                [](C &c, const QString &v) { c.Password = v; })
            .string<C>(
                "Secret", [](const C &c) { return c.Secret; }, [](C &c, const QString &v) { c.Secret = v; })
            .string<C>(
                "Title", [](const C &c) { return c.Title; }, [](C &c, const QString &v) { c.Title = v; })
            .integer<C>(
                "Fixed", [](const C &c) { return c.Fixed; }, nullptr)
            .object<C>("Font", [](C &c) -> TSrObject * { return c.Font(); });
    return list;
}

const TPropList &TFixPump::staticProperties()
{
    // Pump and valve return the very same list as a plain device, so they show identical rows.
    return TFixDevice::staticProperties();
}

const TPropList &TFixValve::staticProperties()
{
    return TFixDevice::staticProperties();
}

const TPropList &TFixDevices::staticProperties()
{
    return TSrCollection::staticProperties();
}

const TSrClassTable &TFixDevices::classTable() const
{
    // Items named "pump" or "valve" map to their own classes, and any other name falls back to a
    // plain TFixDevice.
    static const TSrClassTable table =
        TSrClassTable().add<TFixPump>("pump").add<TFixValve>("valve").fallback<TFixDevice>();
    return table;
}

const TPropList &TFixChannel::staticProperties()
{
    using C = TFixChannel;
    static const TPropList list = TPropList(TSrCollectionItem::staticProperties())
                                      .integer<C>(
                                          "Number", [](const C &c) { return c.Number; },
                                          [](C &c, qint64 v) { c.Number = static_cast<int>(v); });
    return list;
}

const TPropList &TFixChannels::staticProperties()
{
    return TSrPlainCollection::staticProperties();
}

const TPropList &TFixHidden::staticProperties()
{
    using C = TFixHidden;
    static const TPropList list =
        TPropList(TSrObject::staticProperties()).object<C>("Inner", [](C &c) -> TSrObject * {
            return c.Inner();
        });
    return list;
}

// All four children are created here, so the getters used by the property list never return null.
TFixPlant::TFixPlant()
    : m_devices(std::make_unique<TFixDevices>()), m_channels(std::make_unique<TFixChannels>()),
      m_hidden(std::make_unique<TFixHidden>()), m_main(std::make_unique<TFixDevice>())
{
}

const TPropList &TFixPlant::staticProperties()
{
    using C = TFixPlant;
    static const TPropList list =
        TPropList(TSrObject::staticProperties())
            .string<C>(
                "Title", [](const C &c) { return c.Title; }, [](C &c, const QString &v) { c.Title = v; })
            .object<C>("Main", [](C &c) -> TSrObject * { return c.Main(); })
            .object<C>("Devices", [](C &c) -> TSrObject * { return c.Devices(); })
            .object<C>("Channels", [](C &c) -> TSrObject * { return c.Channels(); })
            .object<C>("Hidden", [](C &c) -> TSrObject * { return c.Hidden(); });
    return list;
}

TLocalTables fixtureTables()
{
    TLocalTables t;
    // "-" as a name marks an entry as hidden, as with Secret in the property table.
    t.Objects.setText(QStringLiteral("Plant=Предприятие\n"
                                     "Main=Главное устройство\n"
                                     "Devices=Устройства\n"
                                     "Channels=Каналы\n"
                                     "Hidden=-\n"
                                     "Font=Шрифт\n"
                                     "TFixPump=Насос\n"
                                     "TFixValve=Задвижка\n"
                                     "TFixChannel=Канал\n"
                                     "pump=насос\n"
                                     "valve=задвижка\n"));
    // A class-qualified key such as TFixDevice.Secret applies to that class only; plain keys apply
    // to any class.
    t.Props.setText(QStringLiteral("TFixDevice.Enabled=Включено\n"
                                   "Count=Количество\n"
                                   "Ratio=Коэффициент\n"
                                   "Mode=Режим\n"
                                   "Alarms=Аварии\n"
                                   "Password=Пароль\n"
                                   "TFixDevice.Secret=-\n"
                                   "Title=Название\n"
                                   "Fixed=Постоянная\n"));
    // Count has both a class-qualified and a general hint; the grid tests expect the
    // class-qualified one to win.
    t.Hints.setText(
        QStringLiteral("TFixDevice.Count=Число от 0 до 255\nCount=общая подсказка\nRatio=Доля\n"));
    // Each pair is given in both directions: member to local name for display, and local name back
    // to member for parsing typed text.
    t.Enums.setText(QStringLiteral("mdAuto=Автомат\nmdManual=Ручной\nmdOff=Отключен\n"
                                   "Автомат=mdAuto\nРучной=mdManual\nОтключен=mdOff\n"
                                   "False=Нет\nTrue=Да\nНет=False\nДа=True\n"
                                   "fsBold=Жирный\nfsItalic=Курсив\n"));
    // The four names after Alarms, separated by ';', name its bits in order.
    t.Masks.setText(QStringLiteral("Alarms=Перегрев;Обрыв;Пробуксовка;Сход ленты\n"));
    t.Picks.setText(QStringLiteral("Title=Первый;Второй\n"));
    return t;
}

void onNextModal(std::function<void(QWidget *)> action)
{
    // Parented to qApp so the timer outlives the caller's stack frame and keeps firing inside the
    // nested exec loop.
    auto *timer = new QTimer(qApp);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, action] {
        QWidget *modal = QApplication::activeModalWidget();
        // No modal widget yet: the tick does nothing and the timer waits 10 ms for the next one.
        if (!modal)
            return;
        // Stopped before the action runs, because the action may itself spin an event loop during
        // which another tick would act a second time.
        timer->stop();
        timer->deleteLater();
        action(modal);
        // A QDialog left open by the action is rejected, so the waiting exec returns anyway.
        if (modal->isVisible())
            if (auto *dialog = qobject_cast<QDialog *>(modal))
                dialog->reject();
    });
    timer->start();
}

} // namespace EditorFix
