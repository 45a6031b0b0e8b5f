/*
 * Constructs the still empty dialog and gives it the object name FormSelectItemClass.
 */
#include "TFormSelectItemClass.h"

TFormSelectItemClass::TFormSelectItemClass(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormSelectItemClass"));
}
