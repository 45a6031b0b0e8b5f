/*
 * Registers the picture object's FileName and KeepAspect properties on top of the base object's,
 * with KeepAspect defaulting to true like its field.
 */
#include "TRptPicture.h"

const TPropList &TRptPicture::staticProperties()
{
    static const TPropList list =
        TPropList(TRptObject::staticProperties())
            .string<TRptPicture>(QStringLiteral("FileName"), &TRptPicture::FileName,
                                 &TRptPicture::SetFileName)
            .boolean<TRptPicture>(QStringLiteral("KeepAspect"), &TRptPicture::KeepAspect,
                                  &TRptPicture::SetKeepAspect, true);
    return list;
}
