#pragma once

#include "MonitorCells.h"
#include "TProcessModule.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QPainter;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QTabWidget;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TConvField;
class TDataModuleField;
class TDrawGrid;
class TFrameSrConfig;
class TJournal;

// The service window of data acquisition: it shows the field model of the field module (ports,
// terminals and conveyors with their live values) and the module's system log, shows and exports the
// terminals' journals with the progress of their reading, and hosts the field's configuration with save
// and restart. The module owns the model and outlives the window.
class TFormConvField : public QWidget, public TProcessModule<TFormConvField>
{
    Q_OBJECT
public:
    static constexpr int MaxLogLines = 201; // as the field module keeps them
    static constexpr int DefaultGridRows = 21;

    explicit TFormConvField(TDataModuleField &module, QWidget *parent = nullptr);
    ~TFormConvField() override;

    TConvField *Field() const { return m_field; }

    // The module's system log: "dd.mm.yy hh:nn:ss | " and the text; the oldest line goes beyond 201 lines.
    void AddLog(const QString &text);
    QStringList LogLines() const;
    void ShowLogPage();
    // Why field.xml could not be read at creation, empty when it was.
    QString LoadError() const;
    // Once per acquisition cycle while both windows are visible: the live values of the page on show.
    void Refresh();
    void RefreshGrid() { Refresh(); }
    void SetConfigPageVisible(bool visible);
    bool BuiltTree() const { return m_treeBuilt; }
    // End of the main window's start-up: acquisition runs and every terminal gets its one-shot requests.
    void StartFromMainWindow();
    // The main menu's "Чтение журналов": every terminal re-reads its journal in full; the journal page
    // comes forward and shows each terminal's progress.
    void ForceJournals();

    void BuildTree();
    void TreeViewMonChange();
    const MonitorSelection &Selection() const { return m_selection; }
    void GridMonDrawCell(QPainter &painter, int col, int row, const QRect &rect);
    void ButtonReadJournalClick();
    void ButtonSaveJournalClick();
    void UpDownTermJournalChangingEx(int delta);
    void ButtonSaveClick();
    void ButtonRestartClick();
    // The journal page's progress table from the terminals' journal readers.
    void RefreshJournalProgress();

    // Chooses the export file for a proposed name; an empty answer cancels. Tests replace it.
    using SaveFileChooser = std::function<QString(const QString &proposedName)>;
    static void SetSaveFileChooser(SaveFileChooser chooser);

    QTabWidget *PageControl1 = nullptr;
    QWidget *TabSheetMon = nullptr;
    QSplitter *SplitterMon = nullptr;
    QTreeWidget *TreeViewMon = nullptr;
    TDrawGrid *GridMon = nullptr;
    QWidget *TabSheetLog = nullptr;
    QPlainTextEdit *MemoLog = nullptr;
    QWidget *TabSheetJournal = nullptr;
    QLabel *LabelTermJournal = nullptr;
    QComboBox *ComboBoxTermJournal = nullptr;
    QWidget *UpDownTermJournal = nullptr;
    QPushButton *ButtonReadJournal = nullptr;
    QPushButton *ButtonSaveJournal = nullptr;
    QTableWidget *GridJournalRead = nullptr; // reading progress per terminal
    QTableWidget *GridJournal = nullptr;
    QWidget *TabSheetConfig = nullptr;
    TFrameSrConfig *FrameSrConfig1 = nullptr;
    QPushButton *ButtonSave = nullptr;
    QPushButton *ButtonRestart = nullptr;

protected:
    void customEvent(QEvent *event) override;

private:
    void buildMonitorPage();
    void buildLogPage();
    void buildJournalPage();
    void buildConfigPage();
    bool configAllowed() const;
    void FormCreate();
    void cycleDone();
    void redrawValues();
    TJournal *chosenJournal(int *termNo) const;
    void fillJournalProgressRows();

    TDataModuleField &m_module;
    TConvField *m_field = nullptr;
    bool m_treeBuilt = false;
    MonitorSelection m_selection;
    QTreeWidgetItem *m_portsNode = nullptr;
    QTreeWidgetItem *m_termsNode = nullptr;
    QTreeWidgetItem *m_convsNode = nullptr;
    // Per terminal: the journal read serial when the operator forced a read, until it completes.
    std::vector<std::optional<unsigned long long>> m_forcedFrom;
};
