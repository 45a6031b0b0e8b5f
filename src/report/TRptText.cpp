/*
 * Defines the configuration properties of a report text box and its starting font. The property
 * list extends TRptObject's list, so a text box is edited, loaded and saved through the same
 * property mechanism as the rest of the template. Each entry ties a property name to a getter and
 * setter and gives its default.
 */
#include "TRptText.h"

#include "TSrFont.h"

const TPropList &TRptText::staticProperties()
{
    // Stored alignment values are indexes into the name lists and are cast straight to the enums.
    // The default 2 is vaCenter. Frame is a set whose bit positions follow the order of its names,
    // and FrameWidth accepts 0 to 100 with a default of 2. The fill colour is used only when
    // Filled is true.
    static const TPropList list =
        TPropList(TRptObject::staticProperties())
            .string<TRptText>(QStringLiteral("Text"), &TRptText::Text, &TRptText::SetText)
            .string<TRptText>(QStringLiteral("DisplayFormat"), &TRptText::DisplayFormat,
                              &TRptText::SetDisplayFormat)
            .enumeration<TRptText>(
                QStringLiteral("HAlign"), QStringLiteral("TRptHAlign"),
                {QStringLiteral("haLeft"), QStringLiteral("haRight"), QStringLiteral("haCenter")},
                &TRptText::HAlign, [](TRptText &o, qint64 v) { o.SetHAlign(static_cast<THAlign>(v)); }, 0)
            .enumeration<TRptText>(
                QStringLiteral("VAlign"), QStringLiteral("TRptVAlign"),
                {QStringLiteral("vaTop"), QStringLiteral("vaBottom"), QStringLiteral("vaCenter")},
                &TRptText::VAlign, [](TRptText &o, qint64 v) { o.SetVAlign(static_cast<TVAlign>(v)); }, 2)
            .set<TRptText>(
                QStringLiteral("Frame"), QStringLiteral("TRptFrameLines"),
                {QStringLiteral("ftLeft"), QStringLiteral("ftRight"), QStringLiteral("ftTop"),
                 QStringLiteral("ftBottom")},
                &TRptText::Frame, [](TRptText &o, qint64 v) { o.SetFrame(static_cast<quint32>(v)); }, 0)
            .integer<TRptText>(QStringLiteral("FrameWidth"), &TRptText::FrameWidth, &TRptText::SetFrameWidth,
                               2, 0, 100)
            .color<TRptText>(QStringLiteral("FrameColor"), &TRptText::FrameColor, &TRptText::SetFrameColor, 0)
            .boolean<TRptText>(QStringLiteral("Filled"), &TRptText::Filled, &TRptText::SetFilled, false)
            .color<TRptText>(QStringLiteral("FillColor"), &TRptText::FillColor, &TRptText::SetFillColor,
                             0xFFFFFF)
            .boolean<TRptText>(QStringLiteral("WordWrap"), &TRptText::WordWrap, &TRptText::SetWordWrap, true)
            .object<TRptText>(QStringLiteral("Font"), &TRptText::Font);
    return list;
}

TRptText::TRptText() : m_font(std::make_unique<TSrFont>())
{
    // Colour 0 and size 10 are the starting font of a new text box.
    m_font->SetColor(0);
    m_font->SetSize(10);
}

TRptText::~TRptText() = default;
