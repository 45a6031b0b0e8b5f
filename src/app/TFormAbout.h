#pragma once

#include "TProcessModule.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

// About window with the version record, the maker's contacts and the licence text. Links appear only
// when the build names the maker's addresses; without "license.txt" its page says so.
class TFormAbout : public QDialog, public TProcessModule<TFormAbout>
{
    Q_OBJECT
public:
    explicit TFormAbout(QWidget *parent = nullptr);

    QTabWidget *PageControl = nullptr;
    QWidget *TabSheetAbout = nullptr;
    QWidget *TabSheetLic = nullptr;
    QLabel *LabelPN = nullptr;
    QLabel *LabelFD = nullptr;
    QLabel *LabelVer = nullptr;
    QLabel *LabelCR = nullptr;
    QLabel *LabelWeb = nullptr;
    QLabel *LabelMail = nullptr;
    QPlainTextEdit *MemoLic = nullptr;
    QPushButton *ButtonClose = nullptr;

    bool LicencePageVisible() const;
    // No "license.txt" beside the program: the page carries the Russian note instead of the text.
    bool LicenceMissing() const;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool m_licenceMissing = false;
};
