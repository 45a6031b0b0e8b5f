#pragma once

#include "TRptObject.h"

// A picture file (PNG, JPEG, BMP, SVG) drawn into the object's box. A relative FileName is looked up
// beside the template first, then in the folder the report is given as its picture folder.
class TRptPicture : public TRptObject
{
    SR_CLASS(TRptPicture)
public:
    TRptPicture() = default;

    QString FileName() const { return m_fileName; }
    void SetFileName(const QString &v) { m_fileName = v; }
    bool KeepAspect() const { return m_keepAspect; }
    void SetKeepAspect(bool v) { m_keepAspect = v; }

private:
    QString m_fileName;
    bool m_keepAspect = true;
};
