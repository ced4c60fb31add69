#pragma once

// The report engine: a run of a report (its template, uReportTemplate.h) walks the data and
// makes the pages one at a time, so a preview can show the first page while the rest are still
// to come, and stop early. Texts are measured with the fonts' metrics. Every length is in
// millimetres.

#include "uPrintSeam.h"
#include "uReportExpr.h"
#include "uReportPage.h"
#include "uReportTemplate.h"

#include <QHash>
#include <QMarginsF>

#include <memory>
#include <vector>

class TDataSet;

// The records a report walks.
class TRptData {
public:
    virtual ~TRptData() = default;
    virtual QString Name() const = 0;
    virtual void First() = 0;
    virtual void Next() = 0;
    virtual void Prior() = 0;
    // Past the last record; the fields still read the last one.
    virtual bool Eof() const = 0;
    virtual bool FieldValue(const QString& field, QVariant* value) const = 0;
};

// A dataset as report data.
class TRptDataSet : public TRptData {
public:
    explicit TRptDataSet(TDataSet* dataSet, QString name = {});
    QString Name() const override { return m_name; }
    void First() override;
    void Next() override;
    void Prior() override;
    bool Eof() const override;
    bool FieldValue(const QString& field, QVariant* value) const override;

private:
    TDataSet* m_ds;
    QString m_name;
};

// Measures texts the way every device will show them.
double TextWidthMm(const TRptFont& font, const QString& text);
double LineHeightMm(const TRptFont& font);
// The lines of a text in a printable `width` mm wide: CR starts a line; words end with a space
// or hyphen; a word wider than the width breaks between characters (Chinese has no spaces);
// without word wrap the text after the first full line is dropped; autoSize keeps each line whole.
QStringList WrapText(const QString& text, const TRptFont& font, double width, bool wordWrap, bool autoSize = false);

// A run of a report over its data: the page producer.
class TReportRun : public TRptContext {
public:
    // `data` may be null (bands print once); it is not owned. `variables` are read as fields.
    // `details` are the data of the sub-detail bands, by name (kept in step with the master by
    // their owner, as a detail dataset follows its master).
    TReportRun(const TReportDef& def, TRptData* data, QHash<QString, QVariant> variables = {},
               QList<TRptData*> details = {});
    ~TReportRun() override;

    // Makes the next page; false when the report has no more.
    bool NextPage(TReportPage* page);
    bool AtEnd() const { return m_phase == Done; }
    // An expression of the report uses PAGECOUNT.
    bool NeedsPageCount() const { return m_needsCount; }

    bool FieldValue(const QString& dataSet, const QString& field, QVariant* value) const override;

private:
    struct TBandRun;
    enum Phase { Start, Body, Footers, Summary, Done };

    bool placeBand(TBandRun& band, TReportPage* page, double* y, double limit, bool force);
    void printBand(TBandRun& band, TReportPage* page, QPointF origin, double height);
    double bandHeight(const TBandRun& band) const;
    // The band with the children that print with it now.
    double unitHeight(const TBandRun& band) const;
    bool printsNow(const TBandRun& band) const;
    void emitItem(const TRptPrintable& p, TRptExpr* expr, const QImage& image, TReportPage* page, QPointF origin,
                  double bandWidth);
    void recordPrinted();
    void subRecordPrinted(const QString& dataName);
    TRptData* detailData(const QString& name) const;
    TBandRun* subBand(TRptBand::Kind kind, const QString& dataName) const;
    QString printableText(const TRptPrintable& p, TRptExpr* expr) const;

    const TReportDef& m_def;
    TRptData* m_data;
    QHash<QString, QVariant> m_vars;
    std::vector<std::unique_ptr<TBandRun>> m_bands;
    Phase m_phase = Start;
    bool m_needsCount = false;
    bool m_titleDone = false;
    bool m_recordPending = false;        // the current record's detail band is still to print
    int m_labelIndex = 0;
    QList<QString> m_groupValues;
    int m_footerIndex = 0;               // group footers still to close (from the innermost)
    int m_closeFrom = 0;                 // the outermost group level they close
    bool m_stepAfterFooters = false;     // the footers read the group's last record; then on
    QList<TRptData*> m_details;
    TRptData* m_activeDetail = nullptr;  // read first while a sub-detail band prints
    enum SubState { SubStart, SubHeading, SubRows, SubClosing };
    int m_subIndex = -1;                 // the sub-detail in hand after a master record; -1: none
    SubState m_subState = SubStart;
    int m_pendingHeaders = 0;            // group headers still to print (outermost first)
};

// A report made into pages: the printable document of the print seam. Its pages are made one at
// a time as they are painted (or asked for here).
class TPreparedReport : public TPrintDocument {
public:
    TPreparedReport(TReportDef def, TRptData* data, QHash<QString, QVariant> variables = {},
                    QList<TRptData*> details = {});
    // Pages already made (a loaded .QRP file).
    TPreparedReport(QString name, QList<TReportPage> pages, QMarginsF margins = {});
    ~TPreparedReport() override;

    // Makes the next page; false when every page is made. With PAGECOUNT in the report the
    // first call counts the pages first.
    bool ProduceNext();
    bool Finished() const;
    // Makes every page (the printer's and PDF's case).
    void ProduceAll();
    int PagesReady() const { return int(m_pages.size()); }
    const QList<TReportPage>& Pages() const { return m_pages; }
    QSizeF PageSizeMm(int page) const { return m_pages.value(page).size; }
    void PaintPage(int page, QPainter& painter, double scale) const;

    QString DocumentName() const override { return m_name; }
    QMarginsF PageMargins() const override { return m_margins; }
    int Render(QPaintDevice* device, const std::function<void()>& newPage) const override;

private:
    void startRun();

    QString m_name;
    QMarginsF m_margins;
    TReportDef m_def;
    TRptData* m_data = nullptr;
    QHash<QString, QVariant> m_vars;
    QList<TRptData*> m_details;
    std::unique_ptr<TReportRun> m_run;
    int m_pageCount = 1;
    bool m_counted = false;
    QList<TReportPage> m_pages;
};
