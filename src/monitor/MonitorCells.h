#pragma once

#include "VesBus.h"

#include <QString>

#include <cstdint>

class TConvField;

// What the field monitor's live grid shows: the selected node of the tree and, for a bus, the status
// snapshot taken at the last refresh.
struct MonitorSelection
{
    enum Kind : int { None, Bus, Term, Conv, Ports, Terms, Convs };
    Kind kind = None;
    int index = -1;             // 0-based bus, terminal or conveyor for Bus, Term and Conv
    QString title;              // text of the selected node, shown centred above the values
    VesBus::Status busSnapshot; // Bus only
    VesBus::Traffic busTraffic; // Bus only: request rate of the last sampling period

    // Rows a group needs: one per member below the caption row.
    int rowsNeeded(const TConvField *field) const;
};

// One cell of the grid: a text with its alignment, or a row of bit boxes.
struct MonitorCell
{
    enum Align : int { Left = 0, Right = 1, Centre = 2 };
    QString text;
    int align = Left;
    bool bits = false;
    quint32 value = 0;
    int count = 0;
    qint32 fill = 0;    // 0x00BBGGRR
    qint32 outline = 0; // 0x00BBGGRR

    static MonitorCell caption(const QString &t) { return {t, Left}; }
    static MonitorCell number(const QString &t) { return {t, Right}; }
};

// Content of cell (col, row) for a selection. Objects are looked up by index at every call, so a
// terminal or conveyor deleted in the configuration editor simply leaves its cells empty.
MonitorCell MonitorCellAt(const TConvField *field, const MonitorSelection &sel, int col, int row);

// Number texts of the monitor: the fixed Russian locale, no grouping.
namespace MonitorFormat {
QString fixed(double value, int decimals);
// "14,8 запр/с" and "97 %": the request rate of a line and its share of the line's limit; empty
// before the first sampling period has passed.
QString rate(const VesBus::Traffic &traffic);
QString share(const VesBus::Traffic &traffic);
QString unsignedText(std::uint32_t value);
} // namespace MonitorFormat
