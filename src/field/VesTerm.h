#pragma once

#include "MultiReader.h"
#include "MultiWriter.h"
#include "RegWriter.h"
#include "VesReq.h"

// A terminal on its bus: one request object that multiplexes two readers and two writers, so the
// terminal takes one turn per bus round whatever it has to do. Writes always go before reads:
// queued single-register writes first, then a pending multi-register write, then a read.
class VesTerm : public VesReq
{
public:
    explicit VesTerm(int address);

    int MakeRequest(std::uint8_t *place) override;
    void HandleResponse(const std::uint8_t *data, int length) override;
    // Reader 1's registers, else reader 2's.
    bool GetData(void *place, int function, int start, int count) const override;
    // Only reader 1 drops its values on a bus failure; the writers keep what is queued.
    void OnBusEvent(int code) override;

    // Function 4 configures reader 1, function 3 reader 2; both become active.
    void SetRead(int function, int start, int count);
    // Queued only while the terminal request is active.
    void WriteRegister(int reg, int value);
    void WriteRegisters(const void *data, int start, int count);
    void SetErrorLimit(int n);

    MultiReader &Reader1() { return m_reader1; }
    MultiReader &Reader2() { return m_reader2; }
    const MultiReader &Reader1() const { return m_reader1; }
    const MultiReader &Reader2() const { return m_reader2; }
    RegWriter &Writer() { return m_regWriter; }
    MultiWriter &BlockWriter() { return m_multiWriter; }
    // The sub-request of the transaction in progress, or none.
    VesReq *Current() const { return m_current; }

private:
    VesReq *nextReader();

    MultiReader m_reader1;
    MultiReader m_reader2;
    RegWriter m_regWriter;
    MultiWriter m_multiWriter;
    VesReq *m_current = nullptr;
    int m_turn = 0;
};
