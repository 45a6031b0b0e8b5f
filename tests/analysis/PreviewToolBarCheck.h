#pragma once

#include "TRptPreview.h"

#include <QAbstractButton>
#include <QToolButton>

#include <gtest/gtest.h>

// Every button of the preview's tool bar is visible, inside the bar and clear of the others, and the
// owner's button follows the preview's own page setup button.
inline void ExpectToolBarButtonsApart(const TRptPreview &preview, const QWidget *ownerButton)
{
    const QWidget *bar = preview.ToolBar();
    ASSERT_NE(ownerButton, nullptr);
    EXPECT_EQ(ownerButton->parentWidget(), bar);
    const QList<QAbstractButton *> buttons = bar->findChildren<QAbstractButton *>();
    EXPECT_TRUE(buttons.contains(preview.ButtonPageSetup));
    for (const QAbstractButton *a : buttons) {
        EXPECT_TRUE(a->isVisible()) << a->objectName().toStdString();
        EXPECT_TRUE(bar->rect().contains(a->geometry())) << a->objectName().toStdString();
        for (const QAbstractButton *b : buttons) {
            if (a != b) {
                EXPECT_FALSE(a->geometry().intersects(b->geometry()))
                    << a->objectName().toStdString() << " covers " << b->objectName().toStdString();
            }
        }
    }
    EXPECT_GT(ownerButton->geometry().left(), preview.ButtonPageSetup->geometry().right());
}
