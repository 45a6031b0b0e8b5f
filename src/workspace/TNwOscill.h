#pragma once

#include "TNwCustomShape.h"

#include <memory>
#include <vector>

// A running curve of one live value of a view ("oscill"): Param 1 load, 2 speed, 3 productivity, with
// the scale maximum, a dotted nominal line and "Нет связи" after ten ticks without data. The history
// lives in memory only and starts empty at every attach.
class TNwOscill : public TNwCustomShape
{
    SR_CLASS(TNwOscill)
public:
    TNwOscill();
    ~TNwOscill() override;

    double Nominal() const { return m_nominal; }
    void SetNominal(double v) { m_nominal = v; }
    int Scale() const { return m_scale; }
    void SetScale(int v) { m_scale = v; }
    int LineMode() const { return m_lineMode; }
    void SetLineMode(int v) { m_lineMode = v; }
    qint32 LineFill() const { return m_lineFill; }
    void SetLineFill(qint32 v) { m_lineFill = v; }
    bool HideScale() const { return m_hideScale; }
    void SetHideScale(bool v) { m_hideScale = v; }
    TSrPen *LinePen() const { return m_linePen.get(); }

    // Run-time state, for the window and tests.
    int Top() const { return m_top; }
    QString ScaleLabel() const { return QString::number(m_top); }
    QString NominalLabel() const { return m_nominalLabel; }
    double NominalValue() const { return m_n; }
    int PlotHeight() const { return m_h; }
    int PlotWidth() const { return m_w; }
    int NominalOffset() const { return m_nominalOffset; }
    int Count() const { return m_count; }
    int NoDataCount() const { return m_noData; }
    const std::vector<int> &Samples() const { return m_samples; }

    void Assign(const TNwCustomShape &other) override;
    void Paint() override;
    void UpdateValue() override;
    void Attach(TNwCanvas *canvas, QWidget *owner, bool buttonsEnabled) override;

    // Largest history kept, whatever the shape's width: a scheme cannot make the window allocate without
    // bound.
    static constexpr int kMaxSamples = 16384;

private:
    void addSample(int y);
    void drawSamples(int from, int n);

    double m_nominal = 0.0;
    int m_scale = 5;
    int m_lineMode = 0;
    qint32 m_lineFill;
    bool m_hideScale = false;
    std::unique_ptr<TSrPen> m_linePen;

    TPlantView *m_view = nullptr;
    int m_top = 1;
    QString m_nominalLabel;
    double m_n = 0.0;
    int m_h = 0;
    int m_w = 0;
    double m_pixelsPerUnit = 0.0;
    int m_nominalOffset = 0;
    std::vector<int> m_samples;
    int m_count = 0;
    int m_noData = 0;
};
