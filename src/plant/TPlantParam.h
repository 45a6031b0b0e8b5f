#pragma once

#include "TLiveRecord.h"

#include <QString>

#include <optional>

class TPlantView;

// What each kind of consumer takes from a view for a Param number. The numbering differs between
// consumers; every consumer resolves its Vid to a view first and shows its own no-data state when
// there is no view or the view's live record is invalid. Grid columns and reports use
// TPlantView::HourText.
namespace TPlantParam {
// Display shape: the value to format, or none for a Param that selects nothing (the shape then
// shows its ErrorText).
std::optional<double> DisplayValue(const TLiveRecord &live, int param);
// LED and image LED: the word tested against the shape's Mask; 0 for an unknown Param.
quint32 LedValue(const TLiveRecord &live, int param);
// Animated image: the word tested against the shape's Mask; 0 for an unknown Param.
quint32 AnimationValue(const TLiveRecord &live, int param);
// Oscillogram: the plotted value and its caption, or none when the Param plots nothing.
std::optional<double> OscillValue(const TLiveRecord &live, int param);
QString OscillCaption(int param);
// Label: the view's text for the Param, or none when the label keeps its own text.
std::optional<QString> LabelText(const TPlantView &view, int param);
} // namespace TPlantParam
