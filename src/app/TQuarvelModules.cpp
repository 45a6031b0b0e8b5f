#include "TQuarvelModules.h"

#include "TDMDB.h"
#include "TDataModuleArm.h"
#include "TDataModuleField.h"
#include "TDataModuleReports.h"
#include "TDataModuleSaver.h"
#include "TFileVerInfo.h"
#include "TFormAbout.h"
#include "TFormBitMask.h"
#include "TFormConvField.h"
#include "TFormDbConnect.h"
#include "TFormQuarvel.h"
#include "TFormSelectItemClass.h"
#include "TFormSrConfig.h"

TQuarvelModules::TQuarvelModules()
{
    mainWindow = std::make_unique<TFormQuarvel>();
    field = std::make_unique<TDataModuleField>();
    monitor = std::make_unique<TFormConvField>(*field);
    saver = std::make_unique<TDataModuleSaver>();
    arm = std::make_unique<TDataModuleArm>();
    reports = std::make_unique<TDataModuleReports>();
    const TFileVerInfo &ver = TFileVerInfo::Instance();
    reports->SetSoft(ver.ProductName + QLatin1Char(' ') + ver.FileDescription);
    db = std::make_unique<TDMDB>();
    dbConnect = std::make_unique<TFormDbConnect>();
    bitMask = std::make_unique<TFormBitMask>();
    selectClass = std::make_unique<TFormSelectItemClass>();
    srConfig = std::make_unique<TFormSrConfig>();
    about = std::make_unique<TFormAbout>();
}

TQuarvelModules::~TQuarvelModules()
{
    // Whatever the saver still holds is stored now or kept in its rejects file, whichever way the
    // program ends (after an orderly close the queues are empty already); then the connection closes.
    if (saver)
        saver->FinalFlush();
    if (db)
        db->Disconnect();
    about.reset();
    srConfig.reset();
    selectClass.reset();
    bitMask.reset();
    dbConnect.reset();
    db.reset();
    reports.reset();
    arm.reset();
    saver.reset();
    monitor.reset();
    field.reset(); // stops acquisition and frees the field
    mainWindow.reset();
}
