#pragma once

#include "TSrCollection.h"
#include "TSrPlainCollection.h"

class TConvView;

// One weighted term of a summator: a conveyor view of the same plant, found by its ConvId.
class TSummQuant : public TSrCollectionItem
{
    SR_CLASS(TSummQuant)
public:
    TSummQuant() = default;

    int ConvId() const { return m_convId; }
    void SetConvId(int value) { m_convId = value; }
    double Koeff() const { return m_koeff; }
    void SetKoeff(double value) { m_koeff = value; }
    bool SkipInvalid() const { return m_skipInvalid; }
    void SetSkipInvalid(bool value) { m_skipInvalid = value; }

    TConvView *Link() const { return m_link; }
    void SetLink(TConvView *view) { m_link = view; }

private:
    int m_convId = 0;
    double m_koeff = 0.0;
    bool m_skipInvalid = false;
    TConvView *m_link = nullptr;
};
