#include "TQtTranslations.h"
#include "TSrXmlDocument.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>

#include <gtest/gtest.h>

namespace {
QStringList buttonTexts(const QWidget &dialog)
{
    QStringList texts;
    for (const QPushButton *b : dialog.findChildren<QPushButton *>())
        texts << b->text().remove(QLatin1Char('&'));
    texts.sort();
    return texts;
}
} // namespace

// The standard buttons of Qt's own dialogs speak Russian once the workstation's start-up has loaded
// Qt's catalogue, whatever the desktop's language.
TEST(QtTranslations, StandardButtonsOfMessageBoxesAndInputDialogsAreRussian)
{
    QTranslator *catalogue = InstallQtTranslations(*qApp);
    ASSERT_NE(catalogue, nullptr) << "qtbase_ru.qm of qt6-translations-l10n";

    QMessageBox box(QMessageBox::Question, QStringLiteral("Вопрос"), QStringLiteral("Продолжить?"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    EXPECT_EQ(buttonTexts(box),
              (QStringList{QStringLiteral("Да"), QStringLiteral("Нет"), QStringLiteral("Отмена")}));

    QInputDialog input;
    input.setLabelText(QStringLiteral("Значение"));
    input.show();
    const QStringList texts = buttonTexts(input);
    input.hide();
    EXPECT_TRUE(texts.contains(QStringLiteral("Отмена"))) << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(texts.contains(QStringLiteral("Cancel")));

    // A parser's reason keeps our own Russian sentence first, whatever catalogue is loaded.
    QString reason;
    EXPECT_EQ(TSrXmlDocument::parse("<Tabs><Items>", &reason), nullptr);
    EXPECT_FALSE(reason.contains(QStringLiteral("Premature"))) << reason.toStdString();
    EXPECT_TRUE(reason.startsWith(QStringLiteral("Файл обрывается до конца разметки")))
        << reason.toStdString();

    QCoreApplication::removeTranslator(catalogue);
    catalogue->deleteLater();
}
