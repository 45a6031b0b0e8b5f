#pragma once

#include <QtGlobal>

#include <functional>

class TConvPlant;
class TPlantView;

// What every workspace frame, shape and column reads besides its own settings: the workspace plant,
// whose views a Vid names, and the rights of the operator at the desk. The main window sets both
// once; tests set their own.
namespace TWorkspace {
TConvPlant *Plant();
void SetPlant(TConvPlant *plant);
// View of a value identifier (1-based) in the workspace plant, or none.
TPlantView *ViewByVid(int vid);

using TRightsSource = std::function<quint32()>;
void SetRightsSource(TRightsSource source);
quint32 Rights();
bool HasRight(int bit);

// Operator rights the workspace reads.
constexpr int kRightButtons = 0;
constexpr int kRightEditWorkspace = 4;
} // namespace TWorkspace
