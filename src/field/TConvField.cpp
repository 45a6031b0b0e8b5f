#include "TConvField.h"

const TPropList &TConvField::staticProperties()
{
    static const TPropList list(TSrObject::staticProperties());
    return list;
}

TConvField::TConvField(QObject *parent) : QObject(parent) {}

TConvField::~TConvField()
{
    StopAcquisition();
}

QString TConvField::LoadField()
{
    return QString();
}

void TConvField::Build() {}

void TConvField::Clear() {}

void TConvField::StartAcquisition() {}

void TConvField::StopAcquisition() {}

void TConvField::TriggerTerms(unsigned) {}

void TConvField::ForceJournals() {}
