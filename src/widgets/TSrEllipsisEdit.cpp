/*
 * A line edit with a painted three-dot action at its trailing end. Clicking the action or pressing
 * Ctrl+Down emits ellipsisClicked, and all other keys behave as in QLineEdit.
 */
#include "TSrEllipsisEdit.h"

#include <QAction>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>

namespace {
QIcon ellipsisIcon(const QWidget *w)
{
    // Painted once at construction, in the widget's text colour: three dots of radius 1.4, spaced
    // 4.5 pixels apart near the bottom of a 16x16 pixmap.
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(w->palette().color(QPalette::Text));
    for (int i = 0; i < 3; ++i)
        p.drawEllipse(QPointF(3.5 + i * 4.5, 11.0), 1.4, 1.4);
    return QIcon(pm);
}
} // namespace

TSrEllipsisEdit::TSrEllipsisEdit(QWidget *parent) : QLineEdit(parent)
{
    m_action = addAction(ellipsisIcon(this), QLineEdit::TrailingPosition);
    m_action->setObjectName(QStringLiteral("EllipsisAction"));
    m_action->setToolTip(QStringLiteral("Изменить... (Ctrl+Вниз)"));
    connect(m_action, &QAction::triggered, this, &TSrEllipsisEdit::ellipsisClicked);
}

void TSrEllipsisEdit::keyPressEvent(QKeyEvent *event)
{
    // Only the Control bit is tested, so Ctrl+Shift+Down also counts. The key is accepted here and
    // never reaches QLineEdit.
    if (event->key() == Qt::Key_Down && (event->modifiers() & Qt::ControlModifier)) {
        Q_EMIT ellipsisClicked();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}
