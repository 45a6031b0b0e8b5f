#pragma once

#include "TSrCollection.h"

#include <QRect>

class QWidget;

// A frame of a workspace tab: where its window stands on the page. The base frame (a label no class
// claims) builds nothing; schemes and hour tables override the four operations.
class TArmFrame : public TSrObject
{
    SR_CLASS(TArmFrame)
public:
    TArmFrame() = default;

    int Align() const { return m_align; }
    void SetAlign(int value) { m_align = value; }
    int Left() const { return m_left; }
    void SetLeft(int value) { m_left = value; }
    int Top() const { return m_top; }
    void SetTop(int value) { m_top = value; }
    int Width() const { return m_width; }
    void SetWidth(int value) { m_width = value; }
    int Height() const { return m_height; }
    void SetHeight(int value) { m_height = value; }
    // Position and size, kept within what a window can take.
    QRect Bounds() const;
    void SetBounds(const QRect &r);

    // Creates the frame's window on the page when it has none, then places it.
    virtual void Build(QWidget *page);
    // Re-reads rights, plant references and appearance.
    virtual void ApplySettings();
    // Shows the newest live values (every refresh tick).
    virtual void Refresh();
    // Re-reads the shift on display.
    virtual void ShiftChanged();

protected:
    // Gives a built window its page, bounds and alignment.
    void PlaceWindow(QWidget *window, QWidget *page) const;

private:
    int m_align = 0;
    int m_left = 0;
    int m_top = 0;
    int m_width = 200;
    int m_height = 200;
};
