#pragma once

#include "TNwCustomShape.h"

#include <memory>

class QMovie;

// An animated GIF ("imageani") that runs only while (value XOR Inv) AND Mask is not 0 (a moving belt,
// an alarm bit). New frames redraw the picture rectangle alone; SpreadX and SpreadY repeat the picture
// to the right and downward.
class TNwImageAni : public TNwCustomShape
{
    SR_CLASS(TNwImageAni)
public:
    TNwImageAni();
    ~TNwImageAni() override;

    int Mask() const { return m_mask; }
    void SetMask(int v) { m_mask = v; }
    int Inv() const { return m_inv; }
    void SetInv(int v) { m_inv = v; }
    int SpreadX() const { return m_spreadX; }
    void SetSpreadX(int v) { m_spreadX = v; }
    int SpreadY() const { return m_spreadY; }
    void SetSpreadY(int v) { m_spreadY = v; }
    QString ImageFile() const { return m_imageFile; }
    void SetImageFile(const QString &name);
    TShapeRect *ImageRect() const { return m_imageRect.get(); }

    // Run-time: the picture rectangle (ImageRect moved by the shape's position) and the player.
    QRect PictureRect() const { return m_pictureRect; }
    bool HasPicture() const;
    bool Running() const { return m_on; }
    QMovie *Movie() const { return m_movie.get(); }

    void Assign(const TNwCustomShape &other) override;
    void Paint() override;
    void UpdateValue() override;
    void Attach(TNwCanvas *canvas, QWidget *owner, bool buttonsEnabled) override;

private:
    void recomputePictureRect();
    void paintPicture();
    void setRunning(bool on);

    int m_mask = 1;
    int m_inv = 0;
    int m_spreadX = 0;
    int m_spreadY = 0;
    QString m_imageFile;
    std::unique_ptr<TShapeRect> m_imageRect;
    std::unique_ptr<QMovie> m_movie;
    QRect m_pictureRect;
    bool m_on = false;
    TPlantView *m_view = nullptr;
};
