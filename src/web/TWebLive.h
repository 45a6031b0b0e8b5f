#pragma once

#include <QByteArray>

class TConvPlant;

// The live figures of every conveyor and summator of a plant as one JSON object, copied on the
// owner's thread once per tick; the web page only ever sees these copies.
namespace TWebLive {
QByteArray Snapshot(const TConvPlant &plant, const QString &clockText);
}
