#pragma once

#include <QLineEdit>

class QAction;

// Cell editor with a "..." button at its right end, for values edited through a dialog. The value can
// still be typed; the button (or Ctrl+Down) asks for the dialog.
class TSrEllipsisEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit TSrEllipsisEdit(QWidget *parent = nullptr);
    QAction *EllipsisAction() const { return m_action; }

Q_SIGNALS:
    void ellipsisClicked();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QAction *m_action = nullptr;
};
