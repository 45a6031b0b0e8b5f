#pragma once

#include "TProcessModule.h"

#include <QDialog>

#include <functional>

class QPushButton;
class QWidget;
class TFrameSrConfig;
class TSrObject;

// Window of the configuration editor. Modal callers save their objects when it ends with OK; the
// others hide the buttons and learn through OnEditorClosed when the user is done. Either way every
// accepted edit is already in the objects.
class TFormSrConfig : public QDialog, public TProcessModule<TFormSrConfig>
{
    Q_OBJECT
public:
    explicit TFormSrConfig(QWidget *parent = nullptr);
    ~TFormSrConfig() override;

    // Puts the window of the process (created now when start-up made none) on an object: tree root
    // text from rootName, the given caption, buttons shown, no close callback. A window still open for
    // another caller is closed first, so that caller hears of it.
    static TFormSrConfig *ShowConfigEditor(TSrObject *object, const QString &rootName,
                                           const QString &caption);

    void FormCreate();
    void ButtonSaveClick();

    TFrameSrConfig *FrameSrConfig1 = nullptr;
    QWidget *PanelButtons = nullptr;
    QPushButton *ButtonSave = nullptr;
    QPushButton *ButtonClose = nullptr;

    // Called with the window whenever it closes, in whatever way.
    std::function<void(TFormSrConfig *)> OnEditorClosed;

public Q_SLOTS:
    void done(int result) override;
};
