#pragma once

#include "TSrCollection.h"
#include "TSrPlainCollection.h"

// One conveyor of a parameter button: the factor applied to the entered value for its terminal.
class TParamItem : public TSrCollectionItem
{
    SR_CLASS(TParamItem)
public:
    int ConvId() const { return m_convId; }
    void SetConvId(int v) { m_convId = v; }
    double Param() const { return m_param; }
    void SetParam(double v) { m_param = v; }

private:
    int m_convId = 0;
    double m_param = 0.0;
};

class TParamCollection : public TSrOwnedCollection<TParamItem>
{
    SR_CLASS(TParamCollection)
public:
    void CopyFrom(const TParamCollection &other);
};
