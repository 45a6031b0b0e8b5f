#pragma once

#include <QDialog>

class QCalendarWidget;
class QListWidget;
class QPushButton;
class TSheduler;

// Picks the day and the item (whole day or one shift) of a schedule: the shift the workspace shows.
// The schedule changes only when the dialog closes with OK.
class TFormSelectDate : public QDialog
{
    Q_OBJECT
public:
    explicit TFormSelectDate(QWidget *parent = nullptr);

    // The schedule the dialog reads when shown and sets on OK (not owned).
    void SetSheduler(TSheduler *sheduler) { m_sheduler = sheduler; }
    TSheduler *Sheduler() const { return m_sheduler; }

    QCalendarWidget *Calendar = nullptr;
    QListWidget *ListBoxDuties = nullptr;
    QPushButton *ButtonOk = nullptr;
    QPushButton *ButtonCancel = nullptr;

    void FormShow();
    void ButtonOkClick();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override; // FormKeyPress

private:
    TSheduler *m_sheduler = nullptr;
};
