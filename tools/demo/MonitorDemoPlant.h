#pragma once

#include <QString>
#include <QStringList>

class TArmTabCollection;
class TConvField;
class TConvPlant;
class TMainConfig;

// The demo plant of examples/demo built in code: the shipped files are these objects saved once with
// the project file loader, and the demo test keeps both in step.
namespace MonitorDemoPlant {
// Where the run script's terminal simulators serve the demo's lines.
constexpr int TcpPortA = 15020;
constexpr int TcpPortB = 15021;
inline QString rtuDevice()
{
    return QStringLiteral("/tmp/quarvel-demo/ttyV0");
}

// Command codes of the feed's start and stop buttons.
constexpr int kDemoStart = 1;
constexpr int kDemoStop = 2;

// Two Modbus TCP stations and one RTU line, five terminals of both families, five conveyors.
void buildField(TConvField &field);
// A conveyor view per conveyor, one summator over all of them, a working day with two shifts.
void buildPlant(TConvPlant &plant);
// The scheme of the plant's flow on the first workspace tab.
void buildWorkspace(TArmTabCollection &tabs);
// Writes the scheme's pictures into a project's Img folder; false when a file cannot be written.
bool writePictures(const QString &imgDir);
QStringList pictureNames();
// The settings of a fresh installation: the embedded SQLite database in the configuration root.
void buildSettings(TMainConfig &config);
} // namespace MonitorDemoPlant
