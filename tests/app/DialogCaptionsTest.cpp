#include "SrInputDialog.h"
#include "TFrameTimeSelector.h"

#include "TestUtil.h"

#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QFontMetrics>
#include <QInputDialog>
#include <QTimer>

#include <gtest/gtest.h>

namespace {
QString shotPath(const QString &name)
{
    return QDir(TestUtil::binDir()).filePath(name);
}
} // namespace

// The input dialogs are as wide as their captions need, so that the window system does not shorten
// them ("Задат… фигур", "Ввод з…ения"); their pictures are kept for a look.
TEST(DialogCaptions, InputDialogsShowTheirWholeCaption)
{
    const QString captions[] = {QStringLiteral("Задать объект для выделенных фигур"),
                                QStringLiteral("Ввод значения"), QStringLiteral("Пароль модификации")};
    int n = 0;
    for (const QString &caption : captions) {
        SCOPED_TRACE(caption.toStdString());
        int width = 0;
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            TestUtil::waitFor([] { return QApplication::activeModalWidget() != nullptr; }, 5000);
            if (auto *dialog = qobject_cast<QInputDialog *>(QApplication::activeModalWidget())) {
                width = dialog->width();
                dialog->grab().save(shotPath(QStringLiteral("input-dialog-%1.png").arg(++n)));
                dialog->reject();
            }
        });
        timer.start(0);
        bool ok = true;
        SrInputText(nullptr, caption, QStringLiteral("Идентификатор"), QString(), &ok);
        EXPECT_FALSE(ok);
        EXPECT_GE(width, SrCaptionWidth(caption));
        EXPECT_GT(SrCaptionWidth(caption), QFontMetrics(QApplication::font()).horizontalAdvance(caption));
    }
}

// The free interval's date fields show the whole date with its year, also in the narrowest panel.
TEST(DialogCaptions, FreeIntervalDatesKeepTheirYear)
{
    TFrameTimeSelector selector;
    selector.SetMode(TFrameTimeSelector::tmManual);
    selector.DateTimePickerD1->setDate(QDate(2024, 12, 31));
    selector.DateTimePickerD2->setDate(QDate(2025, 1, 1));
    selector.resize(120, selector.sizeHint().height());
    selector.show();
    QApplication::processEvents();
    for (QDateEdit *date : {selector.DateTimePickerD1, selector.DateTimePickerD2}) {
        const QFontMetrics fm(date->font());
        EXPECT_GE(date->width(), date->sizeHint().width());
        EXPECT_GT(date->width(), fm.horizontalAdvance(date->text()));
    }
    EXPECT_GE(selector.width(), selector.minimumSizeHint().width());
    selector.grab().save(shotPath(QStringLiteral("free-interval.png")));
}
