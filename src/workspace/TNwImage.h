#pragma once

#include "TNwCustomShape.h"

#include <QImage>

// A PNG picture placed in the shape ("image"). File names the picture without folder and extension;
// it is loaded when File is set and never reloaded on its own.
class TNwImage : public TNwCustomShape
{
    SR_CLASS(TNwImage)
public:
    TNwImage() = default;

    QString File() const { return m_file; }
    void SetFile(const QString &name);
    int ImageAlign() const { return m_imageAlign; }
    void SetImageAlign(int v);
    int ImagePadding() const { return m_imagePadding; }
    void SetImagePadding(int v);
    bool Stretch() const { return m_stretch; }
    void SetStretch(bool v);

    const QImage &Picture() const { return m_picture; }
    QString Message() const { return m_message; }
    // Where the picture stands: the whole bounds when stretched, else its own size by ImageAlign.
    QRect PictureRect() const;

    void Assign(const TNwCustomShape &other) override;
    void Paint() override;

protected:
    static void AddImageProps(TPropList &list);
    void PaintImage();

private:
    QString m_file;
    int m_imageAlign = taTopLeft;
    int m_imagePadding = 0;
    bool m_stretch = false;
    QImage m_picture;
    QString m_message;
};
