#pragma once

#include "TProcessModule.h"

#include <QObject>

class QAction;

// Workspace shift actions. Placeholder: the actions exist and do nothing.
class TDataModuleArm : public QObject, public TProcessModule<TDataModuleArm>
{
    Q_OBJECT
public:
    explicit TDataModuleArm(QObject *parent = nullptr);

    QAction *ActionShedulePrev = nullptr;
    QAction *ActionSheduleCurrent = nullptr;
    QAction *ActionSheduleDay = nullptr;
    QAction *ActionSheduleNext = nullptr;
    QAction *ActionSheduleSelect = nullptr;
    QAction *ActionRefresh = nullptr;

    void ClearShift();
};
