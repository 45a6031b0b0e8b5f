#pragma once

#include "TConvPlant.h"
#include "TNwCanvas.h"

#include <QImage>

#include <memory>

class TPlantView;

// A workspace plant of plain views whose live records the tests set by hand, and a canvas to draw on.
class ShapeTestScene
{
public:
    explicit ShapeTestScene(int views = 2, QSize canvasSize = QSize(200, 120));
    ~ShapeTestScene();

    TPlantView *view(int vid) const;
    // Makes the view's live record valid (or cleared).
    void setLive(int vid, bool valid);
    TNwCanvas &canvas() { return m_canvas; }
    const QImage &image() { return m_canvas.Image(); }
    QColor pixel(int x, int y) { return image().pixelColor(x, y); }
    // Number of pixels in r that differ from the background.
    int inkIn(const QRect &r);
    void clear();

    static constexpr QRgb kBackground = 0xFFFFFFFF;

private:
    std::unique_ptr<TConvPlant> m_plant;
    TNwCanvas m_canvas;
};
