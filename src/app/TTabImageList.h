#pragma once

#include <QIcon>
#include <QList>

// The pictures of the main window's page control, by index. The reports and charts pages show the first
// two; a workspace tab names its picture with ImageIndex (-1 or a number beyond the list: none). The
// pictures are drawn here, so that they look the same on every desktop and need no files.
class TTabImageList
{
public:
    enum TImage {
        tiReport,   // a sheet with lines
        tiChart,    // a bar chart
        tiConveyor, // a belt over two drums with material on it
        tiTable,    // a table of cells
        tiGauge,    // a dial with its needle
        tiWarning,  // a warning triangle
        tiSettings, // a gear wheel
        tiClock,    // a clock face
        tiStock,    // a heap of material
        tiCount
    };
    static constexpr int kSize = 20; // pixels

    // All pictures, in the order of TImage.
    static QList<QIcon> Icons();
    static QIcon Icon(TImage image);
};
