#pragma once

#include "TSrCollection.h"
#include "TSrPlainCollection.h"

// One command of a command button: the code for the terminal of one conveyor.
class TCommandItem : public TSrCollectionItem
{
    SR_CLASS(TCommandItem)
public:
    int ConvId() const { return m_convId; }
    void SetConvId(int v) { m_convId = v; }
    int Command() const { return m_command; }
    void SetCommand(int v) { m_command = v; }

private:
    int m_convId = 0;
    int m_command = 0;
};

class TCommandCollection : public TSrOwnedCollection<TCommandItem>
{
    SR_CLASS(TCommandCollection)
public:
    void CopyFrom(const TCommandCollection &other);
};
