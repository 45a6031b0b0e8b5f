/*
 * Shows one conveyor's hourly records for one day and lets an operator with the right correct
 * their counters. A refresh reads the HOURSTAT rows through TDMDB::Execute into a TConvDbTable
 * shown in the grid. A cell edit stays open in the table until Post checks the write right and the
 * modification password and confirms the audit file opens; it then updates, rereads the stored row
 * and records the correction, and Posted closes the edit. Post is also triggered by leaving the
 * edited row, refreshing and closing the window. The remembered password is cleared when the
 * operator changes or the right is lost.
 */
#include "TFormConvDb.h"

#include "AddLog.h"
#include "SrInputDialog.h"
#include "TClock.h"
#include "TDMDB.h"
#include "TDbError.h"
#include "TMainConfig.h"
#include "TMsgBox.h"
#include "TSrConfigPaths.h"

#include <QCloseEvent>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

// The half-open range takes exactly the hours of one day, so midnight of the next day belongs to
// the next day.
const char *const TFormConvDb::SelectSql = "select * from HOURSTAT\n"
                                           "where (DT >= :DT1 and DT < :DT2) and CONV_ID = :CONV_ID\n"
                                           "order by DT";
// Only SUMM, WORKED and STOPPED are written; YMDH and CONV_ID only locate the row.
const char *const TFormConvDb::UpdateSql = "update HOURSTAT set\n"
                                           "SUMM=:SUMM,\n"
                                           "WORKED=:WORKED,\n"
                                           "STOPPED=:STOPPED\n"
                                           "where YMDH=:YMDH and CONV_ID=:CONV_ID";
// Run after the update, so that the audit and the grid show the values the server returns rather
// than the values that were sent.
const char *const TFormConvDb::RereadSql = "select * from HOURSTAT\n"
                                           "where YMDH=:YMDH and CONV_ID=:CONV_ID";

namespace {
// Up to 15 significant digits, without trailing zeros: 12.5 prints as "12.5".
QString number(double v)
{
    return QString::number(v, 'g', 15);
}

// One correction as the system log and the audit file record it. The audit file is the lasting trace:
// one tab-separated line per correction, appended, never rewritten.
void RecordCorrection(const QString &who, const TConvDbTable::Row &before, const TConvDbTable::Row &after)
{
    // One line per correction: a name from the plant file must not break the line or its fields.
    QString operatorName = who.isEmpty() ? QStringLiteral("-") : who;
    // A tab counts as Other_Control, so it is replaced as well and cannot split the audit fields.
    for (QChar &c : operatorName)
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    // The hour reads as day.month.year, the hour and "ч".
    const QString hour = after.dt.toString(QStringLiteral("dd.MM.yyyy hh")) + QStringLiteral(" ч");
    // The operator name is substituted last, so a '%' followed by digits in the name is never
    // taken for a placeholder.
    AddLog(QStringLiteral("Исправлена часовая запись: конвейер %1, %2, наработка %3 -> %4, время работы "
                          "%5 -> %6, простой %7 -> %8, оператор %9")
               .arg(after.convId)
               .arg(hour, number(before.summ), number(after.summ))
               .arg(before.worked)
               .arg(after.worked)
               .arg(before.stopped)
               .arg(after.stopped)
               .arg(operatorName));
    // Post already checked that this file opens, but if it fails now the correction is already in
    // the database and only its missing trace is logged.
    QFile file(ConfigPath(QString::fromLatin1(TFormConvDb::kAuditFile)));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        AddLog(QStringLiteral("Журнал исправлений не записан: ") + file.errorString());
        return;
    }
    // The time of writing, the operator, the row key and the day, then before->after for each
    // counter; the after values are the reread ones.
    const QString line =
        TClock::now().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")) + QLatin1Char('\t') + operatorName +
        QStringLiteral("\tCONV_ID=%1\tYMDH=%2\tDT=%3\tSUMM=%4->%5\tWORKED=%6->%7\tSTOPPED=%8->%9")
            .arg(after.convId)
            .arg(after.ymdh)
            .arg(after.dt.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")), number(before.summ),
                 number(after.summ))
            .arg(before.worked)
            .arg(after.worked)
            .arg(before.stopped)
            .arg(after.stopped) +
        QLatin1Char('\n');
    // Written as UTF-8, so a Cyrillic operator name survives.
    file.write(line.toUtf8());
}

// Line editors for the editable cells; a value the table refuses is explained once the editor closed.
class TConvDbDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Text equal to the cell's current value is not passed to setData, so opening and closing an
    // editor changes nothing. A refused value leaves the model as it was.
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        auto *table = static_cast<TConvDbTable *>(model);
        auto *edit = qobject_cast<QLineEdit *>(editor);
        if (!edit || edit->text() == index.data(Qt::EditRole).toString())
            return;
        if (table->setData(index, edit->text()))
            return;
        // The message is deferred by a zero-delay timer and guarded by QPointer, so it is skipped
        // if the window is gone by then. The error text is taken now, when the value is refused.
        QPointer<QWidget> owner(qobject_cast<QWidget *>(parent()));
        const QString text = table->LastError();
        QTimer::singleShot(0, owner, [owner, text] { TMsgBox::error(owner, text); });
    }
};

// A flat auto-raise button whose icon comes from the parent's style, so it follows the platform's
// look.
QToolButton *toolButton(QWidget *parent, const QString &name, const QString &hint,
                        QStyle::StandardPixmap icon)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setToolTip(hint);
    b->setIcon(parent->style()->standardIcon(icon));
    b->setAutoRaise(true);
    return b;
}
} // namespace

// The top row, from left to right: previous day, date, conveyor with its up-down buttons, next
// day, refresh, then the record navigator and a stretch. The grid below takes all remaining
// height.
TFormConvDb::TFormConvDb(TMainConfig *config, QWidget *parent) : QWidget(parent, Qt::Window), m_config(config)
{
    setObjectName(QStringLiteral("FormConvDb"));
    setWindowTitle(QStringLiteral("КАРНЕЛ-2 База данных"));
    setMinimumSize(740, 300);
    resize(820, 520);

    auto *top = new QWidget(this);
    top->setObjectName(QStringLiteral("PanelTop"));
    auto *row = new QHBoxLayout(top);
    ButtonDatePrev = toolButton(top, QStringLiteral("ButtonDatePrev"), QStringLiteral("Предыдущий день"),
                                QStyle::SP_ArrowLeft);
    row->addWidget(ButtonDatePrev);

    // Puts a caption above its field in a vertical box, adds the box to the top row and stores the
    // new label in the member passed by reference.
    auto labelled = [top, row](QLabel *&label, const QString &name, const QString &text, QWidget *field) {
        auto *box = new QVBoxLayout;
        label = new QLabel(text, top);
        label->setObjectName(name);
        box->addWidget(label);
        box->addWidget(field);
        row->addLayout(box);
    };
    DateTimePicker1 = new QDateEdit(top);
    DateTimePicker1->setObjectName(QStringLiteral("DateTimePicker1"));
    DateTimePicker1->setCalendarPopup(true);
    DateTimePicker1->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    DateTimePicker1->setToolTip(QStringLiteral("Дата для отбора записей"));
    labelled(LabelDate, QStringLiteral("LabelDate"), QStringLiteral("Дата"), DateTimePicker1);
    LabelDate->setToolTip(QStringLiteral("Дата для отбора записей"));

    auto *conv = new QWidget(top);
    auto *convRow = new QHBoxLayout(conv);
    convRow->setContentsMargins(0, 0, 0, 0);
    convRow->setSpacing(0);
    // Starts at conveyor 1, the lowest id that RefreshAction accepts.
    EditConv = new QLineEdit(QStringLiteral("1"), conv);
    EditConv->setObjectName(QStringLiteral("EditConv"));
    EditConv->setToolTip(QStringLiteral("Идентификатор конвейера"));
    EditConv->setMaximumWidth(70);
    convRow->addWidget(EditConv);
    // The up-down control steps 1..999; a larger number may still be typed.
    UpDownConv = new QWidget(conv);
    UpDownConv->setObjectName(QStringLiteral("UpDownConv"));
    auto *updown = new QVBoxLayout(UpDownConv);
    updown->setContentsMargins(0, 0, 0, 0);
    updown->setSpacing(0);
    auto *up = toolButton(UpDownConv, QStringLiteral("UpDownConvUp"), QString(), QStyle::SP_ArrowUp);
    auto *down = toolButton(UpDownConv, QStringLiteral("UpDownConvDown"), QString(), QStyle::SP_ArrowDown);
    for (QToolButton *b : {up, down}) {
        b->setIconSize(QSize(8, 8));
        b->setFixedSize(16, 12);
        updown->addWidget(b);
    }
    convRow->addWidget(UpDownConv);
    connect(up, &QToolButton::clicked, this, [this] { StepConv(1); });
    connect(down, &QToolButton::clicked, this, [this] { StepConv(-1); });
    labelled(LabelConv, QStringLiteral("LabelConv"), QStringLiteral("Конвейер"), conv);
    LabelConv->setToolTip(QStringLiteral("Идентификатор конвейера"));

    ButtonDateNext = toolButton(top, QStringLiteral("ButtonDateNext"), QStringLiteral("Следующий день"),
                                QStyle::SP_ArrowRight);
    row->addWidget(ButtonDateNext);
    ButtonRefresh = toolButton(top, QStringLiteral("ButtonRefresh"), QStringLiteral("Обновить таблицу"),
                               QStyle::SP_BrowserReload);
    ButtonRefresh->setText(QStringLiteral("Обновить"));
    ButtonRefresh->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    row->addWidget(ButtonRefresh);

    DBNavigator1 = new QWidget(top);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    auto *nav = new QHBoxLayout(DBNavigator1);
    nav->setContentsMargins(0, 0, 0, 0);
    nav->setSpacing(0);
    NavFirst = toolButton(DBNavigator1, QStringLiteral("NavFirst"), QStringLiteral("Первая запись"),
                          QStyle::SP_MediaSkipBackward);
    NavPrior = toolButton(DBNavigator1, QStringLiteral("NavPrior"), QStringLiteral("Предыдущая запись"),
                          QStyle::SP_MediaSeekBackward);
    NavNext = toolButton(DBNavigator1, QStringLiteral("NavNext"), QStringLiteral("Следующая запись"),
                         QStyle::SP_MediaSeekForward);
    NavLast = toolButton(DBNavigator1, QStringLiteral("NavLast"), QStringLiteral("Последняя запись"),
                         QStyle::SP_MediaSkipForward);
    NavPost = toolButton(DBNavigator1, QStringLiteral("NavPost"), QStringLiteral("Сохранить изменения"),
                         QStyle::SP_DialogApplyButton);
    NavCancel = toolButton(DBNavigator1, QStringLiteral("NavCancel"), QStringLiteral("Отменить изменения"),
                           QStyle::SP_DialogCancelButton);
    for (QToolButton *b : {NavFirst, NavPrior, NavNext, NavLast, NavPost, NavCancel})
        nav->addWidget(b);
    row->addSpacing(12);
    row->addWidget(DBNavigator1);
    row->addStretch(1);

    TableConv = new TConvDbTable(this);
    TableConv->setObjectName(QStringLiteral("TableConv"));
    GridConv = new QTableView(this);
    GridConv->setObjectName(QStringLiteral("GridConv"));
    GridConv->setModel(TableConv);
    GridConv->setItemDelegate(new TConvDbDelegate(this));
    GridConv->setSelectionBehavior(QAbstractItemView::SelectItems);
    GridConv->setSelectionMode(QAbstractItemView::SingleSelection);
    GridConv->setTabKeyNavigation(true);
    // AnyKeyPressed lets the operator start typing into a cell without first opening an editor.
    GridConv->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                              QAbstractItemView::AnyKeyPressed);
    GridConv->horizontalHeader()->setStretchLastSection(true);
    GridConv->horizontalHeader()->setDefaultSectionSize(120);

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(top);
    page->addWidget(GridConv, 1);

    ButtonDatePrev->setProperty("step", -1);
    ButtonDateNext->setProperty("step", 1);
    connect(ButtonDatePrev, &QToolButton::clicked, this, [this] { ButtonDatePrevClick(-1); });
    connect(ButtonDateNext, &QToolButton::clicked, this, [this] { ButtonDatePrevClick(1); });
    connect(ButtonRefresh, &QToolButton::clicked, this, &TFormConvDb::ButtonRefreshClick);
    connect(NavFirst, &QToolButton::clicked, this, [this] { MoveTo(0); });
    // With no current cell, row() is -1, so Next moves to the first row and Prior is ignored by
    // MoveTo's range check.
    connect(NavPrior, &QToolButton::clicked, this, [this] { MoveTo(GridConv->currentIndex().row() - 1); });
    connect(NavNext, &QToolButton::clicked, this, [this] { MoveTo(GridConv->currentIndex().row() + 1); });
    connect(NavLast, &QToolButton::clicked, this, [this] { MoveTo(TableConv->rowCount() - 1); });
    connect(NavPost, &QToolButton::clicked, this, &TFormConvDb::Post);
    connect(NavCancel, &QToolButton::clicked, this, &TFormConvDb::Cancel);
    // Leaving an edited row writes it, as a data grid does.
    connect(GridConv->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &, const QModelIndex &previous) {
                // currentRowChanged fires only when the row changes, so moving between cells of
                // the edited row does not write it.
                if (TableConv->Editing() && previous.row() == TableConv->EditRow())
                    Post();
            });
    // Keeps the save and cancel buttons in step with the table's edit state after each change or
    // re-read.
    connect(TableConv, &QAbstractItemModel::dataChanged, this, &TFormConvDb::UpdateNavigator);
    connect(TableConv, &QAbstractItemModel::modelReset, this, &TFormConvDb::UpdateNavigator);

    // Cancelling the dialog returns false with an empty password, and TableConvBeforePost treats
    // that as a wrong entry.
    AskPassword = [this](QString *password) {
        QInputDialog box(this);
        box.setWindowTitle(QStringLiteral("Пароль модификации"));
        box.setLabelText(QStringLiteral("Введите пароль"));
        box.setTextEchoMode(QLineEdit::Password);
        SrFitCaption(&box);
        // Masked with "*" as every password field of the program.
        for (QLineEdit *edit : box.findChildren<QLineEdit *>())
            edit->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
        const bool ok = box.exec() == QDialog::Accepted;
        *password = ok ? box.textValue() : QString();
        return ok;
    };
    // Shows today's date and centres the window before the first refresh.
    FormCreate();
    UpdateNavigator();
}

TFormConvDb::~TFormConvDb() = default;

void TFormConvDb::FormCreate()
{
    DateTimePicker1->setDate(TClock::now().date());
    // Centres the window on the available area of its screen; with no screen the position stays as
    // it is.
    if (const QScreen *s = screen())
        move(s->availableGeometry().center() - rect().center());
}

void TFormConvDb::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only a show the program requested re-reads the table; a spontaneous show from the window
    // system, such as restoring from minimised, does not run a query.
    if (!event->spontaneous())
        ButtonRefreshClick();
}

void TFormConvDb::closeEvent(QCloseEvent *event)
{
    // An edit left in a row is written (or refused) before the window goes.
    Post();
    QWidget::closeEvent(event);
}

bool TFormConvDb::HasWriteRight() const
{
    // Without a configuration there is no write right.
    return m_config && m_config->HasRight(3);
}

// When the right is lost, an open edit is dropped unwritten, the password is forgotten and the
// window is hidden; while the right holds, nothing changes.
void TFormConvDb::ApplyRights()
{
    if (HasWriteRight())
        return;
    TableConv->CancelEdit();
    m_rememberedPassword.clear();
    hide();
}

void TFormConvDb::SetOperatorName(const QString &name)
{
    // A different operator must enter the password again before writing.
    if (name != m_operatorName)
        m_rememberedPassword.clear();
    m_operatorName = name;
}

void TFormConvDb::StepConv(int step)
{
    bool ok = false;
    const int current = EditConv->text().trimmed().toInt(&ok);
    // Non-numeric text counts as 0, so the up button gives 1; 999 plus 1 stays 999, and a typed
    // 1500 minus 1 is clamped to 999.
    EditConv->setText(QString::number(std::clamp((ok ? current : 0) + step, 1, 999)));
}

void TFormConvDb::MoveTo(int row)
{
    if (row < 0 || row >= TableConv->rowCount())
        return;
    // The current column is kept; with no current cell it is -1 and becomes 0.
    const int column = std::max(0, GridConv->currentIndex().column());
    GridConv->setCurrentIndex(TableConv->index(row, column));
}

void TFormConvDb::UpdateNavigator()
{
    const bool editing = TableConv->Editing();
    NavPost->setEnabled(editing);
    NavCancel->setEnabled(editing);
    const bool rows = TableConv->rowCount() > 0;
    for (QToolButton *b : {NavFirst, NavPrior, NavNext, NavLast})
        b->setEnabled(rows);
}

void TFormConvDb::ButtonDatePrevClick(int step)
{
    // Stepping forward from today gives tomorrow's midnight, which is later than now, so the date
    // stays; stepping from yesterday to today's midnight is allowed.
    const QDate date = DateTimePicker1->date().addDays(step);
    // The editor never moves past today, as the workstation's clock has it.
    if (QDateTime(date, QTime(0, 0)) > TClock::now())
        return;
    DateTimePicker1->setDate(date);
    ButtonRefreshClick();
}

void TFormConvDb::ButtonRefreshClick()
{
    // An edit still open is written (or refused) first, so that re-reading does not drop it unseen.
    Post();
    // If there is no database module, nothing happens. QPointer skips the refresh if the window
    // was destroyed before Execute runs the callback.
    if (auto *db = TDMDB::instance())
        db->Execute(true, {}, [self = QPointer<TFormConvDb>(this)](TDMDB &) {
            if (self)
                self->RefreshAction();
        });
}

void TFormConvDb::RefreshAction()
{
    bool ok = false;
    const int convId = EditConv->text().trimmed().toInt(&ok);
    // A conveyor id that is not a positive number is refused before any query runs.
    if (!ok || convId <= 0) {
        TMsgBox::error(this, QStringLiteral("Неверный идентификатор конвейера"));
        return;
    }
    TDMDB *db = TDMDB::instance();
    const QDate day = DateTimePicker1->date();
    QSqlQuery q(db->Connection());
    TDbError::check(q.prepare(QString::fromLatin1(SelectSql)), q);
    // From midnight of the chosen day to midnight of the next, matching the half-open range in
    // SelectSql.
    q.bindValue(QStringLiteral(":DT1"), db->DateTimeParam(QDateTime(day, QTime(0, 0))));
    q.bindValue(QStringLiteral(":DT2"), db->DateTimeParam(QDateTime(day.addDays(1), QTime(0, 0))));
    q.bindValue(QStringLiteral(":CONV_ID"), convId);
    TDbError::check(q.exec(), q);
    QList<TConvDbTable::Row> rows;
    while (q.next())
        rows.append(TConvDbTable::Row::FromRecord(q.record()));
    TableConv->SetRows(std::move(rows));
    // The current cell goes to the first row's SUMM column, so typing starts editing a counter at
    // once.
    if (TableConv->rowCount() > 0)
        GridConv->setCurrentIndex(TableConv->index(0, TConvDbTable::ColSumm));
}

bool TFormConvDb::TableConvBeforePost()
{
    // The rights are those of the moment of writing, not of the moment the window was opened.
    if (!HasWriteRight()) {
        TMsgBox::error(this, QStringLiteral("Нет права на изменение базы данных"));
        return false;
    }
    const QString password = m_config->ConvDb()->Password;
    // The password is asked once per operator and stays valid while it equals the configured one;
    // changing the configured password forces a new prompt. An empty entry never passes.
    if (!m_rememberedPassword.isEmpty() && m_rememberedPassword == password)
        return true;
    QString entered;
    // A wrong or cancelled entry clears the remembered password, so the next write asks again.
    m_rememberedPassword = AskPassword && AskPassword(&entered) ? entered : QString();
    if (!m_rememberedPassword.isEmpty() && m_rememberedPassword == password)
        return true;
    TMsgBox::error(this, QStringLiteral("Неверный пароль модификации. Изменения записи отменены"));
    return false;
}

bool TFormConvDb::Post()
{
    // With no open edit there is nothing to write, and this counts as success.
    if (!TableConv->Editing())
        return true;
    if (!TableConvBeforePost()) {
        // A write that is refused discards the edit, as the message in TableConvBeforePost
        // announces.
        TableConv->CancelEdit();
        return false;
    }
    // A correction that could not be traced is not made.
    QFile audit(ConfigPath(QString::fromLatin1(kAuditFile)));
    // The file is opened only to prove it can be appended to and then closed; on failure the edit
    // stays open, so the operator can retry after fixing the file.
    if (!audit.open(QIODevice::WriteOnly | QIODevice::Append)) {
        TMsgBox::error(this, QStringLiteral("Журнал исправлений %1 недоступен: %2. Исправление не сохранено")
                                 .arg(QDir::toNativeSeparators(audit.fileName()), audit.errorString()));
        return false;
    }
    audit.close();
    // The row as stored before the edit and the typed values are copied into the callback, because
    // the write may run later, after the table has changed.
    const TConvDbTable::Row before = TableConv->StoredRow(TableConv->EditRow());
    const TConvDbTable::Row edit = TableConv->EditValues();
    TDMDB *db = TDMDB::instance();
    if (!db)
        return false;
    const QString who = m_operatorName;
    // The edit stays in its row until the database has taken it: a failed write loses nothing.
    db->Execute(true, {}, [self = QPointer<TFormConvDb>(this), before, edit, who](TDMDB &module) {
        QSqlQuery q(module.Connection());
        TDbError::check(q.prepare(QString::fromLatin1(UpdateSql)), q);
        q.bindValue(QStringLiteral(":SUMM"), edit.summ);
        q.bindValue(QStringLiteral(":WORKED"), edit.worked);
        q.bindValue(QStringLiteral(":STOPPED"), edit.stopped);
        q.bindValue(QStringLiteral(":YMDH"), edit.ymdh);
        q.bindValue(QStringLiteral(":CONV_ID"), edit.convId);
        TDbError::check(q.exec(), q);
        QSqlQuery r(module.Connection());
        TDbError::check(r.prepare(QString::fromLatin1(RereadSql)), r);
        r.bindValue(QStringLiteral(":YMDH"), edit.ymdh);
        r.bindValue(QStringLiteral(":CONV_ID"), edit.convId);
        TDbError::check(r.exec(), r);
        // No row with this key any more: the edit is dropped, since there is nothing left to
        // update.
        if (!r.next()) {
            if (self) {
                self->TableConv->CancelEdit();
                TMsgBox::error(self, QStringLiteral("Запись удалена из базы данных; изменения не сохранены"));
            }
            return;
        }
        const TConvDbTable::Row stored = TConvDbTable::Row::FromRecord(r.record());
        // The correction is recorded even if the window has been closed meanwhile, so every stored
        // correction gets its audit line.
        RecordCorrection(who, before, stored);
        if (self)
            self->Posted(edit, stored);
    });
    // True only when the write already ran and closed the edit; a write still waiting in Execute
    // returns false, though it may succeed later.
    return !TableConv->Editing();
}

void TFormConvDb::Posted(const TConvDbTable::Row &written, const TConvDbTable::Row &stored)
{
    // The row is found by its key, because the table may have been re-read while the write waited;
    // a row no longer shown is left alone.
    const int row = TableConv->FindRow(stored.ymdh, stored.convId);
    if (row < 0)
        return;
    // A further edit made while the write waited for the connection stays open.
    const TConvDbTable::Row &e = TableConv->EditValues();
    // The edit is closed only if it still holds exactly the written counters; if SUMM has been
    // changed again meanwhile, the edit stays open with the new value.
    if (TableConv->EditRow() == row && e.summ == written.summ && e.worked == written.worked &&
        e.stopped == written.stopped)
        TableConv->CancelEdit();
    // The row takes the stored values in either case, so the grid shows what the database holds.
    TableConv->SetStoredRow(row, stored);
}

void TFormConvDb::Cancel()
{
    // Discards the open edit without writing anything, and no password is asked.
    TableConv->CancelEdit();
}
