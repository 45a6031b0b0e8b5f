#pragma once

#include "TConvDbTable.h"
#include "TProcessModule.h"

#include <QWidget>

#include <functional>

class QDateEdit;
class QLabel;
class QLineEdit;
class QTableView;
class QToolButton;
class TMainConfig;

// The hour statistics editor: the stored hour rows of one conveyor and one day, whose production,
// working and standstill times an operator with the database right may correct after giving the
// modification password once per run. A correction keeps the row's CHECKSUM, so every display that
// checks it shows the row as altered, and is recorded in the system log and in the audit file of the
// configuration root.
class TFormConvDb : public QWidget, public TProcessModule<TFormConvDb>
{
    Q_OBJECT
public:
    // The settings give the modification password and the current rights; they outlive the window.
    explicit TFormConvDb(TMainConfig *config, QWidget *parent = nullptr);
    ~TFormConvDb() override;

    static constexpr const char *kAuditFile = "ConvDbAudit.txt";
    static const char *const SelectSql;
    static const char *const UpdateSql;
    static const char *const RereadSql;

    // Asks for the modification password; false when the box was cancelled. Tests replace it.
    std::function<bool(QString *password)> AskPassword;
    // Who corrects: the logged-in operator, set by the main window at every login and logout. Another
    // operator gives the modification password again.
    void SetOperatorName(const QString &name);
    QString OperatorName() const { return m_operatorName; }

    void ButtonRefreshClick();
    void ButtonDatePrevClick(int step);
    // Writes the row being edited, after the rights and the password allow it; false when refused.
    bool Post();
    void Cancel();
    // The rights may have been taken away (logout): without the database right the window closes,
    // drops an unsaved edit and forgets the password given.
    void ApplyRights();

    QToolButton *ButtonDatePrev = nullptr;
    QLabel *LabelDate = nullptr;
    QDateEdit *DateTimePicker1 = nullptr;
    QLabel *LabelConv = nullptr;
    QLineEdit *EditConv = nullptr;
    QWidget *UpDownConv = nullptr;
    QToolButton *ButtonDateNext = nullptr;
    QToolButton *ButtonRefresh = nullptr;
    QWidget *DBNavigator1 = nullptr;
    QToolButton *NavFirst = nullptr;
    QToolButton *NavPrior = nullptr;
    QToolButton *NavNext = nullptr;
    QToolButton *NavLast = nullptr;
    QToolButton *NavPost = nullptr;
    QToolButton *NavCancel = nullptr;
    QTableView *GridConv = nullptr;
    TConvDbTable *TableConv = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate();
    bool TableConvBeforePost();
    void RefreshAction();
    void StepConv(int step);
    void MoveTo(int row);
    void UpdateNavigator();
    void Posted(const TConvDbTable::Row &written, const TConvDbTable::Row &stored);
    bool HasWriteRight() const;

    TMainConfig *m_config;
    QString m_rememberedPassword;
    QString m_operatorName;
};
