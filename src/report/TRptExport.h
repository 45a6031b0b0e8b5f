#pragma once

#include "TRptPrepared.h"

#include <QString>

// Writing a laid-out report to a file. Each writer replaces the file as a whole: a failure leaves no
// half-written file behind and returns the reason in Russian; success returns the empty text.
namespace TRptExport {
enum TFormat { fmtUnknown, fmtPdf, fmtXlsx, fmtOds, fmtRtf };

// The format a file name asks for by its extension (letter case ignored).
TFormat FormatOfFile(const QString &path);

QString ToPdf(const TRptPrepared &report, const QString &path);
QString ToXlsx(const TRptPrepared &report, const QString &path);
QString ToOds(const TRptPrepared &report, const QString &path);
QString ToRtf(const TRptPrepared &report, const QString &path);
// By the extension of path.
QString ToFile(const TRptPrepared &report, const QString &path);
} // namespace TRptExport
