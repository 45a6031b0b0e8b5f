#pragma once

#include "TSrCollection.h"
#include "TSrPlainCollection.h"

class TPlantView;

// One column of an hour table: a value (Param 1 production, 2 stopped time, 3 worked time) of the
// plant view named by Vid, its cell colour, width and three header lines. Every declared default is 0,
// so a stored 0 reloads as the initial value.
class TColItem : public TSrCollectionItem
{
    SR_CLASS(TColItem)
public:
    TColItem() = default;

    static constexpr qint32 kInitialColor = 0x00FFFFFF; // white

    int Vid() const { return m_vid; }
    void SetVid(int value) { m_vid = value; }
    int Param() const { return m_param; }
    void SetParam(int value) { m_param = value; }
    qint32 Color() const { return m_color; }
    void SetColor(qint32 value) { m_color = value; }
    int Width() const { return m_width; }
    void SetWidth(int value) { m_width = value; }
    QString Title1() const { return m_title1; }
    void SetTitle1(const QString &value) { m_title1 = value; }
    QString Title2() const { return m_title2; }
    void SetTitle2(const QString &value) { m_title2 = value; }
    QString Title3() const { return m_title3; }
    void SetTitle3(const QString &value) { m_title3 = value; }

    // Run-time: the view resolved by the grid frame's ApplySettings, none until then.
    TPlantView *View() const { return m_view; }
    void SetView(TPlantView *view) { m_view = view; }
    // Resolves Vid on the workspace plant.
    void ResolveView();

    // Header lines with the substitutes for empty titles (view title; by Param the product, "Простой",
    // "Активность"; the dimension or "мин:сек"). Without a view, empty titles stay empty.
    QString HeaderTitle1() const;
    QString HeaderTitle2() const;
    QString HeaderTitle3() const;

private:
    int m_vid = 1;
    int m_param = 1;
    qint32 m_color = kInitialColor;
    int m_width = 100;
    QString m_title1, m_title2, m_title3;
    TPlantView *m_view = nullptr;
};
