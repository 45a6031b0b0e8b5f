#pragma once

#include "VesReq.h"

#include <array>

// A block of registers read over and over. The last complete answer is kept, in machine byte order,
// through up to ErrorLimit failed polls; the next failure drops it.
class MultiReader : public VesReq
{
public:
    static constexpr int StoreBytes = 256;

    explicit MultiReader(int address = 0);

    void Configure(int function, int start, int count, bool active);
    void SetErrorLimit(int n) { m_errorLimit = n; }

    int MakeRequest(std::uint8_t *place) override;
    void HandleResponse(const std::uint8_t *data, int length) override;
    bool GetData(void *place, int function, int start, int count) const override;
    void OnBusEvent(int code) override;

    int function() const { return m_function; }
    int start() const { return m_start; }
    int count() const { return m_count; }
    bool valid() const { return m_valid; }
    int pending() const { return m_pending; }
    int errorLimit() const { return m_errorLimit; }
    int validBytes() const { return m_validBytes; }
    std::uint16_t reg(int i) const { return (i >= 0 && i < StoreBytes / 2) ? m_store[i] : 0; }

private:
    int m_function = 4;
    int m_start = 0;
    int m_count = 1;
    std::array<std::uint16_t, StoreBytes / 2> m_store{};
    int m_validBytes = 0;
    bool m_valid = false;
    int m_pending = 0;
    int m_errorLimit = 0;
};
