#include "SrInputDialog.h"

#include <QApplication>
#include <QFontMetrics>
#include <QInputDialog>
#include <QLabel>
#include <QStyle>

#include <algorithm>

namespace {
// Icon, the title bar's buttons and the frame: what a usual desktop's title bar takes beside the text.
constexpr int kTitleBarExtras = 160;
} // namespace

int SrCaptionWidth(const QString &caption)
{
    // Title bars usually set their text bold and a little larger than the application's font.
    QFont font = QApplication::font();
    font.setBold(true);
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * 1.1);
    return QFontMetrics(font).horizontalAdvance(caption) + kTitleBarExtras;
}

void SrFitCaption(QWidget *window)
{
    if (!window)
        return;
    const int needed = SrCaptionWidth(window->windowTitle());
    window->setMinimumWidth(std::max(window->minimumWidth(), needed));
    // A dialog whose layout sets its size from its contents (Qt's input dialog does) overrides the
    // window's own minimum when shown: its prompt is widened instead, less the layout's margins.
    if (auto *prompt = window->findChild<QLabel *>(QString(), Qt::FindDirectChildrenOnly)) {
        const QStyle *style = window->style();
        const int margins = style->pixelMetric(QStyle::PM_LayoutLeftMargin, nullptr, window) +
                            style->pixelMetric(QStyle::PM_LayoutRightMargin, nullptr, window);
        prompt->setMinimumWidth(std::max(prompt->minimumWidth(), needed - margins));
    }
}

QString SrInputText(QWidget *parent, const QString &caption, const QString &label, const QString &text,
                    bool *ok, QLineEdit::EchoMode mode)
{
    QInputDialog dialog(parent);
    dialog.setWindowTitle(caption);
    dialog.setLabelText(label);
    dialog.setTextEchoMode(mode);
    dialog.setTextValue(text);
    SrFitCaption(&dialog);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    if (ok)
        *ok = accepted;
    return accepted ? dialog.textValue() : QString();
}
