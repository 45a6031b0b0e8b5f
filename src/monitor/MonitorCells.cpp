/*
 * Turns the field monitor's selection into the content of one cell of its two-column grid, either
 * text or a row of bit boxes. MonitorCellAt dispatches on the selected kind. Column 0 holds
 * captions, column 1 holds values and row 0 holds the title. Values are read from the terminal,
 * conveyor or bus on every call. MonitorFormat renders the numbers in a fixed Russian locale.
 */
#include "MonitorCells.h"

#include "TConvField.h"
#include "TConvTermCollection.h"
#include "TConveyer.h"
#include "TConveyerCollection.h"
#include "TDravel.h"

#include <QLocale>

#include <array>

namespace {
constexpr qint32 kAlarmFill = 255;       // red
constexpr qint32 kAlarmOutline = 128;    // dark red
constexpr qint32 kStateFill = 65280;     // lime
constexpr qint32 kStateOutline = 0x8000; // green

// Row r of a terminal's page uses caption r-1. termValue's cases follow the same order, so the two
// must change together.
const std::array<const char *, 16> kTermCaptions = {
    "Нагрузка",  "Скорость",    "Производительность", "Задание", "Отклонение",
    "Наработка", "Счетчик мл.", "Счетчик ст.",        "Аварии",  "Состояние",
    "Входы",     "Выходы",      "Наработка за час",   "Простой", "Работа",
    "Счетчик кг"};

const std::array<const char *, 10> kConvCaptions = {
    "Нагрузка", "Скорость", "Производительность", "Задание", "Отклонение", "Наработка", "Наработка за час",
    "Простой",  "Работа",   "Счетчик кг"};

// Builds a cell drawn as count bit boxes taken from value, in the given fill and outline colours.
MonitorCell bitsCell(quint32 value, int count, qint32 fill, qint32 outline)
{
    MonitorCell c;
    c.bits = true;
    c.value = value;
    c.count = count;
    c.fill = fill;
    c.outline = outline;
    return c;
}

MonitorCell liveFloat(const TLiveRecord &live, int row)
{
    // Row r maps to index r-1, so row 3 shows Productivity; callers pass only rows 1 to 6.
    const std::array<float, 6> v = {live.Load,     live.Speed,     live.Productivity,
                                    live.Setpoint, live.Deviation, live.Accumulated};
    return MonitorCell::number(MonitorFormat::fixed(v[static_cast<std::size_t>(row - 1)], 2));
}

MonitorCell termValue(const TDravel &term, int row)
{
    const TLiveRecord &live = term.Live();
    // A terminal that has never answered shows its captions only.
    if (live.CounterLo == 0)
        return {};
    const THourStat &hour = term.HourStat();
    switch (row) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
        return liveFloat(live, row);
    case 7:
        return MonitorCell::number(MonitorFormat::unsignedText(live.CounterLo));
    case 8:
        return MonitorCell::number(MonitorFormat::unsignedText(live.CounterHi));
    case 9:
        // Alarms and state fill 16 boxes each; inputs and outputs fill 8.
        return bitsCell(live.Alarms, 16, kAlarmFill, kAlarmOutline);
    case 10:
        return bitsCell(live.State, 16, kStateFill, kStateOutline);
    case 11:
        return bitsCell(live.Inputs, 8, kStateFill, kStateOutline);
    case 12:
        return bitsCell(live.Outputs, 8, kStateFill, kStateOutline);
    case 13:
        // The terminal's hour sum shows three decimals; the conveyor's hour sum below shows two.
        return MonitorCell::number(MonitorFormat::fixed(hour.Summ, 3));
    case 14:
        return MonitorCell::number(MonitorFormat::unsignedText(hour.Stopped));
    case 15:
        return MonitorCell::number(MonitorFormat::unsignedText(hour.Worked));
    case 16:
        return MonitorCell::number(MonitorFormat::unsignedText(hour.FCounter));
    default:
        return {};
    }
}

MonitorCell convValue(const TConveyer &conv, int row)
{
    // Unlike termValue, this function has no CounterLo check that empties the cells.
    const TLiveRecord &live = conv.Live();
    const THourStat &hour = conv.CurrentHour();
    switch (row) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
        return liveFloat(live, row);
    case 7:
        return MonitorCell::number(MonitorFormat::fixed(hour.Summ, 2));
    case 8:
        return MonitorCell::number(MonitorFormat::unsignedText(hour.Stopped));
    case 9:
        return MonitorCell::number(MonitorFormat::unsignedText(hour.Worked));
    case 10:
        return MonitorCell::number(MonitorFormat::unsignedText(hour.FCounter));
    default:
        return {};
    }
}

const VesBus *busAt(const TConvField *field, int index)
{
    // Rejects negative indexes and any index at or past PortCount, so a port row beyond the
    // configured buses stays empty.
    if (index < 0 || index >= field->PortCount())
        return nullptr;
    return field->GetBus(index);
}

MonitorCell busCell(const MonitorSelection &sel, int col, int row)
{
    static const std::array<const char *, 5> captions = {"Статус", "Передача", "Прием", "Запросов в секунду",
                                                         "Загрузка линии"};
    // Only rows 1 to 5 have content. Row 5 falls to the default case and shows the line share.
    if (row < 1 || row > static_cast<int>(captions.size()))
        return {};
    if (col == 0)
        return MonitorCell::caption(QString::fromUtf8(captions[static_cast<std::size_t>(row - 1)]));
    // Values come from the snapshot the form stored at its last refresh, not from the bus at this
    // moment.
    const VesBus::Status &s = sel.busSnapshot;
    switch (row) {
    case 1:
        return MonitorCell::number(s.connected ? QStringLiteral("ок") : QStringLiteral("ошибка"));
    case 2:
        return MonitorCell::number(MonitorFormat::unsignedText(static_cast<std::uint32_t>(s.lastSent)));
    case 3:
        return MonitorCell::number(MonitorFormat::unsignedText(static_cast<std::uint32_t>(s.lastAnswer)));
    case 4:
        return MonitorCell::number(MonitorFormat::rate(sel.busTraffic));
    default:
        return MonitorCell::number(MonitorFormat::share(sel.busTraffic));
    }
}

MonitorCell portsGroupCell(const TConvField *field, int col, int row)
{
    // Grid row r shows bus r-1, so row 1 is bus 0 with the caption "Порт 1".
    const VesBus *bus = busAt(field, row - 1);
    if (!bus)
        return {};
    if (col == 0)
        return MonitorCell::caption(QStringLiteral("Порт %1").arg(row));
    const VesBus::Status s = bus->GetStatus();
    if (!s.connected)
        return MonitorCell::number(QStringLiteral("ошибка"));
    // The line is open but nobody answers on it.
    return MonitorCell::number(s.lastAnswer == 0 ? QStringLiteral("нет связи") : QStringLiteral("ок"));
}
} // namespace

int MonitorSelection::rowsNeeded(const TConvField *field) const
{
    if (!field)
        return 0;
    // A group needs one row per member plus title row 0; for example, 4 ports need 5 rows.
    switch (kind) {
    case Ports:
        return field->PortCount() + 1;
    case Terms:
        return field->Terms()->Count() + 1;
    case Convs:
        return field->Convs()->Count() + 1;
    default:
        return 0;
    }
}

MonitorCell MonitorCellAt(const TConvField *field, const MonitorSelection &sel, int col, int row)
{
    // Only columns 0 and 1 exist. A negative row or a missing field gives an empty cell.
    if (!field || row < 0 || col < 0 || col > 1)
        return {};
    // Row 0 holds the selection title, centred in the value column; its caption cell stays empty.
    if (row == 0)
        return col == 1 ? MonitorCell{sel.title, MonitorCell::Centre} : MonitorCell{};

    switch (sel.kind) {
    case MonitorSelection::Bus:
        return busCell(sel, col, row);
    case MonitorSelection::Term: {
        const TDravel *term = field->Terms()->GetTerm(sel.index);
        // Rows past the 16 captions stay empty, and so does every row of a terminal index that no
        // longer resolves.
        if (!term || row > static_cast<int>(kTermCaptions.size()))
            return {};
        if (col == 0)
            return MonitorCell::caption(QString::fromUtf8(kTermCaptions[static_cast<std::size_t>(row - 1)]));
        return termValue(*term, row);
    }
    case MonitorSelection::Conv: {
        const TConveyer *conv = field->Convs()->conveyer(sel.index);
        if (!conv || row > static_cast<int>(kConvCaptions.size()))
            return {};
        if (col == 0)
            return MonitorCell::caption(QString::fromUtf8(kConvCaptions[static_cast<std::size_t>(row - 1)]));
        return convValue(*conv, row);
    }
    case MonitorSelection::Ports:
        return portsGroupCell(field, col, row);
    case MonitorSelection::Terms: {
        // Group pages list their members by row, so row 1 is terminal 0. A terminal whose
        // CounterLo is zero reports an error.
        const TDravel *term = field->Terms()->GetTerm(row - 1);
        if (!term)
            return {};
        if (col == 0)
            return MonitorCell::caption(QStringLiteral("Терминал %1").arg(row));
        return MonitorCell::number(term->Live().CounterLo != 0 ? QStringLiteral("ок")
                                                               : QStringLiteral("ошибка"));
    }
    case MonitorSelection::Convs: {
        const TConveyer *conv = field->Convs()->conveyer(row - 1);
        if (!conv)
            return {};
        if (col == 0)
            return MonitorCell::caption(conv->Title());
        // A conveyor whose CounterLo is still zero leaves its productivity cell empty; otherwise
        // the cell reads, for example, "12,50 т/ч".
        if (conv->Live().CounterLo == 0)
            return {};
        return MonitorCell::number(MonitorFormat::fixed(conv->Live().Productivity, 2) +
                                   QStringLiteral(" т/ч"));
    }
    case MonitorSelection::None:
        break;
    }
    return {};
}

namespace MonitorFormat {
QString fixed(double value, int decimals)
{
    // The locale is built once, on first use. Because grouping is omitted, fixed(1234.5, 2) gives
    // "1234,50".
    static const QLocale locale = [] {
        QLocale l(QLocale::Russian, QLocale::Russia);
        l.setNumberOptions(QLocale::OmitGroupSeparator);
        return l;
    }();
    return locale.toString(value, 'f', decimals);
}

QString rate(const VesBus::Traffic &traffic)
{
    // Before the first sampling period, both rate and share return an empty text, which leaves the
    // cell blank.
    if (!traffic.sampled)
        return QString();
    return fixed(traffic.rate, 1) + QStringLiteral(" запр/с");
}

QString share(const VesBus::Traffic &traffic)
{
    if (!traffic.sampled)
        return QString();
    // lineShare is a fraction, so 0.973 is rounded to "97 %".
    return QString::number(qRound(traffic.lineShare * 100)) + QStringLiteral(" %");
}

QString unsignedText(std::uint32_t value)
{
    return QString::number(value);
}
} // namespace MonitorFormat
