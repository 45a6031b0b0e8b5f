#include "TFormDbConnect.h"

TFormDbConnect::TFormDbConnect(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormDbConnect"));
}
