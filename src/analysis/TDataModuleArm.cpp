#include "TDataModuleArm.h"

#include <QAction>
#include <QKeySequence>

TDataModuleArm::TDataModuleArm(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("DataModuleArm"));
    auto make = [this](const QString &name, const QString &caption, const QKeySequence &key) {
        auto *a = new QAction(caption, this);
        a->setObjectName(name);
        a->setShortcut(key);
        return a;
    };
    ActionShedulePrev = make(QStringLiteral("ActionShedulePrev"), QStringLiteral("Предыдущая смена"),
                             QKeySequence(Qt::CTRL | Qt::Key_P));
    ActionSheduleCurrent = make(QStringLiteral("ActionSheduleCurrent"), QStringLiteral("Текущая смена"),
                                QKeySequence(Qt::CTRL | Qt::Key_C));
    ActionSheduleDay =
        make(QStringLiteral("ActionSheduleDay"), QStringLiteral("Сутки"), QKeySequence(Qt::CTRL | Qt::Key_D));
    ActionSheduleNext = make(QStringLiteral("ActionSheduleNext"), QStringLiteral("Следующая смена"),
                             QKeySequence(Qt::CTRL | Qt::Key_N));
    ActionSheduleSelect = make(QStringLiteral("ActionSheduleSelect"), QStringLiteral("Выбрать дату и смену"),
                               QKeySequence(Qt::CTRL | Qt::Key_S));
    ActionRefresh = make(QStringLiteral("ActionRefresh"), QStringLiteral("Обновить"), QKeySequence());
}

void TDataModuleArm::ClearShift() {}
