/*
 * Saves and restores window bounds in an INI file through TIniFile, one section per window. The
 * section is the window's object name, or its class name when that is empty, so two unnamed
 * windows of one class share a section. Each value written saves the file at once.
 */
#include "TSpaceSetup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QWidget>

namespace {
QString sectionOf(const QWidget *window)
{
    const QString name = window->objectName();
    return name.isEmpty() ? QString::fromLatin1(window->metaObject()->className()) : name;
}

QString defaultPath()
{
    // The store sits beside the executable; completeBaseName keeps all but the last suffix, so
    // "tool.exe" gives "tool.ini".
    const QFileInfo exe(QCoreApplication::applicationFilePath());
    return exe.dir().filePath(exe.completeBaseName() + QStringLiteral(".ini"));
}
} // namespace

TSpaceSetup::TSpaceSetup(const QString &path) : m_ini(path.isEmpty() ? defaultPath() : path)
{
    // A missing or unreadable store leaves every window with its own bounds.
    m_ini.load();
}

TSpaceSetup::~TSpaceSetup() = default;

void TSpaceSetup::RestoreForm(QWidget *window)
{
    if (!window)
        return;
    const QString s = sectionOf(window);
    const int left = m_ini.readInteger(s, QStringLiteral("Left"), window->x());
    const int top = m_ini.readInteger(s, QStringLiteral("Top"), window->y());
    const int height = m_ini.readInteger(s, QStringLiteral("Height"), window->height());
    const int width = m_ini.readInteger(s, QStringLiteral("Width"), window->width());
    // The bounds are set before the maximised state is added.
    window->move(left, top);
    window->resize(width, height);
    if (m_ini.readBool(s, QStringLiteral("Maximized"), false))
        window->setWindowState(window->windowState() | Qt::WindowMaximized);
}

void TSpaceSetup::SaveForm(QWidget *window)
{
    if (!window)
        return;
    const QString s = sectionOf(window);
    const Qt::WindowStates state = window->windowState();
    writeNow(s, QStringLiteral("Maximized"),
             state.testFlag(Qt::WindowMaximized) ? QStringLiteral("1") : QStringLiteral("0"));
    // A full-screen window also keeps its last normal bounds in the file.
    if (state & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen))
        return;
    writeNow(s, QStringLiteral("Left"), QString::number(window->x()));
    writeNow(s, QStringLiteral("Top"), QString::number(window->y()));
    writeNow(s, QStringLiteral("Height"), QString::number(window->height()));
    writeNow(s, QStringLiteral("Width"), QString::number(window->width()));
}

void TSpaceSetup::writeNow(const QString &section, const QString &key, const QString &value)
{
    // Saving after each key means a normal window costs five saves.
    m_ini.writeString(section, key, value);
    m_ini.save(); // a failure is dropped: the placement is a convenience, never a reason to fail
}
