/*
 * Constructs the still empty dialog and gives it the object name FormBitMask.
 */
#include "TFormBitMask.h"

TFormBitMask::TFormBitMask(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormBitMask"));
}
