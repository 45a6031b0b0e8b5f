/*
 * Provides a group box for choosing a time interval in one of five modes: a schedule shift, a day
 * or run of days, a month, a year, or free start and end hours. GetInterval turns the fields into
 * a start and an end. The radio group decides which fields are visible. The arrow buttons step the
 * shown date by the mode's unit, and the middle button jumps to now; each then emits
 * IntervalChanged. The schedule given to SetSheduler fills the shift list from its items after the
 * first, and stepping and GetInterval move its day. Years are kept within MinYear..MaxYear, and
 * steps that would leave that range are dropped.
 */
#include "TFrameTimeSelector.h"

#include "TMsgBox.h"
#include "TSheduler.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// A single Russian locale, built on first use, supplies month names whatever the system locale is.
const QLocale &russian()
{
    static const QLocale locale(QLocale::Russian, QLocale::Russia);
    return locale;
}

// "dd mmmm yyyy": after a day number the month takes the genitive ("05 марта 2024"), alone the
// nominative ("март 2024"), as Russian writes dates.
QString dayText(const QDate &d)
{
    return QStringLiteral("%1 %2 %3")
        .arg(d.day(), 2, 10, QLatin1Char('0'))
        .arg(russian().monthName(d.month(), QLocale::LongFormat))
        .arg(d.year());
}

QString monthText(const QDate &d)
{
    return russian().standaloneMonthName(d.month(), QLocale::LongFormat) + QLatin1Char(' ') +
           QString::number(d.year());
}

// Builds a spin box limited to min..max. Group separators are turned off so a year reads 2024, not
// 2 024.
QSpinBox *numberEdit(QWidget *parent, const QString &name, int min, int max, int value, const QString &hint)
{
    auto *e = new QSpinBox(parent);
    e->setObjectName(name);
    e->setRange(min, max);
    e->setValue(value);
    e->setToolTip(hint);
    e->setGroupSeparatorShown(false);
    return e;
}

QDateEdit *datePicker(QWidget *parent, const QString &name, const QString &hint)
{
    auto *e = new QDateEdit(parent);
    e->setObjectName(name);
    e->setCalendarPopup(true);
    e->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    e->setToolTip(hint);
    // Starts at today; SetSheduler later moves both manual pickers to the schedule's selection
    // day.
    e->setDate(QDate::currentDate());
    // The whole date with its year, whatever room the panel has.
    e->setMinimumWidth(e->sizeHint().width());
    return e;
}

QToolButton *naviButton(QWidget *parent, const QString &name, Qt::ArrowType arrow, const QString &text,
                        const QString &hint)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    // Shows an arrow when one is given, and the text otherwise.
    if (arrow != Qt::NoArrow)
        b->setArrowType(arrow);
    else
        b->setText(text);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    return b;
}
} // namespace

TFrameTimeSelector::TFrameTimeSelector(QWidget *parent) : QGroupBox(parent)
{
    setObjectName(QStringLiteral("FrameTimeSelector"));
    setTitle(QStringLiteral(" Интервал времени "));

    auto radio = [this](const QString &name, const QString &caption) {
        auto *r = new QRadioButton(caption, this);
        r->setObjectName(name);
        return r;
    };
    RadioButtonDuty = radio(QStringLiteral("RadioButtonDuty"), QStringLiteral("Смена"));
    RadioButtonDay = radio(QStringLiteral("RadioButtonDay"), QStringLiteral("Сутки"));
    RadioButtonMonth = radio(QStringLiteral("RadioButtonMonth"), QStringLiteral("Месяц"));
    RadioButtonYear = radio(QStringLiteral("RadioButtonYear"), QStringLiteral("Год"));
    RadioButtonManual = radio(QStringLiteral("RadioButtonManual"), QStringLiteral("Произвольно"));
    auto *modes = new QButtonGroup(this);
    // The button ids equal the TMode values, and SetMode indexes its own button array by TMode in
    // this same order.
    modes->addButton(RadioButtonDuty, tmDuty);
    modes->addButton(RadioButtonDay, tmDay);
    modes->addButton(RadioButtonMonth, tmMonth);
    modes->addButton(RadioButtonYear, tmYear);
    modes->addButton(RadioButtonManual, tmManual);
    // Day mode is the default; the RadioButtonDutyClick call at the end of the constructor shows
    // its fields.
    RadioButtonDay->setChecked(true);

    ComboBoxDuties = new QComboBox(this);
    ComboBoxDuties->setObjectName(QStringLiteral("ComboBoxDuties"));
    // Allows 1..31 in every month, so FieldsDate can form an impossible date such as 31 February;
    // callers report it as invalid.
    EditDay = numberEdit(this, QStringLiteral("EditDay"), 1, 31, 1, QStringLiteral("День месяца"));
    LabelDayCount = new QLabel(QStringLiteral("Кол-во"), this);
    LabelDayCount->setObjectName(QStringLiteral("LabelDayCount"));
    // A negative count reaches back before the chosen day. GetInterval and IntervalCaption both
    // treat -1, 0 and 1 as a single day.
    EditDayCount = numberEdit(this, QStringLiteral("EditDayCount"), -31, 31, 1,
                              QStringLiteral("Количество дней (может быть отрицательным)"));
    LabelDayCount->setBuddy(EditDayCount);
    ComboBoxMonth = new QComboBox(this);
    ComboBoxMonth->setObjectName(QStringLiteral("ComboBoxMonth"));
    ComboBoxMonth->addItems({QStringLiteral("Январь"), QStringLiteral("Февраль"), QStringLiteral("Март"),
                             QStringLiteral("Апрель"), QStringLiteral("Май"), QStringLiteral("Июнь"),
                             QStringLiteral("Июль"), QStringLiteral("Август"), QStringLiteral("Сентябрь"),
                             QStringLiteral("Октябрь"), QStringLiteral("Ноябрь"), QStringLiteral("Декабрь")});
    // Index 0 is January; FieldsDate and ModeDate add 1 to get the month number.
    ComboBoxMonth->setCurrentIndex(0);
    ComboBoxMonth->setToolTip(QStringLiteral("Месяц года"));
    // The year shows MinYear until ShowDate sets a real one.
    EditYear = numberEdit(this, QStringLiteral("EditYear"), MinYear, MaxYear, MinYear, QStringLiteral("Год"));

    PanelManual = new QWidget(this);
    PanelManual->setObjectName(QStringLiteral("PanelManual"));
    DateTimePickerD1 =
        datePicker(PanelManual, QStringLiteral("DateTimePickerD1"), QStringLiteral("Начальный день"));
    // The start hour is inclusive and the end hour exclusive: 05.03 at 8 to 05.03 at 20 covers the
    // twelve hours 8 to 19.
    EditH1 = numberEdit(PanelManual, QStringLiteral("EditH1"), 0, 23, 0,
                        QStringLiteral("Начальный час (включительно)"));
    DateTimePickerD2 =
        datePicker(PanelManual, QStringLiteral("DateTimePickerD2"), QStringLiteral("Конечный день"));
    EditH2 = numberEdit(PanelManual, QStringLiteral("EditH2"), 0, 23, 0,
                        QStringLiteral("Конечный час (не включая)"));
    auto *manual = new QGridLayout(PanelManual);
    manual->setContentsMargins(0, 0, 0, 0);
    manual->addWidget(new QLabel(QStringLiteral("Начало"), PanelManual), 0, 0);
    manual->addWidget(DateTimePickerD1, 0, 1);
    manual->addWidget(EditH1, 0, 2);
    manual->addWidget(new QLabel(QStringLiteral("ч"), PanelManual), 0, 3);
    manual->addWidget(new QLabel(QStringLiteral("Окончание"), PanelManual), 1, 0);
    manual->addWidget(DateTimePickerD2, 1, 1);
    manual->addWidget(EditH2, 1, 2);
    manual->addWidget(new QLabel(QStringLiteral("ч"), PanelManual), 1, 3);
    manual->setColumnStretch(1, 1);

    PanelNavi = new QWidget(this);
    PanelNavi->setObjectName(QStringLiteral("PanelNavi"));
    ToolButtonPrev = naviButton(PanelNavi, QStringLiteral("ToolButtonPrev"), Qt::LeftArrow, QString(),
                                QStringLiteral("Предыдущий интервал"));
    ToolButtonCurrent = naviButton(PanelNavi, QStringLiteral("ToolButtonCurrent"), Qt::NoArrow,
                                   QStringLiteral("●"), QStringLiteral("Текущий интервал"));
    ToolButtonNext = naviButton(PanelNavi, QStringLiteral("ToolButtonNext"), Qt::RightArrow, QString(),
                                QStringLiteral("Следующий интервал"));
    auto *navi = new QHBoxLayout(PanelNavi);
    navi->setContentsMargins(0, 0, 0, 0);
    navi->addStretch(1);
    navi->addWidget(ToolButtonPrev);
    navi->addWidget(ToolButtonCurrent);
    navi->addWidget(ToolButtonNext);
    navi->addStretch(1);

    auto *modeRows = new QGridLayout;
    modeRows->addWidget(RadioButtonDuty, 0, 0);
    modeRows->addWidget(RadioButtonDay, 0, 1);
    modeRows->addWidget(RadioButtonMonth, 0, 2);
    modeRows->addWidget(RadioButtonYear, 1, 0);
    modeRows->addWidget(RadioButtonManual, 1, 1, 1, 2);
    auto *dayRow = new QHBoxLayout;
    dayRow->addWidget(EditDay);
    dayRow->addStretch(1);
    dayRow->addWidget(LabelDayCount);
    dayRow->addWidget(EditDayCount);
    auto *monthRow = new QHBoxLayout;
    monthRow->addWidget(ComboBoxMonth, 1);
    monthRow->addWidget(EditYear);
    auto *col = new QVBoxLayout(this);
    col->addLayout(modeRows);
    col->addWidget(ComboBoxDuties);
    col->addLayout(dayRow);
    col->addLayout(monthRow);
    // The two panels share one place: exactly one of them is shown.
    col->addWidget(PanelManual);
    col->addWidget(PanelNavi);

    // Toggled rather than clicked: a mode set from code shows its fields as well.
    connect(modes, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        // Only the newly checked button reacts, because the button that loses its check also emits
        // idToggled with checked false. RadioButtonDutyClick updates the fields for whichever mode
        // is now checked.
        if (checked)
            RadioButtonDutyClick();
    });
    connect(ToolButtonPrev, &QToolButton::clicked, this, &TFrameTimeSelector::ButtonPrevClick);
    connect(ToolButtonCurrent, &QToolButton::clicked, this, &TFrameTimeSelector::ButtonCurrentClick);
    connect(ToolButtonNext, &QToolButton::clicked, this, &TFrameTimeSelector::ButtonNextClick);

    // RadioButtonDutyClick then sets the visibility of every mode field to match day mode.
    ComboBoxDuties->hide();
    PanelManual->hide();
    RadioButtonDutyClick();
}

TFrameTimeSelector::TMode TFrameTimeSelector::Mode() const
{
    if (RadioButtonDuty->isChecked())
        return tmDuty;
    if (RadioButtonDay->isChecked())
        return tmDay;
    if (RadioButtonMonth->isChecked())
        return tmMonth;
    if (RadioButtonYear->isChecked())
        return tmYear;
    if (RadioButtonManual->isChecked())
        return tmManual;
    // tmNone is returned only when no button is checked.
    return tmNone;
}

void TFrameTimeSelector::SetMode(TMode mode)
{
    QRadioButton *buttons[] = {RadioButtonDuty, RadioButtonDay, RadioButtonMonth, RadioButtonYear,
                               RadioButtonManual};
    // A mode outside tmDuty..tmManual checks no button, but the visible fields are still
    // refreshed.
    if (mode >= tmDuty && mode <= tmManual)
        buttons[mode]->setChecked(true);
    RadioButtonDutyClick();
}

void TFrameTimeSelector::SetSheduler(TSheduler *sheduler)
{
    m_sheduler = sheduler;
    ComboBoxDuties->clear();
    // Schedule item 0 is the whole day and gets no entry, so list entry i-1 stands for schedule
    // item i.
    if (m_sheduler)
        for (int i = 1; i < m_sheduler->Count(); ++i)
            ComboBoxDuties->addItem(m_sheduler->GetItem(i)->Title());
    const bool hasShifts = ComboBoxDuties->count() > 0;
    RadioButtonDuty->setEnabled(hasShifts);
    // Without shifts, shift mode cannot be used: its button is disabled, and a checked shift mode
    // falls back to day mode.
    if (!hasShifts && Mode() == tmDuty)
        SetMode(tmDay);
    if (hasShifts)
        selectDutyEntry();
    else
        ComboBoxDuties->hide();
    if (m_sheduler) {
        // The manual pickers start on the schedule's selection day and end on the next day, giving
        // a one-day interval.
        const QDate start = SrDateTime::toDate(m_sheduler->SelectionStart());
        DateTimePickerD1->setDate(start);
        DateTimePickerD2->setDate(start.addDays(1));
        // A shift may belong to the next production day (a night shift after its start); the day,
        // month and year modes mean the calendar's day of the present moment.
        ShowDate(Mode() == tmDuty ? m_sheduler->Day() : SrDateTime::now());
    }
    // Refreshes visibility, since the shift list's entries may have changed.
    RadioButtonDutyClick();
}

// Puts the list on the schedule's selected item. With the whole day (item 0) or no schedule the
// index is -1, and no entry is current.
void TFrameTimeSelector::selectDutyEntry()
{
    // Item 0, the whole day, has no entry.
    ComboBoxDuties->setCurrentIndex(m_sheduler ? m_sheduler->ItemIndex() - 1 : -1);
}

void TFrameTimeSelector::ShowDate(TDateTime moment)
{
    const QDate d = SrDateTime::toDate(moment);
    // A date that is invalid or outside MinYear..MaxYear leaves all three fields as they were,
    // because the year box could not hold it.
    if (!d.isValid() || d.year() < MinYear || d.year() > MaxYear)
        return;
    EditDay->setValue(d.day());
    ComboBoxMonth->setCurrentIndex(d.month() - 1);
    EditYear->setValue(d.year());
}

QDate TFrameTimeSelector::FieldsDate() const
{
    // The values are taken as they are: day 31 in a 30-day month gives an invalid QDate, not a
    // date rolled over into the next month.
    return QDate(EditYear->value(), ComboBoxMonth->currentIndex() + 1, EditDay->value());
}

QDate TFrameTimeSelector::ModeDate() const
{
    const TMode mode = Mode();
    if (mode != tmMonth && mode != tmYear)
        return FieldsDate();
    // The day field is hidden in these modes: a day the chosen month lacks (31 kept from January when
    // February is picked) must not make the month unusable.
    const QDate first(EditYear->value(), ComboBoxMonth->currentIndex() + 1, 1);
    // For example, day 31 with February 2024 gives 29 February 2024.
    return QDate(first.year(), first.month(), std::min(EditDay->value(), first.daysInMonth()));
}

int TFrameTimeSelector::DayCount() const
{
    return EditDayCount->value();
}

QString TFrameTimeSelector::invalidDateText(int day, int month, int year)
{
    // For example, day 31, month 2 and year 2023 read 'Неверная дата: 31.02.2023'.
    return QStringLiteral("Неверная дата: %1.%2.%3")
        .arg(day, 2, 10, QLatin1Char('0'))
        .arg(month, 2, 10, QLatin1Char('0'))
        .arg(year);
}

void TFrameTimeSelector::RadioButtonDutyClick()
{
    const TMode mode = Mode();
    // Exactly one of the manual panel and the navigation panel is visible, because manual mode has
    // nothing to step.
    PanelManual->setVisible(mode == tmManual);
    PanelNavi->setVisible(mode != tmManual);
    // The shift list is shown only in shift mode, and only when it has entries to choose from.
    ComboBoxDuties->setVisible(mode == tmDuty && ComboBoxDuties->count() > 0);
    // Day and shift modes show day, month and year; month mode hides the day; year mode shows only
    // the year; manual mode hides all three.
    const bool day = mode == tmDuty || mode == tmDay;
    EditDay->setVisible(day);
    LabelDayCount->setVisible(mode == tmDay);
    EditDayCount->setVisible(mode == tmDay);
    ComboBoxMonth->setVisible(day || mode == tmMonth);
    EditYear->setVisible(day || mode == tmMonth || mode == tmYear);
}

void TFrameTimeSelector::ButtonCurrentClick()
{
    const TDateTime moment = SrDateTime::now();
    // In every mode the schedule moves to the present moment before the mode's own handling.
    if (m_sheduler)
        m_sheduler->SetDay(moment);
    // The day count resets to 1 in every mode, so a jump to now always shows a single day.
    EditDayCount->setValue(1);
    const QDate today = SrDateTime::toDate(moment);
    switch (Mode()) {
    case tmDuty:
        if (m_sheduler) {
            m_sheduler->SelectCurrent();
            selectDutyEntry();
            // In shift mode the fields show the schedule's production day, which can differ from
            // the calendar day of now.
            ShowDate(m_sheduler->Day());
        }
        break;
    case tmDay:
        ShowDate(moment);
        break;
    case tmMonth:
        ComboBoxMonth->setCurrentIndex(today.month() - 1);
        EditYear->setValue(today.year());
        break;
    case tmYear:
        EditYear->setValue(today.year());
        break;
    case tmManual:
    case tmNone:
        break;
    }
    // Emitted in every mode, including manual mode, where no field changed.
    Q_EMIT IntervalChanged();
}

void TFrameTimeSelector::ButtonPrevClick()
{
    step(-1);
}

void TFrameTimeSelector::ButtonNextClick()
{
    step(1);
}

bool TFrameTimeSelector::syncShedulerToFields(QString *error)
{
    // The schedule is shared with the other selector and the workspace may have moved it: stepping
    // starts from the shift the operator sees in the fields, not from whatever the schedule last held.
    const QDate date = FieldsDate();
    // An impossible date in the fields is reported and never passed to the schedule.
    if (!date.isValid()) {
        if (error)
            *error = invalidDateText(EditDay->value(), ComboBoxMonth->currentIndex() + 1, EditYear->value());
        return false;
    }
    m_sheduler->SetDay(SrDateTime::fromDate(date));
    // List index -1, with nothing selected, becomes schedule item 0, the whole day.
    m_sheduler->SelectItem(ComboBoxDuties->currentIndex() + 1);
    return true;
}

void TFrameTimeSelector::step(int direction)
{
    const TMode mode = Mode();
    QString error;
    if (mode == tmDuty) {
        if (!m_sheduler)
            return;
        if (!syncShedulerToFields(&error)) {
            TMsgBox::error(this, error);
            return;
        }
        // Day and item are saved so that a step past the allowed years can be undone.
        const TDateTime before = m_sheduler->Day();
        const int index = m_sheduler->ItemIndex();
        // Only the sign of direction matters in shift mode; its size is ignored.
        if (direction < 0)
            m_sheduler->SelectPrev();
        else
            m_sheduler->SelectNext();
        const int year = SrDateTime::toDate(m_sheduler->Day()).year();
        if (year < MinYear || year > MaxYear) {
            // The fields cannot show that day: stay where we were.
            m_sheduler->SetDay(before);
            m_sheduler->SelectItem(index);
            return;
        }
        // The list and the date fields follow the schedule's new item and day.
        selectDutyEntry();
        ShowDate(m_sheduler->Day());
        Q_EMIT IntervalChanged();
        return;
    }
    // Manual mode has no step, and its navigation panel is hidden anyway.
    if (mode == tmManual || mode == tmNone)
        return;
    // Month and year modes clamp the day. From 31 January 2024 in month mode, addMonths gives 29
    // February 2024, and ShowDate then writes 29 into the hidden day field.
    const QDate date = ModeDate();
    if (!date.isValid()) {
        TMsgBox::error(
            this, invalidDateText(EditDay->value(), ComboBoxMonth->currentIndex() + 1, EditYear->value()));
        return;
    }
    QDate next = date;
    if (mode == tmDay)
        next = date.addDays(direction);
    else if (mode == tmMonth)
        next = date.addMonths(direction);
    else if (mode == tmYear)
        next = date.addYears(direction);
    // A step past MinYear..MaxYear is dropped silently, and the fields and the schedule stay as
    // they were.
    if (next.year() < MinYear || next.year() > MaxYear)
        return;
    // Outside shift mode only the schedule's day moves; its selected item is left alone.
    if (m_sheduler)
        m_sheduler->SetDay(SrDateTime::fromDate(next));
    ShowDate(SrDateTime::fromDate(next));
    Q_EMIT IntervalChanged();
}

bool TFrameTimeSelector::GetInterval(TDateTime &start, TDateTime &end, QString *error)
{
    const TMode mode = Mode();
    if (mode == tmManual) {
        // Each end is the picked day plus whole hours: 05.03 with hour 8 gives 05.03 08:00.
        const TDateTime s =
            SrDateTime::fromDate(DateTimePickerD1->date()) + EditH1->value() * SrDateTime::oneHour;
        const TDateTime e =
            SrDateTime::fromDate(DateTimePickerD2->date()) + EditH2->value() * SrDateTime::oneHour;
        // A reversed or empty interval has no hours to draw or sum, and the time axes divide by them.
        if (e <= s) {
            if (error)
                *error = QStringLiteral("Окончание интервала должно быть позже его начала.");
            return false;
        }
        // Both sides go through normalize, the same form in which start and end are returned.
        if (SrDateTime::normalize(e - s) < SrDateTime::normalize(SrDateTime::oneHour)) {
            if (error)
                *error = QStringLiteral("Интервал должен быть не короче одного часа.");
            return false;
        }
        // Manual mode still moves the schedule to the date in the hidden day fields when that date
        // is valid; the returned interval does not depend on it.
        const QDate date = FieldsDate();
        if (m_sheduler && date.isValid())
            m_sheduler->SetDay(SrDateTime::fromDate(date));
        start = SrDateTime::normalize(s);
        end = SrDateTime::normalize(e);
        return true;
    }
    // All other modes start from ModeDate, so an impossible date fails here before the schedule is
    // touched.
    const QDate date = ModeDate();
    if (!date.isValid()) {
        if (error)
            *error = invalidDateText(EditDay->value(), ComboBoxMonth->currentIndex() + 1, EditYear->value());
        return false;
    }
    const TDateTime day = SrDateTime::fromDate(date);
    // The schedule moves to the chosen day before the shift is read from it.
    if (m_sheduler)
        m_sheduler->SetDay(day);
    switch (mode) {
    case tmDuty: {
        // List index -1 gives item 0, the whole day, and the schedule is switched to that item as
        // well.
        int k = ComboBoxDuties->currentIndex() + 1;
        if (k == 0 && m_sheduler)
            m_sheduler->SelectWholeDay();
        const TDuty *duty = m_sheduler ? m_sheduler->GetItem(k) : nullptr;
        if (duty) {
            start = duty->Start();
            end = duty->End();
        } else {
            start = day;
            end = day + 1.0;
        }
        break;
    }
    case tmDay: {
        start = day;
        end = day + 1.0;
        // A count of 3 on 05.03 gives 05.03 to 08.03. A count of -3 gives 03.03 to 06.03, with the
        // chosen day last. Counts of -1, 0 and 1 all give the single day.
        const int c = DayCount();
        if (c > 1)
            end += c - 1;
        if (c < -1)
            start += c + 1;
        break;
    }
    case tmMonth: {
        // The month runs from its first day to the first day of the next month, so December ends
        // on 1 January of the following year.
        const QDate first(date.year(), date.month(), 1);
        start = SrDateTime::fromDate(first);
        end = SrDateTime::fromDate(first.addMonths(1));
        break;
    }
    case tmYear: {
        const QDate first(date.year(), 1, 1);
        start = SrDateTime::fromDate(first);
        end = SrDateTime::fromDate(first.addYears(1));
        break;
    }
    // tmManual returned above and never reaches this; tmNone falls back to the single day.
    case tmManual:
    case tmNone:
        start = day;
        end = day + 1.0;
        break;
    }
    return true;
}

QString TFrameTimeSelector::IntervalCaption() const
{
    const TMode mode = Mode();
    if (mode == tmNone)
        return QString();
    // Manual mode returns a fixed word rather than its dates.
    if (mode == tmManual)
        return QStringLiteral("Произвольно");
    const QDate date = ModeDate();
    if (!date.isValid())
        return QString();
    switch (mode) {
    case tmDuty: {
        const int entry = ComboBoxDuties->currentIndex();
        // With no entry current, meaning the whole day, the caption ends in 'Сутки'.
        return dayText(date) + QStringLiteral(" - ") +
               (entry >= 0 ? ComboBoxDuties->itemText(entry) : QStringLiteral("Сутки"));
    }
    case tmDay: {
        const int c = DayCount();
        // A run of days shows only its length, so 3 and -3 both give '3 суток', without the day
        // itself.
        if (c >= 2)
            return QString::number(c) + QStringLiteral(" суток");
        if (c < -1)
            return QString::number(-c) + QStringLiteral(" суток");
        return QStringLiteral("Сутки ") + dayText(date);
    }
    case tmMonth:
        return QStringLiteral("Месяц ") + monthText(date);
    case tmYear:
        return QStringLiteral("Год ") + QString::number(date.year());
    case tmManual:
    case tmNone:
        break;
    }
    return QString();
}
