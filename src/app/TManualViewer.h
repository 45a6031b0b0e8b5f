#pragma once

#include <QString>

#include <functional>

// Opens the operator's manual (a PDF) with the desktop's viewer. What cannot be opened is said, with
// the file's name, so that the operator can open it by other means: a missing file, and a desktop
// without any program for PDF files (where the desktop itself would silently do nothing).
namespace TManualViewer {
// Empty when the viewer was asked to show the file; otherwise the message for the operator.
QString Open(const QString &path);
// Whether the desktop names a program for PDF files (xdg-mime); tests give their own answer.
using TProbe = std::function<bool()>;
void SetViewerProbe(TProbe probe); // empty restores the desktop's answer
} // namespace TManualViewer
