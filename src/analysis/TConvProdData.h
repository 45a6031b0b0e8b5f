#pragma once

#include "SrDateTime.h"

// One bar of a production chart: a stored hour or minute row.
struct TConvProdData
{
    TDateTime time = 0; // the row's DT: the right edge of the bar
    double value = 0;   // the row's PROD (t for hours, t/h for minutes)
    int span = 0;       // length of the bar in seconds
    bool valid = true;  // hour rows: the stored CHECKSUM matches the row's figures
};
