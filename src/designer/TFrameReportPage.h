#pragma once

#include <QList>
#include <QRect>
#include <QWidget>

class TRptBand;
class TRptObject;
class TRptPage;

// One page of a template drawn to scale with its bands stacked in the order they are kept, each under a
// caption strip. Objects are selected, moved and resized with the mouse on a grid (a move that ends
// over another band carries them into it), band heights are dragged at their lower edge, expressions
// dropped from the data tree become texts, and objects of the palette are dropped onto a band or placed
// with a click after choosing them (SetPendingObject). The arrow keys nudge the selected objects by one
// grid step, with Shift by one fine step. Every finished change (a drag, a drop, one key press) is
// announced with changed(), so that the window can record an undo step.
class TFrameReportPage : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kOrigin = 16;        // pixels around the sheet
    static constexpr int kCaptionHeight = 18; // the band's caption strip
    static constexpr int kFineStep = 5;       // tenths of a millimetre moved by Shift and an arrow key

    explicit TFrameReportPage(QWidget *parent = nullptr);

    void SetPage(TRptPage *page);
    TRptPage *Page() const { return m_page; }

    double Scale() const { return m_scale; } // pixels per tenth of a millimetre
    void SetScale(double scale);
    int GridStep() const { return m_gridStep; } // tenths of a millimetre
    void SetGridStep(int step);
    bool SnapToGrid() const { return m_snap; }
    void SetSnapToGrid(bool on) { m_snap = on; }
    // A position in tenths of a millimetre on the grid, when snapping is on.
    int Snap(int value) const;

    int BandCount() const;
    TRptBand *Band(int index) const;
    QRect BandRect(int band) const; // the band's body, in pixels
    QRect ObjectRect(int band, int object) const;
    int BandAt(const QPoint &pos) const; // body or caption; -1 outside every band
    // The band's height as its caption shows it, in millimetres ("12,5 мм").
    QString BandHeightText(int band) const;
    // Tenths of a millimetre as millimetres, with the decimal comma and the unit.
    static QString MillimetreText(int tenths);

    // Selection: one band, and objects of that band.
    int SelectedBand() const { return m_band; }
    QList<int> SelectedObjects() const { return m_objects; }
    QList<TRptObject *> SelectedItems() const;
    void Select(int band, const QList<int> &objects = {});
    void ClearSelection();

    // Adds a text showing expression at a point of a band (pixels) and selects it.
    TRptObject *AddText(int band, const QPoint &pos, const QString &expression);
    // Adds a new object of a palette's kind ("text", "line", "picture", "cross") at a point of a band
    // (pixels) and selects it; null outside every band.
    TRptObject *AddObject(int band, const QPoint &pos, const QString &label);
    // The next click on a band places an object of this kind there; empty: none pending.
    void SetPendingObject(const QString &label);
    QString PendingObject() const { return m_pending; }
    // What dragging an object from the palette carries: its label.
    static QString PaletteMimeType() { return QStringLiteral("application/x-quarvel-report-new-object"); }
    // A name not yet used on the page: prefix followed by a number.
    QString UniqueName(const QString &prefix) const;

    QSize sizeHint() const override;

Q_SIGNALS:
    void selectionChanged();
    // A pending palette object was placed or given up.
    void pendingObjectDone();
    // The model was changed by the mouse or a drop; text names the change for the undo history.
    void changed(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    enum TDragMode { dmNone, dmMove, dmResize, dmBand };
    struct Origin
    {
        int object;
        QRect bounds; // tenths of a millimetre
    };

    int sheetLeft() const;
    int bandTop(int band) const; // top of the caption strip
    QRect handleRect(int band, int object) const;
    int objectAt(int band, const QPoint &pos) const;
    int bandEdgeAt(const QPoint &pos) const;
    int toTenths(int pixels) const;
    void paintObject(QPainter &painter, const TRptObject *object, const QRect &rect) const;
    void updateSize();
    // Carries the selected objects from their band into another, keeping where they are on the page.
    void moveSelectionToBand(int target);

    TRptPage *m_page = nullptr;
    double m_scale = 0.4;
    int m_gridStep = 25;
    bool m_snap = true;
    int m_band = -1;
    QList<int> m_objects;

    TDragMode m_mode = dmNone;
    QPoint m_pressPos;
    QList<Origin> m_origins;
    int m_bandOrigin = 0;
    bool m_moved = false;
    QString m_pending;
};
