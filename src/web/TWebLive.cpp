/*
 * Turns a plant's conveyor and summator views into one compact JSON object of live figures, with
 * the plant title and the caller's clock text. Each entry's vid is its collection index plus one.
 * Figures past the title fields appear only for a valid live record, and the belt figures only for
 * conveyors.
 */
#include "TWebLive.h"

#include "TConvPlant.h"
#include "TNumberPattern.h"
#include "TPlantParam.h"
#include "TPlantViewCollection.h"
#include "TSummView.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace {
QString number(const QString &pattern, double value)
{
    // A NaN figure shows as three dashes and is never handed to the pattern formatter.
    if (std::isnan(value))
        return QStringLiteral("---");
    return TNumberPattern::format(pattern, value);
}
} // namespace

QByteArray TWebLive::Snapshot(const TConvPlant &plant, const QString &clockText)
{
    QJsonArray views;
    const TPlantViewCollection *list = plant.Conveyers();
    // A plant without a collection gives an empty views array. Skipped views leave gaps in vid,
    // which stays the collection index plus one.
    for (int i = 0; list && i < list->Count(); ++i) {
        const TPlantView *view = list->ViewAt(i);
        if (!view)
            continue;
        const bool conveyor = dynamic_cast<const TConvView *>(view) != nullptr;
        const bool summator = dynamic_cast<const TSummView *>(view) != nullptr;
        if (!conveyor && !summator)
            continue;
        const TLiveRecord &live = view->Live;
        const bool valid = live.IsValid();
        QJsonObject v;
        v.insert(QStringLiteral("vid"), i + 1);
        v.insert(QStringLiteral("kind"), conveyor ? QStringLiteral("conv") : QStringLiteral("summ"));
        v.insert(QStringLiteral("title"), view->Title());
        v.insert(QStringLiteral("product"), view->Product());
        v.insert(QStringLiteral("dim"), view->Dim());
        v.insert(QStringLiteral("valid"), valid);
        if (valid)
            v.insert(QStringLiteral("prod"), number(view->Format(), live.Productivity));
        // A summator's load, speed and counter would add up figures of different belts, which
        // means nothing: it shows production only.
        if (valid && conveyor) {
            // The counter is joined from its high and low halves, so CounterHi 1 and CounterLo 5
            // give 4294967301. It is sent as a string because a JSON number is a double and loses
            // exactness above 2^53.
            const quint64 counter = (quint64(live.CounterHi) << 32) | live.CounterLo;
            v.insert(QStringLiteral("load"), number(QStringLiteral("0.00"), live.Load));
            v.insert(QStringLiteral("speed"), number(QStringLiteral("0.000"), live.Speed));
            v.insert(QStringLiteral("counter"), QString::number(counter));
            v.insert(QStringLiteral("run"), TPlantParam::LedValue(live, 6) != 0);
            v.insert(QStringLiteral("alarm"), live.Alarms != 0);
        }
        // Hour and total come from the view's stored figures and are sent even when the live
        // record is invalid.
        v.insert(QStringLiteral("hour"), view->HourText(view->Hour, 1));
        v.insert(QStringLiteral("total"), view->HourText(view->Total, 1));
        views.append(v);
    }
    QJsonObject root;
    root.insert(QStringLiteral("plant"), plant.Title());
    root.insert(QStringLiteral("time"), clockText);
    root.insert(QStringLiteral("views"), views);
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}
