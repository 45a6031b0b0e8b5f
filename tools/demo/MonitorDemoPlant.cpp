/*
 * Fills the demo's field, plant and settings objects from the single kTerms table. buildField
 * creates three ports first, then a terminal and a conveyor for each row, numbering conveyors and
 * terminals together from 1. buildPlant walks the same rows in the same order, so its view with
 * conveyor id n shows conveyor n, and it adds a summator over conveyors 4 and 5. buildSettings
 * only assigns values in the configuration passed in.
 */
#include "MonitorDemoPlant.h"

#include "TConvField.h"
#include "TConvPlant.h"
#include "TConvTermCollection.h"
#include "TConvView.h"
#include "TConveyer.h"
#include "TConveyerCollection.h"
#include "TDravel25.h"
#include "TDravelUsd.h"
#include "TDuty.h"
#include "TMainConfig.h"
#include "TPlantViewCollection.h"
#include "TOperator.h"
#include "TSheduler.h"
#include "TStaff.h"
#include "TSummChain.h"
#include "TSummView.h"
#include "TVesPortCollection.h"
#include "TVesPortMBRTU.h"
#include "TVesPortMBTCP.h"

#include <array>
#include <memory>

namespace MonitorDemoPlant {
namespace {
// Each row describes one demo conveyor. usd picks the terminal family, portId and address pick its
// line and station address, and title, nominal and product go to the conveyor and its view.
struct DemoTerm
{
    bool usd;
    int portId;
    int address;
    const char *title;
    int nominal;
    const char *product;
};

// Two rows share port 1 and two share port 3, so within each of those ports the rows use addresses
// 1 and 2.
const std::array<DemoTerm, 5> kTerms = {{
    {false, 1, 1, "Подача руды", 400, "Руда"},
    {true, 1, 2, "Дробилка", 350, "Руда"},
    {true, 2, 1, "Грохот", 300, "Щебень"},
    {false, 3, 1, "Склад", 250, "Щебень"},
    {true, 3, 2, "Отгрузка", 250, "Щебень"},
}};
} // namespace

void buildField(TConvField &field)
{
    // Both TCP stations point at the local host, on the simulator ports declared in the header.
    for (int port : {TcpPortA, TcpPortB}) {
        auto tcp = std::make_unique<TVesPortMBTCP>();
        tcp->SetIpAddr(QStringLiteral("127.0.0.1"));
        tcp->SetIpPort(port);
        tcp->SetTimeoutConnect(1000);
        tcp->SetTimeoutReceive(500);
        field.Ports()->Add(std::move(tcp));
    }
    auto rtu = std::make_unique<TVesPortMBRTU>();
    rtu->SetDevice(rtuDevice());
    rtu->SetBaud(19200);
    rtu->SetTimeout(300);
    field.Ports()->Add(std::move(rtu));

    int convId = 1;
    // The row's position plus one becomes both the conveyor id and its terminal id, which links
    // each conveyor to the terminal built in the same pass.
    for (const DemoTerm &t : kTerms) {
        // Both families take the same port, address and error count but different journal setters;
        // only the TDravel25 branch sets a reduced size.
        if (t.usd) {
            auto term = std::make_unique<TDravelUsd>();
            term->SetPortId(t.portId);
            term->SetAddress(t.address);
            term->SetErrorCount(2);
            term->SetJournal(24);
            term->SetSyncTime(true);
            field.Terms()->Add(std::move(term));
        } else {
            auto term = std::make_unique<TDravel25>();
            term->SetPortId(t.portId);
            term->SetAddress(t.address);
            term->SetErrorCount(2);
            term->SetJournalSize(24);
            term->SetReducedSize(3);
            field.Terms()->Add(std::move(term));
        }
        auto conv = std::make_unique<TConveyer>();
        conv->SetConvId(convId);
        conv->SetTermId(convId);
        conv->SetTitle(QString::fromUtf8(t.title));
        conv->SetMinuteSpan(5);
        field.Convs()->Add(std::move(conv));
        ++convId;
    }
}

void buildPlant(TConvPlant &plant)
{
    plant.SetTitle(QStringLiteral("Дробильно-сортировочный комплекс"));
    int convId = 1;
    // Views are numbered exactly as buildField numbers the conveyors, so changing kTerms' order
    // moves both together.
    for (const DemoTerm &t : kTerms) {
        auto view = std::make_unique<TConvView>();
        view->SetConvId(convId++);
        view->SetTitle(QString::fromUtf8(t.title));
        view->SetNominal(t.nominal);
        view->SetProduct(QString::fromUtf8(t.product));
        plant.Conveyers()->Add(std::move(view));
    }
    // Everything that leaves the complex: the store and the loading conveyor.
    auto total = std::make_unique<TSummView>();
    total->SetTitle(QStringLiteral("Выпуск всего"));
    total->SetNominal(500);
    total->SetProduct(QStringLiteral("Щебень"));
    // Ids 4 and 5 are the store and loading rows of kTerms. Each is added to the numerator with
    // coefficient 1.0.
    for (int id : {4, 5}) {
        TSummQuant *q = total->Numerator()->add();
        q->SetConvId(id);
        q->SetKoeff(1.0);
        q->SetSkipInvalid(true);
    }
    plant.Conveyers()->Add(std::move(total));

    struct Shift
    {
        int begin, hours;
        const char *title;
    };
    // The 24-hour day and the night shift both begin at -4. The night shift's 12 hours end at 8,
    // where the day shift begins and runs to 20, so the two shifts cover the day without overlap.
    for (const Shift &s :
         {Shift{-4, 24, "Сутки"}, Shift{-4, 12, "Ночная смена"}, Shift{8, 12, "Дневная смена"}}) {
        TDuty *duty = plant.Sheduler()->add();
        duty->SetBegin(s.begin);
        duty->SetHours(s.hours);
        duty->SetTitle(QString::fromUtf8(s.title));
    }

    // A service engineer who may also edit the schemes (right 4), for trying the scheme editor.
    TOperator *engineer = plant.Staff()->add();
    engineer->SetName(QStringLiteral("Наладчик"));
    engineer->SetLogin(QStringLiteral("engineer"));
    engineer->SetPassword(QStringLiteral("Sxema"));
    // 31 sets bits 0 to 4, including the bit worth 16 that right 4 above refers to.
    engineer->SetRights(31);
}

void buildSettings(TMainConfig &config)
{
    // An empty provider is the embedded database: ConvStat.db next to this file.
    config.CloseDenied = false;
    config.MinuteAge = 7;
    // The office web page, on this PC only.
    config.Web()->Enabled = true;
    config.Web()->Address = QStringLiteral("127.0.0.1");
    config.Web()->Port = 8080;
}
} // namespace MonitorDemoPlant
