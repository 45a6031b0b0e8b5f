#pragma once

// Shift schedule of a plant. Placeholder: holds no shifts.
class TSheduler
{
public:
    int Count() const { return m_count; }
    void AddDefault() { ++m_count; }
    void SelectCurrent() {}

private:
    int m_count = 0;
};
