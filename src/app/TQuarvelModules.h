#pragma once

#include <memory>

class TDMDB;
class TDataModuleArm;
class TDataModuleField;
class TDataModuleReports;
class TDataModuleSaver;
class TFormAbout;
class TFormBitMask;
class TFormConvField;
class TFormDbConnect;
class TFormQuarvel;
class TFormSelectItemClass;
class TFormSrConfig;

// The program's windows and modules. They are created in exactly this order, each running its
// creation step before the next exists (the main window first, so that it is the application's main
// window), and destroyed in the reverse order.
class TQuarvelModules
{
public:
    TQuarvelModules();
    ~TQuarvelModules();
    TQuarvelModules(const TQuarvelModules &) = delete;
    TQuarvelModules &operator=(const TQuarvelModules &) = delete;

    std::unique_ptr<TFormQuarvel> mainWindow;
    // Acquisition and the system log; the monitor only shows them.
    std::unique_ptr<TDataModuleField> field;
    std::unique_ptr<TFormConvField> monitor;
    std::unique_ptr<TDataModuleSaver> saver;
    std::unique_ptr<TDataModuleArm> arm;
    std::unique_ptr<TDataModuleReports> reports;
    std::unique_ptr<TDMDB> db;
    std::unique_ptr<TFormDbConnect> dbConnect;
    std::unique_ptr<TFormBitMask> bitMask;
    std::unique_ptr<TFormSelectItemClass> selectClass;
    std::unique_ptr<TFormSrConfig> srConfig;
    std::unique_ptr<TFormAbout> about;
};
