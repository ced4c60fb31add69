#pragma once

// The import wizard "数据导入": a workbook sheet or a dBase table is read into a memory table,
// shown for a check, mapped field by field (target field, prefix, source column, default) with
// a mapping template kept per window and grid, and imported through TImportRules. Of a sheet the
// check shows the estimated rows (估计行数); the import reads it whole, every row from the one
// below the titles to the last with data. The import ends with one message: the counts of every
// row and the first rejected rows.
//
// A fourth page, "Importtosql", is shown by no button: it copies two dBase tables into tables
// of their own and runs a procedure after (names remembered in ConnectSQL.ini, "导入参数").

#include "udlgBase.h"
#include "uImportRules.h"
#include "uVxMemTable.h"

#include <memory>

class QCheckBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QToolButton;
class TDataSet;
class TDataSource;
class TListGrid;
class TMDIBaseData;
class TVXDBGrid;

// The grid the wizard imports for: its columns and titles name the targets, its dataset takes
// the rows of the kind "Rct". The form and grid names make the template's name.
struct TImportGrid {
    TListGrid* grid = nullptr;
    TDataSet* data = nullptr;
    QString formName;
    QString gridName = QStringLiteral("DBGrid1");
};

class TFrmImportData : public TFrmDlgBase {
    Q_OBJECT
public:
    explicit TFrmImportData(QWidget* parent = nullptr);
    ~TFrmImportData() override;

    // What ShowImportData hands over.
    TImportGrid Grid;
    QString Kind;      // "Share": rows go to the database; "Rct": into the grid's dataset
    QString Table;     // "BookInfo", "BookInfoPre", "MagzInfo", "ReaderInfo", "Bookshort", "MagzOrder"
    QString Prefix;    // kept; the wizard does not use it
    // The mapping template: program folder + "bmp/" + form name + "-" + grid name, unless set
    // before the wizard is shown.
    QString TemplatePath;

    QStackedWidget* Notebook;
    QWidget* ImportType;
    QWidget* PreData;
    QWidget* SetField;
    QWidget* Importtosql;
    // ImportType
    QRadioButton* RbExcel;
    QRadioButton* RbDbf;
    QRadioButton* RbOwn;
    QLineEdit* EdtFile;
    QToolButton* BtnFile;
    QLineEdit* EdtFirstRow;
    QLineEdit* EdtRows;
    QLineEdit* EdtFirstCol;
    QLineEdit* EdtCols;
    // PreData, SetField
    TVXDBGrid* dbgImportdata;
    TVXDBGrid* dbgSetFields;
    QPushButton* BtnSaveTemplate;
    QCheckBox* ChkOverwrite;
    QPushButton* BtnDeleteTemplate;
    // Importtosql
    QLineEdit* Edtpath1;
    QLineEdit* EdtPath2;
    QLineEdit* EdtDTable1;
    QLineEdit* EdtDTable2;
    QLineEdit* EdtExecName;
    QPushButton* BtnImportSql;
    // Below the pages.
    QPushButton* BtnPrior;
    QPushButton* BtnNext;
    QPushButton* BtnCancel;
    QProgressBar* Process;

    TVxMemTable tblImportData;
    TVxMemTable tblSetFields;
    // The counts of the last import.
    TImportResult LastResult;

    // The mapping from the template, else one row per dataset field shown as a grid column.
    void LoadFieldMap();
    // Imports by the table's key (see TImportRules::KeyField), or fills the grid for "Rct".
    // False when the key has no source column or the file cannot be read again: nothing was
    // imported and the wizard stays. A workbook's sheet is read whole for the import, every row
    // from the one below the titles to the last with data: the estimated rows only size the
    // preview.
    bool DoImport();
    bool ImportToTable(const QString& key);
    bool ImportToGrid();
    // The names of the page "Importtosql" from ConnectSQL.ini.
    void InitData() override;

    void BtnNextClick();
    void BtnPriorClick();
    void BtnSaveTemplateClick();
    void BtnDeleteTemplateClick();
    void BtnFileClick();
    void BtnImportSqlClick();
    // The page shown, by its name.
    QString PageName() const;
    void ShowPage(QWidget* page);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void makeMapTable();
    // The source into tblImportData: of a workbook's sheet the estimated rows below its titles.
    // False, with the cause shown, when it cannot be read.
    bool readSource();
    // The sheet's titles and up to `sheetRows` rows below them into `table`; false, with the
    // cause shown and `table` closed, when it cannot be read.
    bool readSheet(int sheetRows, TVxMemTable* table);
    // The rows to import: of a workbook the whole sheet read again into `whole`, else the rows
    // read. Null, with the cause shown, when the sheet cannot be read again.
    TDataSet* wholeSource(TVxMemTable* whole);
    QList<TImportMapRow> mapRows();
    void updateButtons();
    QString askFile(const QString& filter);

    std::unique_ptr<TDataSource> m_importSource;
    std::unique_ptr<TDataSource> m_fieldsSource;
    bool m_shownOnce = false;
    int m_firstSheetRow = 2;
};

// Opens the wizard for a grid, modally; it frees itself when closed. The caller refreshes its
// list afterwards.
void ShowImportData(const TImportGrid& grid, const QString& kind, const QString& table, const QString& prefix,
                    QWidget* parent = nullptr);
// The same for a list window's grid (DBGrid1 over ADOqData).
void ShowImportData(TMDIBaseData& list, const QString& kind, const QString& table, const QString& prefix);
