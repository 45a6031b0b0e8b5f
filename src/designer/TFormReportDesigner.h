#pragma once

#include "TRptDesignData.h"

#include <QByteArray>
#include <QDialog>

#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QScrollArea;
class QSplitter;
class QToolBar;
class QUndoStack;
class TFrameReportPage;
class TFrameSrConfig;
class TRptBand;
class TRptReport;
class TTreeReportData;

// "Редактор формы": the report designer. The page of the template drawn to scale with its bands, the
// data tree whose fields are dragged onto bands, and the property grid of the configuration editor for
// the selected object or band. Every change is an undo step holding the whole template before and after,
// so that undo and redo restore exactly what was there. Saving replaces the file as a whole: a failed
// save says why and leaves the old file as it was.
class TFormReportDesigner : public QDialog
{
    Q_OBJECT
public:
    explicit TFormReportDesigner(QWidget *parent = nullptr);
    ~TFormReportDesigner() override;

    void SetDesignData(const TRptDesignData &data);
    // Where "Сохранить как" proposes to save.
    QString TemplateFolder;
    // Renders the template with the program's current data; without it there is no preview.
    std::function<void(const TRptReport &report)> OnPreview;

    // Loads a template; on failure the reason is returned and the designer shows an empty template.
    QString OpenFile(const QString &path);
    // A new template from scratch: one page with a title, a master data band and a page footer.
    void NewReport();
    // Saves to the template's file ("Сохранить как" when it has none); false when nothing was saved.
    bool Save();
    bool SaveAs(const QString &path);
    QString FileName() const { return m_fileName; }
    bool IsModified() const;
    TRptReport *Report() const { return m_report.get(); }

    // The commands of the tool bar, for tests and shortcuts.
    void DeleteSelected();
    void CopySelected();
    void Paste();
    enum TAlign { alLeft, alRight, alTop, alBottom, alSameWidth, alSameHeight };
    void AlignSelected(TAlign how);
    TRptBand *AddBand(int bandType);
    void DeleteSelectedBand();
    // Records the template as it is now as one undo step; nothing when it did not change.
    void Commit(const QString &text);
    // Puts the template back into a recorded state (undo and redo).
    void RestoreSnapshot(const QByteArray &bytes);

    // The view's scale: 100 % is the sheet's real size on the screen; "По ширине" fits the sheet to the
    // window's width, as the designer opens a template.
    void ZoomIn();
    void ZoomOut();
    void ZoomActualSize();
    void ZoomFitWidth();
    int ZoomPercent() const;

    TFrameReportPage *PagePanel = nullptr;
    TFrameSrConfig *FrameProps = nullptr;
    TTreeReportData *TreeData = nullptr;
    QUndoStack *UndoStack = nullptr;
    QToolBar *ToolBarMain = nullptr;
    // The objects a template is made of, to drag onto a band or to choose and then click on one, and
    // the zoom.
    QToolBar *ToolBarObjects = nullptr;
    QAction *ActionAddText = nullptr;
    QAction *ActionAddLine = nullptr;
    QAction *ActionAddPicture = nullptr;
    QAction *ActionAddCross = nullptr;
    QAction *ActionZoomIn = nullptr;
    QAction *ActionZoomOut = nullptr;
    QAction *ActionZoom100 = nullptr;
    QAction *ActionZoomFit = nullptr;
    QLabel *LabelZoom = nullptr;
    QComboBox *ComboBoxPage = nullptr;
    QScrollArea *ScrollBoxPage = nullptr;
    QSplitter *SplitterMain = nullptr;
    QAction *ActionNew = nullptr;
    QAction *ActionSave = nullptr;
    QAction *ActionSaveAs = nullptr;
    QAction *ActionUndo = nullptr;
    QAction *ActionRedo = nullptr;
    QAction *ActionDelete = nullptr;
    QAction *ActionCopy = nullptr;
    QAction *ActionPaste = nullptr;
    QAction *ActionSnap = nullptr;
    QAction *ActionPreview = nullptr;
    QAction *ActionBandDelete = nullptr;

Q_SIGNALS:
    // A template file was written (a new one appears in the reports list).
    void templateSaved(const QString &path);

public Q_SLOTS:
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildActions();
    void buildPalette();
    void setScale(double scale);
    void fitTrees();
    double actualSizeScale() const;
    void showPage(int index);
    void showSelection();
    void resetHistory();
    void updateTitle();
    bool confirmDiscard();
    void ActionSaveAsExecute();

    std::unique_ptr<TRptReport> m_report;
    QString m_fileName;
    QByteArray m_current; // the template as last recorded
    int m_pageIndex = 0;
    bool m_restoring = false;
    bool m_fitPending = true; // fit the width once the window shows the template
};
