/*
 * Runs a four-page import wizard held in a QStackedWidget. On the first page the operator picks a
 * workbook or dBase file, and readSource reads it into tblImportData for the preview page. The
 * mapping page edits tblSetFields, which LoadFieldMap fills from a saved template file or else
 * from the grid's dataset fields. DoImport then either hands the rows to TImportRules or appends
 * them to the grid's dataset. The first data row's number, m_firstSheetRow, is set by readSheet or
 * readSource and passed on to the import. The fourth page copies two dBase files into tables
 * through TImportToSql and stores the names it used in an ini file.
 */
#include "uImportData.h"

#include "uDMData.h"
#include "uListGrid.h"
#include "uMDIBaseData.h"
#include "uMessages.h"
#include "uMsgSeam.h"
#include "uIniFile.h"
#include "uPublic.h"
#include "uSaveFile.h"
#include "uSchema.h"
#include "uSheetReader.h"
#include "uSqlDataSet.h"
#include "uDbfReader.h"
#include "uVXDBGrid.h"
#include "uVXGuard.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <limits>

using namespace Qt::StringLiterals;

namespace {

// The ini section and keys under which BtnImportSqlClick writes, and InitData reads back, the two
// target tables and the procedure name.
const QString IniSection = u"导入参数"_s;
const QString IniFirst = u"第一表"_s;
const QString IniSecond = u"第二表"_s;
const QString IniProcedure = u"处理过程名"_s;

// Both InitData and BtnImportSqlClick resolve the file through this, so they always read and write
// the same file.
QString iniPath()
{
    return AppFilePath(u"ConnectSQL.ini"_s);
}

// The validator accepts an empty text as well as digits, so an empty box reaches boxValue and gets
// its fallback there. The validator is parented to the box and is deleted with it.
QLineEdit* digitsBox(QWidget* parent, const char* name, const QString& text)
{
    auto* box = new QLineEdit(text, parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[0-9]*"_s), box));
    box->setFixedWidth(60);
    return box;
}

QToolButton* fileButton(QWidget* parent, const char* name)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(u"..."_s);
    b->setToolTip(u"请点击此按钮选定或设定数据..."_s);
    return b;
}

// Also falls back when the digits overflow an int, because toInt then fails: "99999999999" in
// EdtRows gives 30.
int boxValue(const QLineEdit* box, int fallback)
{
    bool ok = false;
    const int v = box->text().toInt(&ok);
    return ok ? v : fallback;
}

// The rows of a sheet the import reads: every one below the titles, down to the sheet's last row
// with data.
constexpr int EverySheetRow = std::numeric_limits<int>::max();

}   // namespace

// Adds the pages to Notebook in the order ImportType, PreData, SetField, Importtosql, and routes
// the wizard buttons through RunGuarded.
TFrmImportData::TFrmImportData(QWidget* parent) : TFrmDlgBase(parent)
{
    setObjectName(u"FrmImportData"_s);
    setWindowTitle(u"数据导入"_s);
    HelpTopic = THelpTopic::Import;
    resize(560, 420);

    Notebook = new QStackedWidget(this);
    Notebook->setObjectName(u"Notebook"_s);
    ClientLayout()->addWidget(Notebook, 1);

    // ImportType: the source kind, the file, and where the sheet's rows are.
    ImportType = new QWidget(Notebook);
    ImportType->setObjectName(u"ImportType"_s);
    {
        auto* grid = new QGridLayout(ImportType);
        grid->setContentsMargins(16, 12, 16, 12);
        grid->setHorizontalSpacing(10);
        grid->addWidget(new QLabel(u"选择源文件:"_s, ImportType), 0, 0, 1, 4);
        auto* kinds = new QButtonGroup(ImportType);
        // Only the first three kinds can be chosen. Button i goes to row 1 + i / 3, column i % 3,
        // so i = 4 (HTML) lands in row 2, column 1.
        const struct {
            const char* name;
            const char16_t* caption;
            bool enabled;
        } sources[] = {{"RbExcel", u"Excel", true}, {"RbDbf", u"DBF", true},    {"RbOwn", u"本系统格式", true},
                       {"RbWord", u"Word", false},  {"RbHtml", u"HTML", false}, {"RbTxt", u"Txt", false}};
        // The QButtonGroup makes all six buttons exclusive. Only the first three are kept as
        // members; the other three are reached only through the layout and the group.
        QRadioButton* made[6] = {};
        for (int i = 0; i < 6; ++i) {
            made[i] = new QRadioButton(QString::fromUtf16(sources[i].caption), ImportType);
            made[i]->setObjectName(QString::fromLatin1(sources[i].name));
            made[i]->setEnabled(sources[i].enabled);
            kinds->addButton(made[i]);
            grid->addWidget(made[i], 1 + i / 3, i % 3);
        }
        RbExcel = made[0];
        RbDbf = made[1];
        RbOwn = made[2];
        RbExcel->setChecked(true);

        auto* fileRow = new QHBoxLayout;
        EdtFile = new QLineEdit(ImportType);
        EdtFile->setObjectName(u"EdtFile"_s);
        BtnFile = fileButton(ImportType, "BtnFile");
        fileRow->addWidget(EdtFile, 1);
        fileRow->addWidget(BtnFile);
        grid->addLayout(fileRow, 3, 0, 1, 4);

        // These initial texts match the fallbacks that readSheet and readSource pass to boxValue:
        // row 1, 30 rows, column 1, 20 columns.
        EdtFirstRow = digitsBox(ImportType, "EdtFirstRow", u"1"_s);
        EdtRows = digitsBox(ImportType, "EdtRows", u"30"_s);
        EdtFirstCol = digitsBox(ImportType, "EdtFirstCol", u"1"_s);
        EdtCols = digitsBox(ImportType, "EdtCols", u"20"_s);
        auto* sheet = new QGridLayout;
        sheet->addWidget(new QLabel(u"开始行："_s, ImportType), 0, 0);
        sheet->addWidget(EdtFirstRow, 0, 1);
        sheet->addWidget(new QLabel(u"估计行数:"_s, ImportType), 0, 2);
        sheet->addWidget(EdtRows, 0, 3);
        sheet->addWidget(new QLabel(u"开始列："_s, ImportType), 1, 0);
        sheet->addWidget(EdtFirstCol, 1, 1);
        sheet->addWidget(new QLabel(u"估计列数："_s, ImportType), 1, 2);
        sheet->addWidget(EdtCols, 1, 3);
        sheet->setColumnStretch(4, 1);
        grid->addLayout(sheet, 4, 0, 1, 4);
        grid->setRowStretch(5, 1);
        grid->setColumnStretch(3, 1);
    }
    Notebook->addWidget(ImportType);

    // PreData: the rows as read.
    PreData = new QWidget(Notebook);
    PreData->setObjectName(u"PreData"_s);
    // The data source refers to tblImportData, a member, and is owned by the form, so it outlives
    // the grid bound to it.
    m_importSource = std::make_unique<TDataSource>(&tblImportData);
    dbgImportdata = new TVXDBGrid(PreData);
    dbgImportdata->setObjectName(u"dbgImportdata"_s);
    dbgImportdata->SetDefaultRowHeight(20);
    dbgImportdata->SetDataSource(m_importSource.get());
    {
        auto* v = new QVBoxLayout(PreData);
        v->setContentsMargins(4, 4, 4, 4);
        v->addWidget(dbgImportdata);
    }
    Notebook->addWidget(PreData);

    // SetField: the mapping.
    SetField = new QWidget(Notebook);
    SetField->setObjectName(u"SetField"_s);
    // Builds and opens the mapping table before its grid is bound, so the column field names set
    // below exist in it.
    makeMapTable();
    m_fieldsSource = std::make_unique<TDataSource>(&tblSetFields);
    dbgSetFields = new TVXDBGrid(SetField);
    dbgSetFields->setObjectName(u"dbgSetFields"_s);
    dbgSetFields->SetDataSource(m_fieldsSource.get());
    const struct {
        const char16_t* field;
        const char16_t* title;
        int width;
    } columns[] = {{u"CFieldName", u"字段描述", 116}, {u"PreValue", u"前导码", 93}, {u"SFieldName", u"导入字段", 168},
                   {u"DefaultValue", u"默认值", 106},  {u"FieldName", u"字段名称", 64}};
    for (const auto& c : columns) {
        TVXColumn* column = dbgSetFields->Columns().Add();
        column->SetFieldName(QString::fromUtf16(c.field));
        column->Title()->SetCaption(QString::fromUtf16(c.title));
        column->SetWidth(c.width);
    }
    // Column 4 is FieldName, the target field that ImportToGrid looks up in the dataset. It is
    // hidden, so the operator sees only its caption in CFieldName. Column 2 (SFieldName) gets its
    // pick list in BtnNextClick.
    dbgSetFields->Columns()[4]->SetVisible(false);
    {
        auto* v = new QVBoxLayout(SetField);
        v->setContentsMargins(4, 4, 4, 4);
        auto* bar = new QHBoxLayout;
        BtnSaveTemplate = new QPushButton(u"保存模板"_s, SetField);
        BtnSaveTemplate->setObjectName(u"BtnSaveTemplate"_s);
        ChkOverwrite = new QCheckBox(u"覆盖"_s, SetField);
        ChkOverwrite->setObjectName(u"ChkOverwrite"_s);
        BtnDeleteTemplate = new QPushButton(u"删除模板"_s, SetField);
        BtnDeleteTemplate->setObjectName(u"BtnDeleteTemplate"_s);
        bar->addWidget(BtnSaveTemplate);
        bar->addWidget(ChkOverwrite);
        bar->addWidget(BtnDeleteTemplate);
        bar->addStretch(1);
        v->addLayout(bar);
        v->addWidget(dbgSetFields, 1);
    }
    Notebook->addWidget(SetField);

    // Importtosql: two dBase tables into tables of their own, then a procedure.
    Importtosql = new QWidget(Notebook);
    Importtosql->setObjectName(u"Importtosql"_s);
    {
        auto* grid = new QGridLayout(Importtosql);
        grid->setContentsMargins(16, 12, 16, 12);
        Edtpath1 = new QLineEdit(Importtosql);
        Edtpath1->setObjectName(u"Edtpath1"_s);
        EdtPath2 = new QLineEdit(Importtosql);
        EdtPath2->setObjectName(u"EdtPath2"_s);
        EdtDTable1 = new QLineEdit(Importtosql);
        EdtDTable1->setObjectName(u"EdtDTable1"_s);
        EdtDTable2 = new QLineEdit(Importtosql);
        EdtDTable2->setObjectName(u"EdtDTable2"_s);
        EdtExecName = new QLineEdit(Importtosql);
        EdtExecName->setObjectName(u"EdtExecName"_s);
        QToolButton* path1 = fileButton(Importtosql, "BtnPath1");
        QToolButton* path2 = fileButton(Importtosql, "BtnPath2");
        grid->addWidget(new QLabel(u"源文件一:"_s, Importtosql), 0, 0);
        grid->addWidget(Edtpath1, 0, 1);
        grid->addWidget(path1, 0, 2);
        grid->addWidget(new QLabel(u"目标表一:"_s, Importtosql), 1, 0);
        grid->addWidget(EdtDTable1, 1, 1);
        grid->addWidget(new QLabel(u"源文件二:"_s, Importtosql), 2, 0);
        grid->addWidget(EdtPath2, 2, 1);
        grid->addWidget(path2, 2, 2);
        grid->addWidget(new QLabel(u"目标表二:"_s, Importtosql), 3, 0);
        grid->addWidget(EdtDTable2, 3, 1);
        grid->addWidget(new QLabel(u"处理过程:"_s, Importtosql), 4, 0);
        grid->addWidget(EdtExecName, 4, 1);
        BtnImportSql = new QPushButton(u"导入"_s, Importtosql);
        BtnImportSql->setObjectName(u"BtnImportSql"_s);
        grid->addWidget(BtnImportSql, 5, 1, Qt::AlignLeft);
        grid->setRowStretch(6, 1);
        // Only a non-empty name replaces the box, so cancelling the dialog keeps the old path.
        // Unlike BtnFileClick, the name is put in as returned, without native separators.
        const auto pick = [this](QLineEdit* box) {
            RunGuarded([this, box] {
                const QString name = askFile(u"dBase 表 (*.dbf);;所有文件 (*)"_s);
                if (!name.isEmpty())
                    box->setText(name);
            });
        };
        connect(path1, &QToolButton::clicked, this, [pick, this] { pick(Edtpath1); });
        connect(path2, &QToolButton::clicked, this, [pick, this] { pick(EdtPath2); });
    }
    Notebook->addWidget(Importtosql);

    // The buttons and the progress bar below the pages.
    {
        auto* bottom = new QHBoxLayout;
        bottom->setContentsMargins(8, 4, 8, 8);
        Process = new QProgressBar(this);
        Process->setObjectName(u"Process"_s);
        Process->setTextVisible(false);
        Process->setValue(0);
        BtnPrior = new QPushButton(u"<<上一步"_s, this);
        BtnPrior->setObjectName(u"BtnPrior"_s);
        BtnNext = new QPushButton(u"下一步>>"_s, this);
        BtnNext->setObjectName(u"BtnNext"_s);
        BtnCancel = new QPushButton(u"取消"_s, this);
        BtnCancel->setObjectName(u"BtnCancel"_s);
        bottom->addWidget(Process, 1);
        bottom->addWidget(BtnPrior);
        bottom->addWidget(BtnNext);
        bottom->addWidget(BtnCancel);
        ClientLayout()->addLayout(bottom);
    }
    BtnNext->setDefault(true);

    // Wraps a member handler in a slot that runs it under RunGuarded. Every wizard button goes
    // through this except Cancel, which only closes.
    const auto guarded = [this](void (TFrmImportData::*handler)()) {
        return [this, handler] { RunGuarded([this, handler] { (this->*handler)(); }); };
    };
    connect(BtnNext, &QPushButton::clicked, this, guarded(&TFrmImportData::BtnNextClick));
    connect(BtnPrior, &QPushButton::clicked, this, guarded(&TFrmImportData::BtnPriorClick));
    connect(BtnCancel, &QPushButton::clicked, this, [this] { close(); });
    connect(BtnFile, &QToolButton::clicked, this, guarded(&TFrmImportData::BtnFileClick));
    connect(BtnSaveTemplate, &QPushButton::clicked, this, guarded(&TFrmImportData::BtnSaveTemplateClick));
    connect(BtnDeleteTemplate, &QPushButton::clicked, this, guarded(&TFrmImportData::BtnDeleteTemplateClick));
    connect(BtnImportSql, &QPushButton::clicked, this, guarded(&TFrmImportData::BtnImportSqlClick));
    // showEvent shows this page again on the first show and also refreshes the button states.
    ShowPage(ImportType);
}

// Members are destroyed after this body and before the base class deletes child widgets. Without
// these deletes, the grids would still be alive while tblImportData, tblSetFields and their data
// sources are already gone.
TFrmImportData::~TFrmImportData()
{
    // The grids let go of the tables before the tables go.
    delete dbgImportdata;
    delete dbgSetFields;
}

// The object name of the current page, e.g. "SetField"; names are given in the constructor.
QString TFrmImportData::PageName() const
{
    return Notebook->currentWidget()->objectName();
}

void TFrmImportData::ShowPage(QWidget* page)
{
    Notebook->setCurrentWidget(page);
    updateButtons();
}

// Prior works only on the two middle pages. Next is off only on Importtosql, which has its own
// import button.
void TFrmImportData::updateButtons()
{
    QWidget* page = Notebook->currentWidget();
    BtnPrior->setEnabled(page == PreData || page == SetField);
    BtnNext->setEnabled(page != Importtosql);
}

// Runs its body only on the first show. ShowImportData assigns Grid after construction, so the
// default template path can only be built here: form name F and grid DBGrid1 give
// AppFilePath("bmp/F-DBGrid1"), with no extension.
void TFrmImportData::showEvent(QShowEvent* event)
{
    TFrmDlgBase::showEvent(event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    if (TemplatePath.isEmpty())
        TemplatePath = AppFilePath(u"bmp/"_s + Grid.formName + u'-' + Grid.gridName);
    ShowPage(ImportType);
    RunGuarded([this] { LoadFieldMap(); });
}

// Each box is set to the stored text, or to an empty text when the key is absent.
void TFrmImportData::InitData()
{
    const QString ini = iniPath();
    EdtDTable1->setText(ReadIniValue(ini, IniSection, IniFirst, QString()));
    EdtDTable2->setText(ReadIniValue(ini, IniSection, IniSecond, QString()));
    EdtExecName->setText(ReadIniValue(ini, IniSection, IniProcedure, QString()));
}

// Rebuilds the mapping table's structure: five string fields, in the order that LoadFieldMap
// checks against. Called from the constructor, and again after a template load fails, since
// LoadFromFile may have replaced the definitions.
void TFrmImportData::makeMapTable()
{
    tblSetFields.Close();
    tblSetFields.DropFields();
    tblSetFields.FieldDefs().Clear();
    tblSetFields.FieldDefs().Add(u"FieldName"_s, ftString, 30);
    tblSetFields.FieldDefs().Add(u"CFieldName"_s, ftString, 30);
    tblSetFields.FieldDefs().Add(u"PreValue"_s, ftString, 20);
    tblSetFields.FieldDefs().Add(u"SFieldName"_s, ftString, 30);
    tblSetFields.FieldDefs().Add(u"DefaultValue"_s, ftString, 30);
    tblSetFields.CreateTable();
    tblSetFields.Open();
}

// Cancels a pending edit first, so EmptyTable does not meet a half-entered row. On a good template
// it returns with the cursor on the first row; otherwise it falls back to the default mapping.
void TFrmImportData::LoadFieldMap()
{
    if (tblSetFields.State() == dsEdit || tblSetFields.State() == dsInsert)
        tblSetFields.Cancel();
    tblSetFields.EmptyTable();
    if (!TemplatePath.isEmpty() && QFileInfo::exists(TemplatePath)) {
        try {
            tblSetFields.LoadFromFile(TemplatePath);
            // A file with definitions of its own may have changed the mapping's fields.
            static const QStringList names{u"FieldName"_s, u"CFieldName"_s, u"PreValue"_s, u"SFieldName"_s,
                                           u"DefaultValue"_s};
            QStringList loaded;
            for (const TField* f : tblSetFields.FieldList())
                loaded << f->FieldName();
            // The QStringList comparison depends on order, so a file with the same five fields in
            // another order is also refused.
            if (loaded != names || !tblSetFields.Active())
                throw EDatabaseError(u"不是导入模板"_s);
            // The text reader takes any line as a row: a row without a target field tells a file
            // that is no template.
            for (tblSetFields.First(); !tblSetFields.Eof(); tblSetFields.Next())
                if (tblSetFields.Fields(0)->AsString().trimmed().isEmpty())
                    throw EDatabaseError(u"第 %1 行没有字段名"_s.arg(tblSetFields.RecNo()));
            // Fields(0) in the loop above is FieldName, as the names check guarantees.
            tblSetFields.First();
            return;
        } catch (const EDatabaseError& e) {
            // The file may have replaced the definitions before it failed.
            makeMapTable();
            ShowError(u"导入模板 %1 不能读取，改用默认的对应关系。\n%2"_s.arg(QDir::toNativeSeparators(TemplatePath),
                                                                             e.message()));
        }
    }
    // Without a grid or a dataset, the mapping stays empty: there is nothing to name the targets.
    if (!Grid.data || !Grid.grid)
        return;
    // Field names as the schema spells them, so a template serves both engines.
    const TTableDef* def = TSchema::Table(Table);
    // One row per dataset field that is shown as a grid column. ItemIndex and StockIndex, compared
    // case-insensitively, are skipped.
    for (const TField* f : Grid.data->FieldList()) {
        // When the table or the column is unknown to the schema, the dataset's own field name is
        // used.
        const TColumnDef* schemaColumn = def ? def->column(f->FieldName()) : nullptr;
        const QString name = schemaColumn ? schemaColumn->name : f->FieldName();
        if (name.compare(u"ItemIndex"_s, Qt::CaseInsensitive) == 0 || name.compare(u"StockIndex"_s, Qt::CaseInsensitive) == 0)
            continue;
        // A negative column means the field is not shown, and such fields get no mapping row.
        const int column = Grid.grid->ColumnOfField(name);
        if (column < 0)
            continue;
        tblSetFields.Append();
        tblSetFields.FieldByName(u"FieldName"_s)->SetAsString(name);
        // The title is cut to 30 characters to fit the 30-character CFieldName field.
        tblSetFields.FieldByName(u"CFieldName"_s)->SetAsString(Grid.grid->ColumnTitle(column).left(30));
        tblSetFields.Post();
    }
    tblSetFields.First();
}

QString TFrmImportData::askFile(const QString& filter)
{
    TFileRequest request(TFileKind::Import);
    request.caption = u"选择源文件"_s;
    request.filter = filter;
    return MsgSeam().openFileName(request);
}

// Any choice other than DBF gets the Excel filter, including 本系统格式.
void TFrmImportData::BtnFileClick()
{
    const QString filter = RbDbf->isChecked() ? u"dBase 表 (*.dbf);;所有文件 (*)"_s
                                              : u"Excel 文件 (*.xlsx *.xls);;所有文件 (*)"_s;
    const QString name = askFile(filter);
    if (!name.isEmpty())
        EdtFile->setText(QDir::toNativeSeparators(name));
}

// The first row and first column are raised to at least 1. A blank error with an inactive table
// means no titles were found at firstRow. On failure the table is closed and its definitions
// cleared, so no stale structure stays.
bool TFrmImportData::readSheet(int sheetRows, TVxMemTable* table)
{
    const QString file = QDir::fromNativeSeparators(EdtFile->text().trimmed());
    const int firstRow = std::max(1, boxValue(EdtFirstRow, 1));
    const QString error =
        ImportExcelSheet(file, firstRow, std::max(1, boxValue(EdtFirstCol, 1)), boxValue(EdtCols, 20), sheetRows, table);
    if (!error.isEmpty() || !table->Active()) {
        ShowError(!error.isEmpty() ? error : u"%1 的第 %2 行没有列标题。"_s.arg(QDir::toNativeSeparators(file)).arg(firstRow));
        table->Close();
        table->FieldDefs().Clear();
        return false;
    }
    // Data starts below the titles: titles in row 3 give 4. A box holding 0 is raised to 1, giving
    // 2.
    m_firstSheetRow = firstRow + 1;
    return true;
}

// For a workbook, only the estimated rows are read here. For a dBase table, the whole table is
// read.
bool TFrmImportData::readSource()
{
    const QString file = QDir::fromNativeSeparators(EdtFile->text().trimmed());
    if (RbExcel->isChecked()) {
        // The estimated rows are a preview; the import reads the whole sheet again.
        if (!readSheet(boxValue(EdtRows, 30), &tblImportData))
            return false;
    } else if (RbDbf->isChecked()) {
        try {
            // A refusal shows its text. Exceptions the loader throws are shown too, and in both
            // cases Next stays on the first page.
            if (TFormatRefusal refusal; !LoadTableToMemTable(file, &tblImportData, &refusal)) {
                ShowError(refusal.text);
                return false;
            }
        } catch (const EDatabaseError& e) {
            ShowError(e.message());
            return false;
        }
        // A dBase table has no title row, so its rows are counted from 1.
        m_firstSheetRow = 1;
    }
    // Every preview column gets the same width, whatever the source.
    for (int i = 0; i < dbgImportdata->Columns().Count(); ++i)
        dbgImportdata->Columns()[i]->SetWidth(130);
    return true;
}

void TFrmImportData::BtnNextClick()
{
    QWidget* page = Notebook->currentWidget();
    if (page == ImportType) {
        const QString file = EdtFile->text().trimmed();
        // An empty box or a path that is not an existing file does nothing and shows no message.
        if (file.isEmpty() || !QFileInfo(QDir::fromNativeSeparators(file)).isFile())
            return;
        if (!readSource())
            return;
        QStringList names;
        if (tblImportData.Active())
            for (const TField* f : tblImportData.FieldList())
                names << f->FieldName();
        // The source's field names become the choices for the SFieldName column on the mapping
        // page.
        dbgSetFields->Columns()[2]->PickList() = names;
        ShowPage(PreData);
    } else if (page == PreData) {
        ShowPage(SetField);
    } else if (page == SetField) {
        // The wizard closes only when DoImport returns true. A false result keeps the mapping page
        // open.
        if (DoImport())
            close();
    }
}

void TFrmImportData::BtnPriorClick()
{
    // The rows read stay as they are: going back reads nothing again.
    QWidget* page = Notebook->currentWidget();
    if (page == SetField)
        ShowPage(PreData);
    else if (page == PreData)
        ShowPage(ImportType);
}

// Posts a pending edit so the row being typed is included. It walks every row in table order, then
// puts the cursor back where the grid had it.
QList<TImportMapRow> TFrmImportData::mapRows()
{
    if (tblSetFields.State() == dsEdit || tblSetFields.State() == dsInsert)
        tblSetFields.Post();
    QList<TImportMapRow> rows;
    const TBookmark mark = tblSetFields.GetBookmark();
    for (tblSetFields.First(); !tblSetFields.Eof(); tblSetFields.Next())
        rows.append({tblSetFields.FieldByName(u"FieldName"_s)->AsString(), tblSetFields.FieldByName(u"CFieldName"_s)->AsString(),
                     tblSetFields.FieldByName(u"PreValue"_s)->AsString(), tblSetFields.FieldByName(u"SFieldName"_s)->AsString(),
                     tblSetFields.FieldByName(u"DefaultValue"_s)->AsString()});
    if (tblSetFields.BookmarkValid(mark))
        tblSetFields.GotoBookmark(mark);
    return rows;
}

// "Rct" fills the grid's dataset. For other kinds, a key that is empty or has no mapping row
// returns true without importing, so the wizard closes.
bool TFrmImportData::DoImport()
{
    if (Kind == u"Rct"_s)
        return ImportToGrid();
    const QString key = TImportRules::KeyField(Kind, Table);
    if (key.isEmpty() || !TImportRules::MapRowOf(mapRows(), key))
        return true;
    return ImportToTable(key);
}

// An inactive preview table returns true and imports nothing.
bool TFrmImportData::ImportToTable(const QString& key)
{
    if (!tblImportData.Active())
        return true;
    const QList<TImportMapRow> map = mapRows();
    const TImportMapRow* keyRow = TImportRules::MapRowOf(map, key);
    if (!keyRow || keyRow->SFieldName.trimmed().isEmpty()) {
        // Without the key no row can be told new or known: the operator picks its column first.
        ShowInfo(u"没有导入：请先为“%1”选择导入字段。"_s.arg(keyRow && !keyRow->CFieldName.isEmpty() ? keyRow->CFieldName : key));
        return false;
    }
    // whole lives in this frame, so it outlives the Import call that reads through source.
    TVxMemTable whole;
    TDataSet* source = wholeSource(&whole);
    if (!source)
        return false;
    Process->setValue(0);
    LastResult = TImportRules(Db()).Import(*source, map, Table, key, ChkOverwrite->isChecked(), m_firstSheetRow,
                                           [this](int done, int total) {
                                               // The maximum is kept at least 1: a QProgressBar
                                               // whose minimum and maximum are both 0 shows a busy
                                               // indicator instead of progress.
                                               Process->setMaximum(std::max(total, 1));
                                               Process->setValue(done);
                                           });
    ShowInfo(LastResult.Summary());
    return true;
}

// A dBase table was read whole already. A workbook sheet is read again with EverySheetRow, which
// also sets m_firstSheetRow again from the same boxes.
TDataSet* TFrmImportData::wholeSource(TVxMemTable* whole)
{
    if (!RbExcel->isChecked())
        return &tblImportData;
    return readSheet(EverySheetRow, whole) ? whole : nullptr;
}

// An inactive target or preview returns true without adding anything.
bool TFrmImportData::ImportToGrid()
{
    TDataSet* target = Grid.data;
    if (!target || !target->Active() || !tblImportData.Active())
        return true;
    TVxMemTable whole;
    TDataSet* source = wholeSource(&whole);
    if (!source)
        return false;
    const QList<TImportMapRow> map = mapRows();
    // One record is appended and posted per source row. Mapping rows whose FieldName the dataset
    // lacks are skipped.
    for (source->First(); !source->Eof(); source->Next()) {
        target->Append();
        for (const TImportMapRow& row : map) {
            TField* field = target->FindField(row.FieldName);
            if (!field)
                continue;
            const TField* from = row.SFieldName.isEmpty() ? nullptr : source->FindField(row.SFieldName);
            // The source text is empty when there is no source column or the value is null. An
            // empty mapped result leaves the field as Append set it.
            const QString value = TImportRules::MappedText(row, from && !from->IsNull() ? from->AsString() : QString());
            if (!value.isEmpty())
                field->SetText(value);
        }
        target->Post();
    }
    return true;
}

// A pending edit is posted first so it is saved. mkpath creates the bmp folder when missing. A
// save error is shown, not rethrown.
void TFrmImportData::BtnSaveTemplateClick()
{
    if (tblSetFields.State() == dsEdit || tblSetFields.State() == dsInsert)
        tblSetFields.Post();
    QDir().mkpath(QFileInfo(TemplatePath).absolutePath());
    try {
        tblSetFields.SaveToFile(TemplatePath, mtfSaveData);
    } catch (const EDatabaseError& e) {
        ShowError(u"导入模板 %1 不能保存。\n%2"_s.arg(QDir::toNativeSeparators(TemplatePath), e.message()));
    }
}

// Once the file is gone, LoadFieldMap finds none and builds the default mapping from the grid.
void TFrmImportData::BtnDeleteTemplateClick()
{
    if (QFileInfo::exists(TemplatePath))
        QFile::remove(TemplatePath);
    LoadFieldMap();
}

// Each index that Run reports stores its pair's table under the first- or second-table key. The
// procedure name is stored, trimmed, only when Run returns no stop text and the name is not blank.
void TFrmImportData::BtnImportSqlClick()
{
    const TImportToSqlPair pairs[2] = {{Edtpath1->text().trimmed(), EdtDTable1->text().trimmed()},
                                       {EdtPath2->text().trimmed(), EdtDTable2->text().trimmed()}};
    const QString ini = iniPath();
    // The tables and procedure are remembered for the next time; a file that cannot take them is
    // told after the import's own result.
    TSaveError iniError;
    auto remember = [&](const QString& key, const QString& value) {
        TSaveError error;
        // Only the first failed write is kept, and it is shown after the result message.
        if (!WriteIniString(ini, IniSection, key, value, &error) && iniError.isNull())
            iniError = error;
    };
    const QString stop = TImportToSql(Db()).Run(pairs, EdtExecName->text(), [&](int i) {
        remember(i == 0 ? IniFirst : IniSecond, pairs[i].table);
    });
    if (stop.isEmpty() && !EdtExecName->text().trimmed().isEmpty())
        remember(IniProcedure, EdtExecName->text().trimmed());
    ShowPlain(stop.isEmpty() ? u"操作完成"_s : stop);
    if (!iniError.isNull())
        ShowError(iniError.text());
}

// Grid, Kind, Table and Prefix are set before exec, so the first showEvent already sees Grid when
// it builds TemplatePath. Without a parent, the active window becomes the parent.
void ShowImportData(const TImportGrid& grid, const QString& kind, const QString& table, const QString& prefix,
                    QWidget* parent)
{
    auto* wizard = new TFrmImportData(parent ? parent : QApplication::activeWindow());
    wizard->Grid = grid;
    wizard->Kind = kind;
    wizard->Table = table;
    wizard->Prefix = prefix;
    wizard->exec();
}

// The list window gives the grid and dataset, its object name becomes the template's form name,
// and it is the wizard's parent.
void ShowImportData(TMDIBaseData& list, const QString& kind, const QString& table, const QString& prefix)
{
    ShowImportData(TImportGrid{list.DBGrid1, list.ADOqData, list.objectName(), u"DBGrid1"_s}, kind, table, prefix, &list);
}
