/*
 * Builds the About dialog with two tabs. The first has a drawn logo, the identity texts from the
 * program's version record and the maker's contacts. The second has the licence text read from
 * beside the executable. The web and mail labels act as links through this dialog's event filter:
 * it opens their text as a URL on mouse release and highlights them on hover. A missing licence
 * file leaves a note on its page and sets the flag that LicenceMissing reports.
 */
#include "TFormAbout.h"

#include "QuarvelVersion.h"
#include "SrTextCodec.h"
#include "TFileVerInfo.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Draws the logo at run time as a 480×156 diagonal gradient with the product name centred in
// 36-point bold white; the gradient fills every pixel of the pixmap.
QPixmap makeLogo()
{
    QPixmap pm(480, 156);
    QPainter p(&pm);
    QLinearGradient g(0, 0, 480, 156);
    g.setColorAt(0, QColor(0x1f, 0x4e, 0x79));
    g.setColorAt(1, QColor(0x5b, 0x9b, 0xd5));
    p.fillRect(pm.rect(), g);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPointSize(36);
    f.setBold(true);
    p.setFont(f);
    p.drawText(pm.rect(), Qt::AlignCenter, TFileVerInfo::Instance().ProductName);
    return pm;
}

// pointDelta raises a point-sized font by that many points; a pixel-sized font grows by four
// thirds of it in integer pixels, e.g. 8 points gives 8*4/3 = 32/3 = 10 pixels.
QLabel *centredLabel(QWidget *parent, const QString &text, const QString &hint, int pointDelta)
{
    auto *l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignCenter);
    l->setToolTip(hint);
    QFont f = l->font();
    f.setBold(true);
    // The application font may be sized in pixels (the settings' font Height), then pointSize() is -1.
    if (f.pointSize() > 0)
        f.setPointSize(f.pointSize() + pointDelta);
    else if (f.pixelSize() > 0)
        f.setPixelSize(f.pixelSize() + pointDelta * 4 / 3);
    l->setFont(f);
    return l;
}
} // namespace

TFormAbout::TFormAbout(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormAbout"));
    setWindowTitle(QStringLiteral("Информация о ПО"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setMinimumSize(510, 550);
    resize(510, 550);
    const TFileVerInfo &ver = TFileVerInfo::Instance();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    PageControl = new QTabWidget(this);
    TabSheetAbout = new QWidget(PageControl);
    TabSheetAbout->setObjectName(QStringLiteral("TabSheetAbout"));
    auto *about = new QVBoxLayout(TabSheetAbout);
    auto *logo = new QLabel(TabSheetAbout);
    logo->setObjectName(QStringLiteral("ImageLogotype"));
    logo->setPixmap(makeLogo());
    logo->setAlignment(Qt::AlignCenter);
    about->addWidget(logo);
    LabelPN =
        centredLabel(TabSheetAbout, ver.ProductName, QStringLiteral("Идентификационное наименование ПО"), 8);
    LabelFD = centredLabel(TabSheetAbout, ver.FileDescription, QStringLiteral("Наименование модуля"), 2);
    LabelVer = centredLabel(TabSheetAbout, QStringLiteral("Версия ") + ver.FileVersion,
                            QStringLiteral("Номер версии ПО"), 0);
    LabelCR = centredLabel(TabSheetAbout, ver.LegalCopyright, QStringLiteral("Авторские права"), 0);
    // The labels stack under the logo in this order.
    for (QLabel *l : {LabelPN, LabelFD, LabelVer, LabelCR})
        about->addWidget(l);
    auto *address = new QPlainTextEdit(TabSheetAbout);
    address->setObjectName(QStringLiteral("MemoAddress"));
    address->setReadOnly(true);
    address->setFrameShape(QFrame::NoFrame);
    address->setToolTip(QStringLiteral("Контактная информация разработчика"));
    address->setPlainText(ver.CompanyName + QStringLiteral("\nСлужба технической поддержки"));
    address->setMaximumHeight(60);
    about->addWidget(address);
    // The maker's addresses come with the build; a build without them shows no links at all.
    const QString web = QString::fromUtf8(QUARVEL_MAKER_WEB).trimmed();
    const QString mail = QString::fromUtf8(QUARVEL_MAKER_MAIL).trimmed();
    // The web label shows the trimmed build address unchanged, and that text is what gets opened
    // as the URL.
    LabelWeb = new QLabel(web, TabSheetAbout);
    LabelWeb->setObjectName(QStringLiteral("LabelWeb"));
    // The mail address gets the mailto: scheme so the same release handler opens it as a URL; an
    // empty address stays empty, so its label is hidden below.
    LabelMail = new QLabel(mail.isEmpty() ? QString() : QStringLiteral("mailto:") + mail, TabSheetAbout);
    LabelMail->setObjectName(QStringLiteral("LabelMail"));
    // Each link label is hidden when its text is empty, underlined with a hand cursor, and watched
    // by this dialog for clicks and hover.
    for (QLabel *l : {LabelWeb, LabelMail}) {
        l->setVisible(!l->text().isEmpty());
        QFont f = l->font();
        f.setUnderline(true);
        l->setFont(f);
        l->setCursor(Qt::PointingHandCursor);
        l->setAlignment(Qt::AlignCenter);
        l->installEventFilter(this);
        about->addWidget(l);
    }
    // The stretch keeps the logo and labels packed at the top of the tab.
    about->addStretch();
    PageControl->addTab(TabSheetAbout, QStringLiteral("О программе"));

    TabSheetLic = new QWidget(PageControl);
    TabSheetLic->setObjectName(QStringLiteral("TabSheetLic"));
    auto *lic = new QVBoxLayout(TabSheetLic);
    MemoLic = new QPlainTextEdit(TabSheetLic);
    MemoLic->setReadOnly(true);
    MemoLic->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    lic->addWidget(MemoLic);
    PageControl->addTab(TabSheetLic, QStringLiteral("Лицензионное соглашение"));
    layout->addWidget(PageControl);

    ButtonClose = new QPushButton(QStringLiteral("Закрыть окно"), this);
    ButtonClose->setDefault(true);
    connect(ButtonClose, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(ButtonClose, 0, Qt::AlignRight);

    // The licence is looked for in the executable's folder, not in the current working folder.
    QFile licence(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("license.txt")));
    // Licence texts come from the same Windows installations as the configuration files: the same
    // detection decides (a byte-order mark, else UTF-8 when valid, else Windows-1251).
    if (licence.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = licence.readAll();
        QString text = SrDecodeText(bytes, SrDetectTextEncoding(bytes));
        // Windows line ends become single newlines before the text is shown.
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        MemoLic->setPlainText(text);
    } else {
        // The page stays, so that an operator looking for the agreement learns why it is not there.
        MemoLic->setPlainText(QStringLiteral("Текст лицензионного соглашения не найден: в папке программы ") +
                              QDir::toNativeSeparators(QCoreApplication::applicationDirPath()) +
                              QStringLiteral(" нет файла license.txt."));
        // Read by LicenceMissing; the licence tab itself is kept either way.
        m_licenceMissing = true;
    }
}

bool TFormAbout::LicencePageVisible() const
{
    // True while the licence tab is shown in the tab widget.
    return PageControl->isTabVisible(PageControl->indexOf(TabSheetLic));
}

bool TFormAbout::LicenceMissing() const
{
    return m_licenceMissing;
}

void TFormAbout::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Focus is put on the default Close button on each show, so the keyboard can close the dialog
    // at once.
    ButtonClose->setFocus();
}

bool TFormAbout::eventFilter(QObject *watched, QEvent *event)
{
    auto *label = qobject_cast<QLabel *>(watched);
    // Only the two link labels are handled; every other object or event goes straight to the base
    // filter.
    if (label && (label == LabelWeb || label == LabelMail)) {
        switch (event->type()) {
        case QEvent::MouseButtonRelease:
            // The label's text is the URL itself; returning true consumes the release so nothing
            // else acts on it.
            QDesktopServices::openUrl(QUrl(label->text()));
            return true;
        case QEvent::Enter:
            // Hover tints the link with the palette's highlight colour; leaving clears the style
            // sheet back to the inherited look.
            label->setStyleSheet(QStringLiteral("color: palette(highlight);"));
            break;
        case QEvent::Leave:
            label->setStyleSheet(QString());
            break;
        default:
            break;
        }
    }
    // Enter and Leave break out of the switch to here, so the labels still receive them after the
    // restyle.
    return QDialog::eventFilter(watched, event);
}
