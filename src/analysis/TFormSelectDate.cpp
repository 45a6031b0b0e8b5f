/*
 * A dialog for choosing a day and a shift of a scheduler. Each time it is shown, it refills the
 * shift list from the scheduler and selects the scheduler's current day and item. OK, a double
 * click on a shift, or activating a date writes the calendar day and the selected row back to the
 * scheduler, then accepts. Without a scheduler the list stays empty and OK simply accepts.
 */
#include "TFormSelectDate.h"

#include "SrDateTime.h"
#include "SrDialogButtons.h"
#include "TSheduler.h"

#include <QCalendarWidget>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

TFormSelectDate::TFormSelectDate(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormSelectDate"));
    setWindowTitle(QStringLiteral("Выбор даты"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto *layout = new QVBoxLayout(this);
    auto *columns = new QHBoxLayout();
    layout->addLayout(columns);

    auto *dateColumn = new QVBoxLayout();
    dateColumn->addWidget(new QLabel(QStringLiteral("Дата"), this));
    Calendar = new QCalendarWidget(this);
    Calendar->setObjectName(QStringLiteral("Calendar"));
    // Russian month and day names, with weeks starting on Monday.
    Calendar->setLocale(QLocale(QLocale::Russian, QLocale::Russia));
    Calendar->setFirstDayOfWeek(Qt::Monday);
    Calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    dateColumn->addWidget(Calendar);
    columns->addLayout(dateColumn);

    auto *dutyColumn = new QVBoxLayout();
    dutyColumn->addWidget(new QLabel(QStringLiteral("Смены"), this));
    ListBoxDuties = new QListWidget(this);
    ListBoxDuties->setObjectName(QStringLiteral("ListBoxDuties"));
    ListBoxDuties->setMinimumWidth(160);
    dutyColumn->addWidget(ListBoxDuties);
    columns->addLayout(dutyColumn);

    // Creates the two buttons and stores them in ButtonOk and ButtonCancel, which the connections
    // below need.
    AddOkCancelRow(this, layout, QStringLiteral("OK"), &ButtonOk, &ButtonCancel);
    connect(ButtonOk, &QPushButton::clicked, this, &TFormSelectDate::ButtonOkClick);
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    // A double click on a shift or a day is the choice itself.
    connect(ListBoxDuties, &QListWidget::itemDoubleClicked, this, &TFormSelectDate::ButtonOkClick);
    connect(Calendar, &QCalendarWidget::activated, this, &TFormSelectDate::ButtonOkClick);

    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TFormSelectDate::showEvent(QShowEvent *event)
{
    // The list is refilled on every showing, so shifts changed since the last showing appear; the
    // dialog is then centered on the primary screen's free area.
    FormShow();
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    QDialog::showEvent(event);
}

void TFormSelectDate::FormShow()
{
    ListBoxDuties->clear();
    if (!m_sheduler)
        return;
    for (int i = 0; i < m_sheduler->Count(); ++i)
        ListBoxDuties->addItem(m_sheduler->GetItem(i)->Title());
    Calendar->setSelectedDate(SrDateTime::toDate(m_sheduler->Day()));
    // A current item of -1 leaves no row selected.
    ListBoxDuties->setCurrentRow(m_sheduler->ItemIndex());
}

void TFormSelectDate::ButtonOkClick()
{
    if (m_sheduler) {
        m_sheduler->SetDay(SrDateTime::fromDate(Calendar->selectedDate()));
        // No entry selected gives the whole day (item 0).
        m_sheduler->SelectItem(ListBoxDuties->currentRow());
    }
    accept();
}

void TFormSelectDate::keyPressEvent(QKeyEvent *event)
{
    // Escape goes through the Cancel button, so it rejects in the same way as a click.
    if (event->key() == Qt::Key_Escape) {
        ButtonCancel->click();
        return;
    }
    QDialog::keyPressEvent(event);
}
