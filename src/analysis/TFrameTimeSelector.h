#pragma once

#include "SrDateTime.h"

#include <QDate>
#include <QGroupBox>

class QComboBox;
class QDateEdit;
class QLabel;
class QRadioButton;
class QSpinBox;
class QToolButton;
class TSheduler;

// The interval a report or a chart covers: a shift, a day (or several), a month, a year or a free
// interval, turned into a half-open [start, end) and into the caption a report prints. The selector is
// attached to a schedule it does not own; in shift mode it places that schedule and moves its selection.
class TFrameTimeSelector : public QGroupBox
{
    Q_OBJECT
public:
    enum TMode { tmNone = -1, tmDuty = 0, tmDay, tmMonth, tmYear, tmManual };

    static constexpr int MinYear = 2016;
    static constexpr int MaxYear = 3000;

    explicit TFrameTimeSelector(QWidget *parent = nullptr);

    void SetSheduler(TSheduler *sheduler);
    TSheduler *Sheduler() const { return m_sheduler; }

    // The interval of the current fields; places the schedule on the fields' date. False, with the
    // reason in Russian in *error and nothing changed, when the fields name no day that exists or when a
    // free interval does not end at least one hour after it starts.
    bool GetInterval(TDateTime &start, TDateTime &end, QString *error = nullptr);
    // The caption of the current fields; empty when no mode is chosen or the fields name no real day.
    QString IntervalCaption() const;
    // Day, month and year of the moment into the fields (years outside MinYear..MaxYear are not shown).
    void ShowDate(TDateTime moment);

    TMode Mode() const;
    void SetMode(TMode mode);
    // The date of the day, month and year fields; invalid when that day does not exist.
    QDate FieldsDate() const;
    // The date the current mode reads: FieldsDate, but in month and year modes, whose day field is
    // hidden, a day beyond the month's end counts as its last day.
    QDate ModeDate() const;
    int DayCount() const;

    void RadioButtonDutyClick();
    void ButtonPrevClick();
    void ButtonCurrentClick();
    void ButtonNextClick();

    QRadioButton *RadioButtonDuty = nullptr;
    QRadioButton *RadioButtonDay = nullptr;
    QRadioButton *RadioButtonMonth = nullptr;
    QRadioButton *RadioButtonYear = nullptr;
    QRadioButton *RadioButtonManual = nullptr;
    QComboBox *ComboBoxDuties = nullptr;
    QSpinBox *EditDay = nullptr;
    QLabel *LabelDayCount = nullptr;
    QSpinBox *EditDayCount = nullptr;
    QComboBox *ComboBoxMonth = nullptr;
    QSpinBox *EditYear = nullptr;
    QWidget *PanelManual = nullptr;
    QDateEdit *DateTimePickerD1 = nullptr;
    QSpinBox *EditH1 = nullptr;
    QDateEdit *DateTimePickerD2 = nullptr;
    QSpinBox *EditH2 = nullptr;
    QWidget *PanelNavi = nullptr;
    QToolButton *ToolButtonPrev = nullptr;
    QToolButton *ToolButtonCurrent = nullptr;
    QToolButton *ToolButtonNext = nullptr;

Q_SIGNALS:
    // The operator stepped or reset the interval with the navigation buttons.
    void IntervalChanged();

private:
    void step(int direction);
    void selectDutyEntry();
    bool syncShedulerToFields(QString *error);
    static QString invalidDateText(int day, int month, int year);

    TSheduler *m_sheduler = nullptr;
};
