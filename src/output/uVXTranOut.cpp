/*
 * Implements the export dialog, the column helpers the exports share, grid printing and a plain
 * list printer for datasets. GridColumnSource reads the grid's data columns into a
 * TExcelColumnSource, which the Excel, text and HTML routes consume; BtnOKClick picks the route
 * from the checked radio id and then clicks Cancel to close. PrintDBGrid rebuilds the grid as a
 * temporary QTableView over a dataset model with the grid's captions and widths and hands it to
 * TGridPrinter. TVXDatasetToPrinter::Render paginates a dataset itself, drawing header, rows and
 * footer on each page and calling back for every new page.
 */
#include "uVXTranOut.h"

#include "uDataSet.h"
#include "uDataSetModel.h"
#include "uGridPrinter.h"
#include "uHelpTopics.h"
#include "uMsgSeam.h"
#include "uVXDBGrid.h"
#include "uVXEdits.h"
#include "uVXExcelExport.h"
#include "uVXForms.h"
#include "uVXGuard.h"

#include <QButtonGroup>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QPaintDevice>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TExcelColumnSource GridColumnSource(TVXCustomDBGrid* grid)
{
    // A null grid yields an empty source with no dataset and no columns, which the Excel routes
    // receive as it is.
    TExcelColumnSource source;
    if (!grid)
        return source;
    source.dataSet = grid->HostDataSet();
    // Columns are taken in DataColumn order from 0 to DataColCount-1; PrintDBGrid relies on this
    // order to match captions and widths to sections.
    for (int i = 0; i < grid->DataColCount(); ++i) {
        TVXColumn* c = grid->DataColumn(i);
        TListColumn column;
        column.field = c->FieldName();
        column.caption = c->Title()->Caption();
        column.width = c->Width();
        column.alignment = c->Alignment();
        source.columns.append(column);
    }
    return source;
}

QString GridCaption(const TVXCustomDBGrid* grid)
{
    // Walks from the grid up through its parents and returns the first non-empty window title with
    // Qt's modification placeholder "[*]" removed.
    for (const QWidget* w = grid; w; w = w->parentWidget())
        if (QString title = w->windowTitle(); !title.isEmpty())
            return title.remove(u"[*]"_s);
    return {};
}

namespace {
// The grid's columns for the text and HTML exports; without a grid there is nothing to export.
TExcelColumnSource exportedColumns(TVXCustomDBGrid* grid)
{
    if (!grid)
        throw TVXDBToTextError(u"网格参数不存在"_s);
    return GridColumnSource(grid);
}

// A name typed without an extension gets the one of its kind, as the save dialogs give it.
QString withSuffix(const QString& name, const QString& suffix)
{
    // Only an empty suffix adds one: "report" becomes "report.rtf", while "report.txt" is kept
    // even on the Word route, and "a.b" counts as having the suffix "b".
    return QFileInfo(name).suffix().isEmpty() ? name + u'.' + suffix : name;
}
} // namespace

TFrmTranOut::TFrmTranOut(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(u"FrmTranOut"_s);
    setWindowTitle(u"数据导出窗口"_s);
    QFont f(u"宋体"_s);
    f.setPixelSize(14);
    setFont(f);

    RGPSelect = new QGroupBox(u"导出格式"_s, this);
    RGPSelect->setObjectName(u"RGPSelect"_s);
    // The button ids 0 to 4 are the TItem values, so checkedId maps straight onto itWord through
    // itDbf.
    RGPSelectGroup = new QButtonGroup(this);
    auto* grid = new QGridLayout(RGPSelect);
    const QString items[] = {u"Word     OFFICE的Word格式"_s, u"Excel    OFFICE的Excel格式"_s, u"Txt      本文格式"_s,
                             u"Html     网页格式"_s, u"DBF      文件数据库格式"_s};
    // Two columns, filled top down.
    for (int i = 0; i < 5; ++i) {
        auto* b = new QRadioButton(items[i], RGPSelect);
        b->setObjectName(u"RGPSelect%1"_s.arg(i));
        RGPSelectGroup->addButton(b, i);
        // Row i % 3 and column i / 3 put items 0 to 2 in the first column and items 3 and 4 in the
        // second; Html (3) lands at row 0, column 1.
        grid->addWidget(b, i % 3, i / 3);
    }

    LblFileName = new QLabel(u"导出文件名："_s, this);
    EdtFileName = new TVXEdit(this);
    EdtFileName->setObjectName(u"EdtFileName"_s);
    EdtFileName->Button().SetVisible(true);
    EdtFileName->Button().SetGlyph(EditButtonGlyph(u"VXFINDBMP"_s));
    EdtFileName->Button().Hint = u"请点击此按钮选定或设定数据..."_s;
    EdtFileName->OnButtonClick = [this](QObject*) { RunGuarded([this] { EdtFileNameButtonClick(); }); };
    LblFileName->setBuddy(EdtFileName);

    BtnOK = new QPushButton(u"确定"_s, this);
    BtnOK->setObjectName(u"BtnOK"_s);
    BtnCancel = new QPushButton(u"取消"_s, this);
    BtnCancel->setObjectName(u"BtnCancel"_s);

    auto* name = new QHBoxLayout;
    name->addWidget(LblFileName);
    name->addWidget(EdtFileName, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BtnOK);
    buttons->addWidget(BtnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(RGPSelect);
    layout->addLayout(name);
    layout->addLayout(buttons);
    resize(480, 220);

    connect(BtnOK, &QPushButton::clicked, this, [this] { RunGuarded([this] { BtnOKClick(); }); });
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Text exports separate fields with a tab.
    Text.Delimiter = u'\t';
}

void TFrmTranOut::keyPressEvent(QKeyEvent* event)
{
    if (IsPlainKey(event, Qt::Key_F1)) {
        OpenHelpTopic(THelpTopic::Exports);
        return;
    }
    QDialog::keyPressEvent(event);
}

int TFrmTranOut::ItemIndex() const
{
    return RGPSelectGroup->checkedId();
}

void TFrmTranOut::SetItemIndex(int index)
{
    // An index with no button is ignored, leaving the current choice as it is.
    if (QAbstractButton* b = RGPSelectGroup->button(index))
        b->setChecked(true);
}

void TFrmTranOut::EdtFileNameButtonClick()
{
    TFileRequest request(TFileKind::Export);
    request.fileName = EdtFileName->text();
    const QString name = MsgSeam().saveFileName(request);
    if (!name.isEmpty())
        EdtFileName->setText(name);
}

void TFrmTranOut::BtnOKClick()
{
    const int item = ItemIndex();
    const QString name = EdtFileName->text();
    // Word and Excel may go on with no name; with nothing checked the id is -1, which reaches the
    // default case and only closes.
    if ((item == itTxt || item == itHtml || item == itDbf) && name.isEmpty()) {
        MsgBox(u"文件名不能为空"_s, QString(), TMsgIcon::None, mbOk, mbOk, mbOk);
        return;
    }
    switch (item) {
    case itWord:
        // A null grid skips the Word export with no message, unlike the text, HTML and dBase
        // routes, which throw.
        if (Grid)
            Grid->ExportToWord(QString(), QString(), Grid, name.isEmpty() ? QString() : withSuffix(name, u"rtf"_s));
        break;
    case itExcel:
        // An empty name goes to the workbook routine without a file name; a typed name is written
        // to that file, with .xlsx added when it has no extension.
        if (name.isEmpty())
            ExportColumnsToExcel(QString(), QString(), GridColumnSource(Grid), TExcelFinish::Framed);
        else
            ExportColumnsToExcelFile(QString(), QString(), GridColumnSource(Grid), TExcelFinish::Framed,
                                     withSuffix(name, u"xlsx"_s));
        break;
    // Grid is a QPointer, so a grid destroyed while the dialog is open makes exportedColumns throw
    // before anything is written.
    case itTxt: Text.SaveToFile(exportedColumns(Grid), name); break;
    case itHtml:
        // The page is titled as the list is.
        Html.Title = GridCaption(Grid);
        Html.SaveToFile(exportedColumns(Grid), name);
        break;
    case itDbf:
        // DataSet is assigned before the null check, so a missing grid also clears the exporter's
        // dataset before the error is thrown.
        dbf.DataSet = Grid ? Grid->HostDataSet() : nullptr;
        if (!Grid)
            throw TVXDBToTextError(u"网格参数不存在"_s);
        dbf.SaveToFile(name);
        // The file is still written when cells were cut; the operator only gets a warning with
        // their count.
        if (dbf.CutCells() > 0)
            MsgBox(u"有 %1 个单元格的内容超出 dBase 字段的容量，未能完整写入。"_s.arg(dbf.CutCells()), QString(),
                   TMsgIcon::Warning, mbOk, mbOk, mbOk);
        break;
    default: break;
    }
    // Closing goes through Cancel, so the dialog ends rejected even after a successful export; a
    // throw above leaves this line unreached.
    BtnCancel->click();
}

void ShowExportDialog(TVXCustomDBGrid* grid)
{
    // Parented to the grid's window, then moved so its own centre sits on the centre of the
    // screen's available area.
    TFrmTranOut dialog(grid ? grid->window() : nullptr);
    dialog.Grid = grid;
    if (QScreen* screen = dialog.screen())
        dialog.move(screen->availableGeometry().center() - dialog.rect().center());
    dialog.exec();
}

bool ExportGridToExcel(const QString& title, const QString& footer, TVXCustomDBGrid* grid)
{
    return ExportColumnsToExcel(title, footer, GridColumnSource(grid), TExcelFinish::Framed);
}

namespace {
// The dataset's columns under the grid's title captions.
class TCaptionModel : public QIdentityProxyModel {
public:
    QStringList captions;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        // Only horizontal display captions are replaced, by position; sections past the caption
        // list and all other roles fall back to the dataset model's headers.
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < captions.size())
            return captions.at(section);
        return QIdentityProxyModel::headerData(section, orientation, role);
    }
};
} // namespace

bool PrintDBGrid(TVXCustomDBGrid* grid, const QString& title1, const QString& title2, const QString& footLines,
                 bool preview)
{
    // No grid or no data source prints nothing and returns false, the same result as a cancelled
    // print dialog.
    if (!grid || !grid->DataSource())
        return false;
    const TExcelColumnSource source = GridColumnSource(grid);
    // Fields, captions and widths are all filled in source column order, so section i of the view
    // gets field i, caption i and width i.
    QStringList fields;
    TCaptionModel captions;
    for (const TListColumn& c : source.columns) {
        fields << c.field;
        captions.captions << c.caption;
    }
    // The model, proxy and view are locals and are destroyed when this function returns, so
    // preview and printing use them within this call.
    TDataSetModel model(grid->DataSource());
    model.setFieldNames(fields);
    captions.setSourceModel(&model);
    QTableView view;
    view.setModel(&captions);
    view.verticalHeader()->hide();
    for (int i = 0; i < source.columns.size(); ++i)
        view.setColumnWidth(i, source.columns.at(i).width);

    TGridPrinter printer(&view);
    printer.Title = title1;
    // title1 is both the document title and the first centred line.
    printer.CenterLines = {title1, title2};
    if (!footLines.isEmpty()) {
        printer.FooterVisible = true;
        // Footer slot 0 gets the whole footLines text, left aligned and vertically centred; empty
        // footLines leaves the footer settings untouched.
        printer.Footer[0] = {footLines, Qt::AlignLeft | Qt::AlignVCenter};
    }
    if (preview) {
        printer.Preview(grid);
        // Preview always reports true; only Print's result tells whether printing was cancelled.
        return true;
    }
    return printer.Print(grid);
}

TVXDatasetToPrinter::TVXDatasetToPrinter()
    : m_bodyFont(u"Arial"_s)
    , m_titleFont(u"Arial"_s)
{
    m_bodyFont.setPointSize(10);
    m_titleFont.setPointSize(16);
    m_titleFont.setBold(true);
}

int TVXDatasetToPrinter::Render(QPaintDevice* device, const std::function<void()>& newPage) const
{
    // An unset or closed dataset, or a device the painter cannot open, renders nothing and reports
    // 0 pages.
    if (!DataSet || !DataSet->Active())
        return 0;
    QPainter p;
    if (!p.begin(device))
        return 0;
    // A margin step is a millimetre of the device.
    const double unitX = device->logicalDpiX() / 25.4;
    const double unitY = device->logicalDpiY() / 25.4;
    const int pageWidth = device->width();
    const int pageHeight = device->height();
    // Fonts are rebuilt for the device, so their metrics follow its resolution rather than the
    // screen's.
    QFont body(m_bodyFont, device);
    QFont title(m_titleFont, device);
    const int lineHeight = QFontMetrics(body, device).height();
    // One line per footer line plus one is kept free at the bottom; two footer lines at a line
    // height of 20 reserve 60.
    const int bottomReserve = lineHeight * (int(Footer.size()) + 1);

    struct Column {
        const TField* field;
        int width;
    };
    std::vector<Column> columns;
    {
        const QFontMetrics fm(body, device);
        for (int i = 0; i < DataSet->FieldCount(); ++i) {
            const TField* f = DataSet->Fields(i);
            // Hidden fields get no column in either the caption line or the rows.
            if (!f->Visible())
                continue;
            // The column takes the label length or the display width capped at 40, whichever is
            // larger, plus two, in widths of '0'; a 4-character label with DisplayWidth 60 gives
            // 42 zero-widths.
            const int chars = std::max(int(f->DisplayLabel().size()), std::min(f->DisplayWidth(), 40));
            columns.push_back({f, fm.horizontalAdvance(u'0') * (chars + 2)});
        }
    }
    const int left = int(LeftMargin * unitX);
    int y = 0;
    auto centred = [&](const QString& text, const QFont& font) {
        p.setFont(font);
        const int w = QFontMetrics(font, device).horizontalAdvance(text);
        // The baseline is placed one ascent below y, so y marks the top of the line.
        p.drawText((pageWidth - w) / 2, y + QFontMetrics(font, device).ascent(), text);
    };
    auto line = [&](const std::function<QString(const TField*)>& textOf) {
        int x = left;
        for (const Column& c : columns) {
            p.drawText(x, y + QFontMetrics(p.font(), device).ascent(), textOf(c.field));
            x += c.width;
        }
        y += lineHeight;
    };
    auto pageHead = [&] {
        // Each page restarts at the top margin: header lines, two blank lines, the title followed
        // by two more lines when there is one, then the captions in bold before the body font is
        // restored.
        y = int(TopMargin * unitY);
        for (const QString& h : Header) {
            centred(h, body);
            y += lineHeight;
        }
        y += 2 * lineHeight;
        if (!Title.isEmpty()) {
            centred(Title, title);
            y += 2 * lineHeight;
        }
        QFont bold = body;
        bold.setBold(true);
        p.setFont(bold);
        line([](const TField* f) { return f->DisplayLabel(); });
        p.setFont(body);
    };
    auto pageFoot = [&] {
        // Footer lines start 10 above the reserve on every page, including the last, however many
        // rows that page holds.
        y = pageHeight - bottomReserve - 10;
        for (const QString& f : Footer) {
            centred(f, body);
            y += lineHeight;
        }
        p.setFont(body);
    };
    int pages = 1;
    pageHead();
    // The dataset's cursor is left at the end after rendering.
    for (DataSet->First(); !DataSet->Eof();) {
        line([](const TField* f) { return ExportCellText(f); });
        DataSet->Next();
        if (!DataSet->Eof() && pageHeight - bottomReserve < y + lineHeight) {
            pageFoot();
            newPage();
            ++pages;
            pageHead();
        }
    }
    pageFoot();
    p.end();
    return pages;
}

bool TVXDatasetToPrinter::Print(QWidget* parent) const
{
    return PrintSeam().print(*this, parent);
}
