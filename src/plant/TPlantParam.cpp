/*
 * Maps a consumer's Param number to the field of a view's live record, or to the view's title or
 * product, that the consumer shows. Each function is a plain switch, so one number can mean
 * different fields: Param 1 is Load for a display shape but the running flag for an animation.
 */
#include "TPlantParam.h"

#include "TPlantView.h"

namespace TPlantParam {
namespace {
// Moving belt: the speed threshold below which a conveyor counts as standing.
bool running(const TLiveRecord &live)
{
    // The comparison is strict, so a speed of exactly 0.001 still counts as standing, and so does
    // any negative speed.
    return live.Speed > 0.001f;
}
} // namespace

std::optional<double> DisplayValue(const TLiveRecord &live, int param)
{
    switch (param) {
    case 1:
        return live.Load;
    case 2:
        return live.Speed;
    case 3:
        return live.Productivity;
    case 4:
        return live.Setpoint;
    case 5:
        return live.Deviation;
    case 6:
        return live.Accumulated;
    default:
        return std::nullopt;
    }
}

quint32 LedValue(const TLiveRecord &live, int param)
{
    switch (param) {
    case 1:
        return 1; // data is present
    case 2:
        return live.Alarms;
    case 3:
        return live.State;
    case 4:
        return live.Inputs;
    case 5:
        return live.Outputs;
    case 6:
        // Param 6 yields a 0/1 word, so only bit 0 of the shape's Mask can match it.
        return running(live) ? 1 : 0;
    default:
        return 0;
    }
}

quint32 AnimationValue(const TLiveRecord &live, int param)
{
    switch (param) {
    case 1:
        return running(live) ? 1 : 0;
    case 2:
        return live.Alarms;
    case 3:
        return live.State;
    case 4:
        return live.Inputs;
    case 5:
        return live.Outputs;
    default:
        return 0;
    }
}

std::optional<double> OscillValue(const TLiveRecord &live, int param)
{
    switch (param) {
    case 1:
        return live.Load;
    case 2:
        return live.Speed;
    case 3:
        return live.Productivity;
    default:
        return std::nullopt;
    }
}

// Captions follow OscillValue's numbering; an unknown Param gives an empty string.
QString OscillCaption(int param)
{
    switch (param) {
    case 1:
        return QStringLiteral("Нагрузка, кг/м");
    case 2:
        return QStringLiteral("Скорость, м/с");
    case 3:
        return QStringLiteral("Производительность, т/ч");
    default:
        return QString();
    }
}

// Any Param other than 1 and 2 leaves the label's own text in place.
std::optional<QString> LabelText(const TPlantView &view, int param)
{
    switch (param) {
    case 1:
        return view.Title();
    case 2:
        return view.Product();
    default:
        return std::nullopt;
    }
}
} // namespace TPlantParam
