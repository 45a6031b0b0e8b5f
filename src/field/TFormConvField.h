/*
 * A window that owns the field model and keeps the system log, capped at MaxLogLines lines.
 * BuiltTree turns true once the window has received the UM_STARTUP message, and never turns false
 * again.
 */
#pragma once

#include "TProcessModule.h"

#include <QStringList>
#include <QWidget>

#include <memory>

class QTabWidget;
class QPlainTextEdit;
class TConvField;

// Field monitor window: owns the field model and shows the system log.
class TFormConvField : public QWidget, public TProcessModule<TFormConvField>
{
    Q_OBJECT
public:
    static constexpr int MaxLogLines = 201;

    explicit TFormConvField(QWidget *parent = nullptr);
    ~TFormConvField() override;

    TConvField *Field() const { return m_field.get(); }

    void AddLog(const QString &text);
    QStringList LogLines() const { return m_log; }
    void ShowLogPage();
    void RefreshGrid();
    void SetConfigPageVisible(bool visible);
    bool BuiltTree() const { return m_treeBuilt; }

protected:
    void customEvent(QEvent *event) override;

private:
    std::unique_ptr<TConvField> m_field;
    QTabWidget *m_pages = nullptr;
    QWidget *m_monitorPage = nullptr;
    QPlainTextEdit *m_logView = nullptr;
    QWidget *m_configPage = nullptr;
    QStringList m_log;
    bool m_treeBuilt = false;
};
