#pragma once

#include <QByteArray>

class TSrObject;

// A configuration object of the report model as bytes of its template XML form: undo steps keep the
// whole template this way, the clipboard keeps copied objects.
namespace TRptSnapshot {
QByteArray Save(TSrObject *object);
// Fills object (which the caller has emptied or just created) from bytes; false for damaged bytes.
bool Restore(TSrObject *object, const QByteArray &bytes);
} // namespace TRptSnapshot
