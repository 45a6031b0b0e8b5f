// Builds the operator's manual: Markdown text with pictures -> PDF with a title page, a table of
// contents with page numbers and numbered pages, using Qt's own text layout (QTextDocument) and PDF
// writer. Usage: manualpdf <input.md> <output.pdf>
#include "TManualBuilder.h"

#include <QGuiApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    // Needs fonts, not a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: manualpdf <input.md> <output.pdf>\n");
        return 2;
    }
    TManualBuilder builder;
    if (!builder.Build(args.at(1), args.at(2))) {
        std::fprintf(stderr, "manualpdf: %s\n", qUtf8Printable(builder.LastError()));
        return 1;
    }
    std::printf("manualpdf: %s, %d pages, %d headings\n", qUtf8Printable(args.at(2)), builder.PageCount(),
                static_cast<int>(builder.Headings().size()));
    return 0;
}
