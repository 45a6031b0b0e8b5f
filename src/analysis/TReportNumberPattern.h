#pragma once

#include "TNumberPattern.h"

// A view's number pattern taken apart once, for reports that print it in tens of thousands of cells:
// the plant's own compiled pattern, so that a report cell reads exactly as the hour table's.
using TReportNumberPattern = TNumberPattern::Compiled;
