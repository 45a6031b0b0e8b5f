/*
 * Builds the demo workspace's two tabs: a scheme tab holding one graphic frame and an hour-table
 * tab holding a grid. The scheme lays out five station panels side by side, 232 pixels apart, with
 * an oscillogram, the output panel and the feed's command panel beneath them. Every shape is
 * created through add, which creates it through the collection by label and places it; the small
 * helpers then set its font, panel fill, data binding or button area. Bound shapes take a vid and
 * a param: vids 1 to 5 follow the station order, and vid 6 serves the output panel.
 */
#include "MonitorDemoPlant.h"

#include "SrColor.h"
#include "TArmFrameCollection.h"
#include "TArmFrameGraph.h"
#include "TArmFrameGrid.h"
#include "TArmTabCollection.h"
#include "TButton1.h"
#include "TColList.h"
#include "TCommandCollection.h"
#include "TNwCommandButton.h"
#include "TNwDisplay.h"
#include "TNwImage.h"
#include "TNwImageAni.h"
#include "TNwImageLed.h"
#include "TNwLabel.h"
#include "TNwLed.h"
#include "TNwLedShape.h"
#include "TNwOscill.h"
#include "TNwParamButton.h"
#include "TNwShape.h"
#include "TNwShapeCollection.h"
#include "TParamCollection.h"
#include "TShapeRect.h"
#include "TSrBrush.h"
#include "TSrFont.h"
#include "TSrPen.h"

// The demo's scheme: the flow of the five conveyors from the feed to the loading, each with its
// equipment, a moving belt, run and alarm lamps and its live figures, the feed's oscillogram and the
// output of the whole complex.
namespace MonitorDemoPlant {
namespace {
using S = TNwCustomShape;

// The label picks the class the collection creates, and static_cast does not check it, so the
// label must name an item whose type is T. The rectangle's corner and size are copied into the
// shape's own Rect.
template<class T> T *add(TNwShapeCollection *shapes, const char *label, QRect r)
{
    auto *shape = static_cast<T *>(shapes->AddObjectItem(QString::fromLatin1(label)));
    shape->Rect()->SetPosition(r.left(), r.top());
    shape->Rect()->SetSize(r.width(), r.height());
    return shape;
}

void font(S *shape, int pixels, bool bold, qint32 color = SrColors::rgb(32, 40, 48))
{
    shape->Font()->SetHeight(-pixels);
    shape->Font()->SetStyle(bold ? 1u : 0u);
    shape->Font()->SetColor(color);
}

// Captions stand on the panels: filled with the panel's colour, so that their text background blends in.
constexpr qint32 kPanel = SrColors::rgb(248, 250, 252);

// Gives a shape a filled rectangle in the panel colour. Captions that should sit on the scheme
// background reset the shape to skNone afterwards, as the heading and the arrows do.
void onPanel(S *shape)
{
    shape->SetShape(S::skFillRect);
    shape->Brush()->SetColor(kPanel);
}

TNwLabel *text(TNwShapeCollection *shapes, QRect r, const QString &caption, int pixels = 12,
               bool bold = false)
{
    // Every label made here is panel-filled and left-aligned; callers change only what differs
    // afterwards.
    auto *label = add<TNwLabel>(shapes, "label", r);
    onPanel(label);
    label->SetText(caption);
    label->SetTextAlign(S::taMidLeft);
    font(label, pixels, bold);
    return label;
}

TNwDisplay *display(TNwShapeCollection *shapes, QRect r, int vid, int param, const char *format, int pixels)
{
    auto *d = add<TNwDisplay>(shapes, "display", r);
    d->SetVid(vid);
    d->SetParam(param);
    d->SetFormat(QString::fromLatin1(format));
    d->SetErrorText(QStringLiteral("нет данных"));
    font(d, pixels, true);
    return d;
}

TNwLed *lamp(TNwShapeCollection *shapes, QPoint at, int vid, int param, int mask, qint32 on, qint32 onPen)
{
    // Lamps are a fixed 14 × 14 pixels. Only the lit state gets colours here; the unlit state gets
    // just its ellipse shape.
    auto *led = add<TNwLed>(shapes, "led", QRect(at, QSize(14, 14)));
    led->SetVid(vid);
    led->SetParam(param);
    led->SetMask(mask);
    led->SetShape(S::skEllipse);
    led->On()->SetShape(S::skEllipse);
    led->On()->Brush()->SetColor(on);
    led->On()->Pen()->SetColor(onPen);
    led->Off()->SetShape(S::skEllipse);
    return led;
}

// A button shape whose control covers the whole shape.
template<class T> T *button(TNwShapeCollection *shapes, const char *label, QRect r, const QString &caption)
{
    auto *b = add<T>(shapes, label, r);
    b->ButtonRect()->SetSize(r.width(), r.height());
    b->Button()->SetCaption(caption);
    return b;
}

// Pairs a picture name, written without an extension, with the station's caption. The entries
// follow the order of the plant's conveyors.
struct Station
{
    const char *picture;
    const char *caption;
};
} // namespace

void buildWorkspace(TArmTabCollection &tabs)
{
    TArmTabItem *tab = tabs.add();
    tab->SetTitle(QStringLiteral("Схема"));
    tab->SetImageIndex(2); // the belt of the main window's tab pictures
    auto *graph = static_cast<TArmFrameGraph *>(tab->Frames()->AddObjectItem(QStringLiteral("graph")));
    graph->SetAlign(5); // the whole page
    graph->SetColor(SrColors::rgb(234, 238, 242));
    TNwShapeCollection *shapes = graph->Shapes();

    // The heading spans 700 pixels above the station panels, which begin at y = 50.
    text(shapes, QRect(20, 12, 700, 26),
         QStringLiteral("Дробильно-сортировочный комплекс: технологическая схема"), 18, true)
        ->SetShape(S::skNone); // on the scheme's own background

    const Station stations[] = {{"feeder", "Питатель"},
                                {"crusher", "Щековая дробилка"},
                                {"screen", "Грохот"},
                                {"stockpile", "Склад щебня"},
                                {"truck", "Погрузка"}};
    // Station i starts at x = 20 + 232·i. Its frame runs from x − 6 for 218 pixels, leaving a
    // 14-pixel gap where the flow arrow sits; the fifth station's frame, with x = 948, ends at
    // 1160.
    const int step = 232;
    for (int i = 0; i < 5; ++i) {
        // vid i + 1 ties each station to the conveyor view with the same number.
        const int vid = i + 1;
        const int x = 20 + i * step;
        // Frame of the station.
        auto *frame = add<TNwShape>(shapes, "shape", QRect(x - 6, 50, 218, 318));
        frame->SetShape(S::skRoundRect);
        frame->Rect()->SetRx(10);
        frame->Rect()->SetRy(10);
        frame->Pen()->SetColor(SrColors::rgb(170, 180, 190));
        frame->Brush()->SetColor(kPanel);

        // The title has no fixed text; it shows the view's title through param 1.
        auto *title = add<TNwLabel>(shapes, "label", QRect(x, 56, 206, 22));
        title->SetVid(vid);
        title->SetParam(1); // the view's title
        title->SetTextAlign(S::taMidLeft);
        onPanel(title);
        font(title, 15, true);

        auto *picture = add<TNwImage>(shapes, "image", QRect(x, 84, 56, 56));
        picture->SetFile(QString::fromLatin1(stations[i].picture));
        picture->SetImageAlign(S::taMidCenter);
        text(shapes, QRect(x + 62, 84, 140, 18), QString::fromUtf8(stations[i].caption), 12);
        auto *product = add<TNwLabel>(shapes, "label", QRect(x + 62, 104, 140, 18));
        product->SetVid(vid);
        product->SetParam(2); // the material
        product->SetTextAlign(S::taMidLeft);
        onPanel(product);
        font(product, 12, false, SrColors::rgb(90, 100, 110));
        // Only the second station, the crusher, gets a drive picture.
        if (i == 1) {
            // The crusher's drive: lit while the terminal reports it running.
            auto *motor = add<TNwImageLed>(shapes, "imageled", QRect(x + 170, 118, 32, 32));
            motor->SetVid(vid);
            motor->SetParam(3); // State
            motor->SetMask(1);
            // The base file and the Off state both name motor_off; only On names motor_on.
            motor->SetFile(QStringLiteral("motor_off"));
            motor->Off()->SetFile(QStringLiteral("motor_off"));
            motor->On()->SetFile(QStringLiteral("motor_on"));
        }

        // The belt: a dark band with the moving belt picture while the belt runs.
        auto *belt = add<TNwShape>(shapes, "shape", QRect(x, 148, 206, 22));
        belt->Pen()->SetColor(SrColors::rgb(40, 40, 40));
        belt->Brush()->SetColor(SrColors::rgb(80, 84, 90));
        // The animated area is inset 3 pixels into the 206 × 22 belt band. Its 200-pixel width
        // holds 5 × 40, matching SpreadX 5 and the 40 × 16 size of belt.gif.
        auto *moving = add<TNwImageAni>(shapes, "imageani", QRect(x + 3, 151, 200, 16));
        moving->SetVid(vid);
        moving->SetParam(1); // Speed above 0.001
        moving->SetMask(1);
        moving->SetSpreadX(5);
        moving->ImageRect()->SetSize(40, 16);
        moving->SetImageFile(QStringLiteral("belt.gif"));
        // The last station gets no arrow, since the flow ends there.
        if (i < 4) {
            auto *arrow = text(shapes, QRect(x + 208, 148, 16, 22), QStringLiteral("►"), 14, true);
            arrow->SetShape(S::skNone); // between the panels
            arrow->Font()->SetColor(SrColors::rgb(80, 84, 90));
        }

        // The two lamps share one row 100 pixels apart, each with its caption starting 18 pixels
        // to its right.
        lamp(shapes, QPoint(x, 180), vid, 6, 1, SrColors::Lime, SrColors::Green);
        text(shapes, QRect(x + 18, 178, 70, 18), QStringLiteral("Работа"));
        lamp(shapes, QPoint(x + 100, 180), vid, 2, 0xFFFF, SrColors::Red, SrColors::rgb(128, 0, 0));
        text(shapes, QRect(x + 118, 178, 70, 18), QStringLiteral("Авария"));

        // The figures stack down the panel: productivity, then load and speed side by side, then
        // the counter and the set value. Each caption sits just above its display, and the last
        // row ends at 364, inside the frame's bottom at 368.
        text(shapes, QRect(x, 202, 206, 16), QStringLiteral("Производительность, т/ч"), 11);
        display(shapes, QRect(x, 218, 206, 34), vid, 3, "0.0", 22);
        text(shapes, QRect(x, 256, 100, 16), QStringLiteral("Нагрузка, кг/м"), 11);
        text(shapes, QRect(x + 106, 256, 100, 16), QStringLiteral("Скорость, м/с"), 11);
        display(shapes, QRect(x, 272, 100, 26), vid, 1, "0.0", 15);
        display(shapes, QRect(x + 106, 272, 100, 26), vid, 2, "0.00", 15);
        text(shapes, QRect(x, 302, 206, 16), QStringLiteral("Счетчик, т"), 11);
        // The counter's format groups thousands and keeps one decimal.
        display(shapes, QRect(x, 318, 206, 26), vid, 6, "#,##0.0", 15);
        text(shapes, QRect(x, 346, 206, 16), QStringLiteral("Задание, т/ч"), 11)->SetTextAlign(S::taMidLeft);
        // The set value shares its row with its caption, to the right from x + 120.
        display(shapes, QRect(x + 120, 344, 86, 20), vid, 4, "0", 12);
    }

    // The feed's productivity over the last minutes.
    auto *oscill = add<TNwOscill>(shapes, "oscill", QRect(70, 410, 560, 150));
    oscill->SetVid(1);
    oscill->SetParam(3);
    oscill->SetText(QStringLiteral("Подача руды: производительность, т/ч"));
    oscill->SetScale(2);
    oscill->SetLineMode(1);
    oscill->SetLineFill(SrColors::rgb(190, 235, 190));
    font(oscill, 13, true);

    // What leaves the complex: the summator over the store and the loading.
    auto *total = add<TNwShape>(shapes, "shape", QRect(680, 400, 320, 160));
    total->SetShape(S::skRoundRect);
    total->Rect()->SetRx(10);
    total->Rect()->SetRy(10);
    total->Pen()->SetColor(SrColors::rgb(170, 180, 190));
    total->Brush()->SetColor(kPanel);
    auto *totalTitle = add<TNwLabel>(shapes, "label", QRect(696, 410, 290, 24));
    // Like the station titles, the output's title comes from param 1 of its vid.
    totalTitle->SetVid(6);
    totalTitle->SetParam(1);
    totalTitle->SetTextAlign(S::taMidLeft);
    onPanel(totalTitle);
    font(totalTitle, 16, true);
    text(shapes, QRect(696, 440, 290, 16), QStringLiteral("Склад и погрузка, т/ч"), 11);
    display(shapes, QRect(696, 458, 290, 44), 6, 3, "0.0", 28);
    text(shapes, QRect(696, 510, 200, 16), QStringLiteral("Нагрузка суммарная, кг/м"), 11);
    display(shapes, QRect(696, 526, 140, 24), 6, 1, "0.0", 14);

    // The feed's controls: start and stop of its terminal and its set value.
    auto *feed = add<TNwShape>(shapes, "shape", QRect(1016, 400, 150, 160));
    feed->SetShape(S::skRoundRect);
    feed->Rect()->SetRx(10);
    feed->Rect()->SetRy(10);
    feed->Pen()->SetColor(SrColors::rgb(170, 180, 190));
    feed->Brush()->SetColor(kPanel);
    text(shapes, QRect(1028, 408, 126, 20), QStringLiteral("Подача руды"), 13, true);
    // Each entry defines one button: its top, its caption, the command code from the header and
    // the confirmation text set as its alert.
    const struct
    {
        int top;
        const char *caption;
        int code;
        const char *alert;
    } commands[] = {{434, "Пуск", kDemoStart, "Запустить подачу руды?"},
                    {472, "Стоп", kDemoStop, "Остановить подачу руды?"}};
    for (const auto &c : commands) {
        auto *b = button<TNwCommandButton>(shapes, "command_button", QRect(1028, c.top, 126, 30),
                                           QString::fromUtf8(c.caption));
        b->SetAlert(QString::fromUtf8(c.alert));
        // Each button carries a single command item aimed at conveyor 1, the feed.
        TCommandItem *item = b->Commands()->add();
        item->SetConvId(1);
        item->SetCommand(c.code);
    }
    auto *task =
        button<TNwParamButton>(shapes, "param_button", QRect(1028, 518, 126, 30), QStringLiteral("Задание"));
    task->SetTitle(QStringLiteral("Задание подачи руды, т/ч"));
    // The task value of 230 lies below the feed's nominal of 400 in kTerms.
    task->SetTask(230.0);
    TParamItem *factor = task->Params()->add();
    factor->SetConvId(1);
    factor->SetParam(1.0);

    // The hour table of the shift on display: the production of every conveyor and of the output.
    TArmTabItem *hours = tabs.add();
    hours->SetTitle(QStringLiteral("Часовая таблица"));
    hours->SetImageIndex(3); // the table
    hours->SetTabIndex(1);
    auto *grid = static_cast<TArmFrameGrid *>(hours->Frames()->AddObjectItem(QStringLiteral("grid")));
    grid->SetAlign(5);
    // The grid gets six columns of 110 pixels: vids 1 to 5 for the conveyors and 6 for the output,
    // in the numbering the scheme uses.
    for (int vid = 1; vid <= 6; ++vid) {
        TColItem *col = grid->Cols()->add();
        col->SetVid(vid);
        col->SetWidth(110);
    }
}
} // namespace MonitorDemoPlant
