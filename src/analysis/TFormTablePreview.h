#pragma once

#include <QWidget>

#include <functional>

class QPushButton;
class TRptPreview;
struct TRptPrepared;

// The table report's own preview window: print, export, zoom and page setup, and the button
// "Редактор формы" on the preview's tool bar.
class TFormTablePreview : public QWidget
{
    Q_OBJECT
public:
    explicit TFormTablePreview(QWidget *parent = nullptr);
    ~TFormTablePreview() override;

    void ShowReport(const TRptPrepared &report);

    TRptPreview *Preview = nullptr;
    QPushButton *ButtonFormEdit1 = nullptr;
    // Pressing "Редактор формы".
    std::function<void()> OnFormEdit;
};
