/*
 * Edits a report template in a dialog. LoadTemplate reads the template into m_def, and
 * showTemplate copies m_def into the label and bar-code controls and into a table with one row per
 * item, with m_rows recording each row's band and item index. Sheet controls call readSheet, which
 * writes m_def and rebuilds everything through showTemplate; table edits call readItem, which
 * writes one item and redraws only the preview. m_loading stops the signals that showTemplate
 * itself raises from writing back, and m_modified decides whether closing asks first. The preview
 * renders m_def over a single sample record.
 */
#include "uReportDesign.h"

#include "uBarcode.h"
#include "uMessages.h"
#include "uPublic.h"
#include "uReportTemplate.h"
#include "uVXColors.h"
#include "uVXForms.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// Indexed by an item's kind and a band's kind, so each table's order must follow the values of
// those kinds.
const char* const kindNames[] = {"文字", "表达式", "字段", "矩形", "椭圆", "线", "图片", "条码"};
const char* const bandNames[] = {"标题", "页眉", "列头", "分组头", "明细", "分组尾", "合计", "页脚", "子表头", "子表", "子表尾", "子栏"};

// A size box that allows 0 up to max (500 unless given) with one decimal.
QDoubleSpinBox* mmBox(QWidget* parent, const char* name, double max = 500)
{
    auto* b = new QDoubleSpinBox(parent);
    b->setObjectName(QLatin1String(name));
    b->setRange(0, max);
    b->setDecimals(1);
    b->setSuffix(QStringLiteral(" mm"));
    return b;
}

// Counts start at 1, so a sheet has at least one label per row and one row per page.
QSpinBox* countBox(QWidget* parent, const char* name, int max)
{
    auto* b = new QSpinBox(parent);
    b->setObjectName(QLatin1String(name));
    b->setRange(1, max);
    return b;
}

QString alignText(int a)
{
    // Right is tested before centre, so a value with both bits reads 右; a value with neither, such
    // as AlignJustify, reads 左.
    return (a & Qt::AlignRight) ? QStringLiteral("右") : (a & Qt::AlignHCenter) ? QStringLiteral("中") : QStringLiteral("左");
}

// Sample records for the preview: every field shows its own name.
class TSampleData : public TRptData {
public:
    QString Name() const override { return QStringLiteral("Sample"); }
    // Together with Next, this gives exactly one record: Eof is false after First and true after
    // the first Next.
    void First() override { m_eof = false; }
    void Next() override { m_eof = true; }
    void Prior() override { m_eof = false; }
    bool Eof() const override { return m_eof; }
    bool FieldValue(const QString& field, QVariant* value) const override
    {
        *value = field;
        return true;
    }

private:
    bool m_eof = false;
};
} // namespace

TFrmReportDesign::TFrmReportDesign(QString templatePath, QWidget* parent) : TFrmBaseD(parent), m_path(std::move(templatePath))
{
    setObjectName(QStringLiteral("FrmReportDesign"));
    setWindowTitle(QStringLiteral("报表设计 - ") + QFileInfo(m_path).fileName());

    auto* sheet = new QGroupBox(QStringLiteral("标签"), this);
    CbxSymbology = new QComboBox(sheet);
    CbxSymbology->setObjectName(QStringLiteral("CbxSymbology"));
    CbxSymbology->addItems(BarcodeSymbologies());
    EditBarWidth = mmBox(sheet, "EditBarWidth");
    EditBarHeight = mmBox(sheet, "EditBarHeight");
    EditLabelWidth = mmBox(sheet, "EditLabelWidth");
    EditLabelHeight = mmBox(sheet, "EditLabelHeight");
    EditColumns = countBox(sheet, "EditColumns", 50);
    EditRows = countBox(sheet, "EditRows", 100);
    EditColumnGap = mmBox(sheet, "EditColumnGap", 100);
    EditRowGap = mmBox(sheet, "EditRowGap", 100);
    auto* form = new QFormLayout(sheet);
    form->addRow(QStringLiteral("条码类型："), CbxSymbology);
    form->addRow(QStringLiteral("条码宽度："), EditBarWidth);
    form->addRow(QStringLiteral("条码高度："), EditBarHeight);
    form->addRow(QStringLiteral("标签宽度："), EditLabelWidth);
    form->addRow(QStringLiteral("标签高度："), EditLabelHeight);
    form->addRow(QStringLiteral("每行个数："), EditColumns);
    form->addRow(QStringLiteral("列间距："), EditColumnGap);
    form->addRow(QStringLiteral("每页行数："), EditRows);
    form->addRow(QStringLiteral("行间距："), EditRowGap);

    LabelPreview = new QLabel(this);
    LabelPreview->setObjectName(QStringLiteral("LabelPreview"));
    LabelPreview->setMinimumSize(320, 200);
    LabelPreview->setAlignment(Qt::AlignCenter);
    LabelPreview->setFrameShape(QFrame::StyledPanel);

    GridItems = new QTableWidget(this);
    GridItems->setObjectName(QStringLiteral("GridItems"));
    GridItems->setColumnCount(9);
    GridItems->setHorizontalHeaderLabels({QStringLiteral("栏"), QStringLiteral("类型"), QStringLiteral("内容"),
                                          QStringLiteral("左"), QStringLiteral("上"), QStringLiteral("宽"),
                                          QStringLiteral("高"), QStringLiteral("字号"), QStringLiteral("对齐")});
    GridItems->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    GridItems->verticalHeader()->hide();
    GridItems->setMinimumWidth(560);

    BtSave = new QPushButton(QStringLiteral("保存"), this);
    BtSave->setObjectName(QStringLiteral("BtSave"));
    BtExit = new QPushButton(QStringLiteral("退出"), this);
    BtExit->setObjectName(QStringLiteral("BtExit"));
    setCancelButton(BtExit);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtSave);
    buttons->addWidget(BtExit);

    auto* top = new QHBoxLayout;
    top->addWidget(sheet);
    top->addWidget(LabelPreview, 1);
    auto* main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addWidget(GridItems, 1);
    main->addLayout(buttons);
    resize(760, 620);

    // The connections are made after the widgets are built, so filling the combo above does not
    // reach readSheet before a template is loaded.
    for (QDoubleSpinBox* b : {EditBarWidth, EditBarHeight, EditLabelWidth, EditLabelHeight, EditColumnGap, EditRowGap})
        ConnectGuarded(b, &QDoubleSpinBox::valueChanged, [this] { readSheet(); });
    for (QSpinBox* b : {EditColumns, EditRows})
        ConnectGuarded(b, &QSpinBox::valueChanged, [this] { readSheet(); });
    ConnectGuarded(CbxSymbology, &QComboBox::currentIndexChanged, [this] { readSheet(); });
    // The column is ignored because readItem rereads every editable cell of the row.
    ConnectGuarded(GridItems, &QTableWidget::cellChanged, [this](int row, int) { readItem(row); });
    ConnectGuarded(BtSave, &QPushButton::clicked, &TFrmReportDesign::BtSaveClick);
    ConnectGuarded(BtExit, &QPushButton::clicked, [this] { close(); });
}

bool TFrmReportDesign::LoadTemplate()
{
    QString error;
    if (!LoadReportTemplate(m_path, &m_def, &error)) {
        ShowError(error);
        return false;
    }
    showTemplate();
    // Cleared after the fill, so a freshly loaded template never prompts on close. On failure the
    // error box is already shown, so callers only check the result.
    m_modified = false;
    return true;
}

TRptPrintable* TFrmReportDesign::barcodeItem()
{
    // Only the first bar-code item, in band order, is tied to the sheet's bar-code controls; any
    // later ones are edited only in the table.
    for (TRptBand& b : m_def.bands)
        for (TRptPrintable& p : b.items)
            if (p.kind == TRptPrintable::Barcode)
                return &p;
    return nullptr;
}

TRptPrintable* TFrmReportDesign::itemOfRow(int row)
{
    // m_rows is rebuilt by each showTemplate, so a row number is valid only against the table as
    // last filled. Rows out of range give null.
    if (row < 0 || row >= m_rows.size())
        return nullptr;
    return &m_def.bands[m_rows[row].first].items[m_rows[row].second];
}

void TFrmReportDesign::showTemplate()
{
    // Set before any setValue or setItem, so the valueChanged and cellChanged signals they raise
    // return at once from readSheet and readItem instead of writing half-filled values back.
    m_loading = true;
    const bool labels = m_def.labels.enabled;
    // Label settings are still shown when labels are off, only disabled, and readSheet then leaves
    // them unwritten.
    for (QWidget* w : std::initializer_list<QWidget*>{EditLabelWidth, EditLabelHeight, EditColumns, EditRows, EditColumnGap, EditRowGap})
        w->setEnabled(labels);
    EditLabelWidth->setValue(m_def.labels.width);
    EditLabelHeight->setValue(m_def.labels.height);
    EditColumns->setValue(m_def.labels.columns);
    EditRows->setValue(m_def.labels.rows);
    EditColumnGap->setValue(m_def.labels.columnGap);
    EditRowGap->setValue(m_def.labels.rowGap);
    const TRptPrintable* bar = barcodeItem();
    for (QWidget* w : std::initializer_list<QWidget*>{CbxSymbology, EditBarWidth, EditBarHeight})
        w->setEnabled(bar != nullptr);
    if (bar) {
        // A symbology not in the list, for which indexOf gives -1, shows the first entry. m_def
        // keeps its own value until readSheet writes the combo's text back.
        CbxSymbology->setCurrentIndex(qMax(0, int(BarcodeSymbologies().indexOf(bar->symbology))));
        EditBarWidth->setValue(bar->box.width());
        EditBarHeight->setValue(bar->box.height());
    }
    m_rows.clear();
    // One table row per item, bands in order: bands with 2 and 3 items give rows (0,0), (0,1),
    // (1,0), (1,1), (1,2).
    for (int b = 0; b < m_def.bands.size(); ++b)
        for (int i = 0; i < m_def.bands[b].items.size(); ++i)
            m_rows.append({b, i});
    GridItems->setRowCount(int(m_rows.size()));
    for (int r = 0; r < m_rows.size(); ++r) {
        const TRptBand& band = m_def.bands[m_rows[r].first];
        const TRptPrintable& p = band.items[m_rows[r].second];
        // The band and kind columns are read-only, and readItem never reads them.
        auto fixed = [](const QString& t) {
            auto* it = new QTableWidgetItem(t);
            it->setFlags(it->flags() & ~Qt::ItemIsEditable);
            return it;
        };
        // With labels on, every row shows 标签 instead of its band's name.
        GridItems->setItem(r, 0, fixed(labels ? QStringLiteral("标签") : QString::fromUtf8(bandNames[band.kind])));
        GridItems->setItem(r, 1, fixed(QString::fromUtf8(kindNames[p.kind])));
        GridItems->setItem(r, 2, new QTableWidgetItem(p.text));
        const double values[] = {p.box.x(), p.box.y(), p.box.width(), p.box.height(), p.font.pointSize};
        for (int c = 0; c < 5; ++c)
            GridItems->setItem(r, 3 + c, new QTableWidgetItem(QString::number(values[c])));
        GridItems->setItem(r, 8, new QTableWidgetItem(alignText(p.alignment)));
    }
    GridItems->resizeColumnsToContents();
    // Cleared before the preview is drawn, so later user edits are read again.
    m_loading = false;
    refreshPreview();
}

void TFrmReportDesign::readSheet()
{
    if (m_loading)
        return;
    if (m_def.labels.enabled) {
        m_def.labels.width = EditLabelWidth->value();
        m_def.labels.height = EditLabelHeight->value();
        m_def.labels.columns = EditColumns->value();
        m_def.labels.rows = EditRows->value();
        m_def.labels.columnGap = EditColumnGap->value();
        m_def.labels.rowGap = EditRowGap->value();
        // With labels on, every Detail band is made as tall as one label, so a 30 mm label makes
        // each Detail band 30.
        for (TRptBand& b : m_def.bands)
            if (b.kind == TRptBand::Detail)
                b.height = m_def.labels.height;
    }
    if (TRptPrintable* bar = barcodeItem()) {
        bar->symbology = CbxSymbology->currentText();
        // setWidth and setHeight keep the bar code's left and top and move only its right and
        // bottom edges.
        bar->box.setWidth(EditBarWidth->value());
        bar->box.setHeight(EditBarHeight->value());
    }
    m_modified = true;
    // Rebuilds the table so that its width and height cells show the bar code's new size, and
    // redraws the preview.
    showTemplate();
}

void TFrmReportDesign::readItem(int row)
{
    if (m_loading)
        return;
    TRptPrintable* p = itemOfRow(row);
    if (!p)
        return;
    auto number = [this, row](int column, double fallback) {
        bool ok = false;
        const double v = GridItems->item(row, column)->text().toDouble(&ok);
        // A cell that does not parse, or lies outside 0 to 2000, keeps the item's previous value,
        // so "-5" or "abc" in the left column leaves box.x() as it was.
        return ok && v >= 0 && v <= 2000 ? v : fallback;
    };
    p->text = GridItems->item(row, 2)->text();
    p->box = QRectF(number(3, p->box.x()), number(4, p->box.y()), number(5, p->box.width()), number(6, p->box.height()));
    const double size = number(7, p->font.pointSize);
    // The size must also be above 0 and at most 200, so "0" passes the number check but keeps the
    // old size.
    p->font.pointSize = size > 0 && size <= 200 ? size : p->font.pointSize;
    const QString align = GridItems->item(row, 8)->text().trimmed();
    // Of the old alignment only the AlignTop bit is kept. The cell sets the horizontal part, and
    // any text other than 右 or 中 means left.
    p->alignment = (p->alignment & Qt::AlignTop)
                   | (align == QLatin1String("右") ? Qt::AlignRight : align == QLatin1String("中") ? Qt::AlignHCenter : Qt::AlignLeft);
    m_modified = true;
    // Only the preview is redrawn, and the table keeps its cells as typed.
    refreshPreview();
}

QImage TFrmReportDesign::PreviewImage() const
{
    TSampleData sample;
    TPreparedReport report(m_def, &sample);
    // When no page is produced the image is empty, and the label then shows no picture.
    if (!report.ProduceNext() || report.Pages().isEmpty())
        return {};
    const TReportPage& page = report.Pages().first();
    // With labels on, only the first label's rectangle, at labelPosition(0), is drawn; otherwise
    // the whole first page is.
    const QRectF area = m_def.labels.enabled ? QRectF(m_def.labelPosition(0), QSizeF(m_def.labels.width, m_def.labels.height))
                                             : QRectF(QPointF(0, 0), page.size);
    const QSize room = LabelPreview->size() - QSize(8, 8);
    // Scale is pixels per template unit, fitted to the tighter side and never below 0.1. A 52 by
    // 64 area in 312 by 192 pixels of room gives min(6, 3) = 3 and a 157 by 193 image, the extra
    // pixel covering the truncated fraction.
    const double scale = qMax(0.1, qMin(room.width() / area.width(), room.height() / area.height()));
    QImage image(QSize(int(area.width() * scale) + 1, int(area.height() * scale) + 1), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    // Moves the drawn area's corner to the image's origin, so content outside it falls off the
    // image.
    p.translate(-area.x() * scale, -area.y() * scale);
    PaintReportPage(p, page, scale);
    p.end();
    return image;
}

void TFrmReportDesign::refreshPreview()
{
    LabelPreview->setPixmap(QPixmap::fromImage(PreviewImage()));
}

void TFrmReportDesign::BtSaveClick()
{
    QString error;
    if (!SaveReportTemplate(m_def, m_path, &error)) {
        ShowError(error);
        return;
    }
    // Cleared only after a successful save, so a failed save still asks on close.
    m_modified = false;
    ShowInfo(QStringLiteral("报表模板已保存！"));
}

bool TFrmReportDesign::CloseQuery()
{
    // An unmodified template closes without asking; otherwise the answer of ConfirmExitUnsaved
    // decides.
    return !m_modified || ConfirmExitUnsaved();
}
