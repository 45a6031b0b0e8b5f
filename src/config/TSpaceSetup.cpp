/*
 * Keeps the path given at construction for the window placement store.
 */
#include "TSpaceSetup.h"

TSpaceSetup::TSpaceSetup(const QString &path) : m_path(path) {}

void TSpaceSetup::RestoreForm(QWidget *) {}

void TSpaceSetup::SaveForm(QWidget *) {}
