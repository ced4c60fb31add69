#pragma once

// The base of the modal dialogs that add or edit one row of a table.
//
// A descendant gives AdoqEdit its statement and update table in its constructor, usually all
// rows of one table:
//     AdoqEdit->SetSQL("SELECT * FROM BookPub");
//     AdoqEdit->SetUpdateTable("BookPub", "Id");
// puts its input controls on Panel1, attaches the key handler to them (Enter moves on, Esc
// closes), and binds them to the fields through DSEdit: OnDataChange fills the controls from
// the fields (a null field: the whole record changed, as after Append or Edit), OnUpdateData
// writes the controls into the fields (the base asks for it before CheckInput and before the
// post). It overrides CheckInput, and SaveData / BeforeSave where it needs to.
//
// Opening the row (on every show): in add mode (AddMode 1) an empty row is appended; in edit
// mode (2) the row whose KeyField equals KeyValue is put into edit state (an exact match first,
// else one that differs in letter case only). When AdoqEdit is closed and its statement is a
// plain "SELECT <columns> FROM <table>", the base reads only what it needs: no rows for adding,
// the rows WHERE KeyField = KeyValue for editing (text columns compare ignoring case in the
// database as in Locate). Any other statement is opened as given (a descendant that wants every
// row in AdoqEdit gives one with an ORDER BY). The statement the descendant gave is back in
// AdoqEdit when the dialog closes. AdoqEdit posts in upWhereAll mode (see below); a descendant
// may set another mode in its constructor.
//
// In edit mode, when no row matches (deleted meanwhile by another workstation), the dialog
// says "该记录已被其他用户删除！", saves nothing and closes itself (Rejected).
//
// Saving (SaveData): a box holding text the database cannot store (a NUL character pasted in), or
// more characters than its column takes (the descendant lists its boxes and their columns in
// ColumnBoxes, the widths come from the schema), is refused naming the box and the limit
// ("输入的作者超过30个字符！"), and CheckInput refuses, all without a transaction; then one
// transaction on the shared connection holds BeforeSave's statements and the post of the row. Any
// error rolls it all back, "存盘失败！" is shown, and the row is in its insert or edit state again
// with the operator's input, so a corrected save writes it once. Updates compare every column
// read with the value read (TSqlDataSet upWhereAll), so a row another workstation changed or
// deleted since the dialog read it fails the save with "存盘失败！" and is not overwritten; the
// operator closes the dialog and opens the row again to see the other change.
//
// Caller protocol: the dialog lives on the caller's stack like every modal dialog of the
// program (the dialog releases its rows when it closes; nothing deletes the window itself):
//     TFrmPublisherEdit dlg(this);
//     dlg.AddMode = 2; dlg.KeyField = "Code"; dlg.KeyValue = code;
//     dlg.exec();
//     const QString saved = dlg.LastCode;   // what the descendant exposes
// Descendants copy what they expose into members in SaveData after the inherited call, since
// AdoqEdit is closed once the dialog closes. Do not set WA_DeleteOnClose: QDialog::exec()
// would delete the dialog before the caller reads it.

#include "uBaseD.h"
#include "uSqlDataSet.h"

#include <memory>

class QFrame;
class QPushButton;

class TFrmBaseDataEdit : public TFrmBaseD {
    Q_OBJECT
public:
    explicit TFrmBaseDataEdit(QWidget* parent = nullptr);
    ~TFrmBaseDataEdit() override;

    // 1: the dialog adds rows; 2: it edits the row whose KeyField equals KeyValue. Set by the
    // caller before showing; "保存增加(&A)" sets it to 1.
    int AddMode = 1;
    // The key column of the row to edit: a plain column name from the program's code.
    QString KeyField;
    QString KeyValue;

    TSqlDataSet* AdoqEdit;        // the edited table, on the shared connection
    TDataSource* DSEdit;          // its data source
    TSqlDataSet* Adoqtemp;        // scratch query of the descendants (duplicate tests, lookups)
    QFrame* Panel1;               // holds the descendant's input controls
    QPushButton* BtSaveAdd;       // 保存增加(&A)
    QPushButton* BtSaveExit;      // 保存退出(&S)
    QPushButton* BtCancelExit;    // 取消退出(&E)

    // Inherited, then the colours of the form and Panel1.
    void InitForm() override;
    // Inherited show handling (InitForm), then opens the row.
    void FormShow() override;

    // Validates the input before anything is written. A descendant that refuses tells the
    // operator why (ShowInfo), puts the focus into the field and returns false. The base accepts.
    virtual bool CheckInput();
    // The transactional save; aborts silently (EAbort) when refused or failed. Descendants fill
    // derived columns before calling it and read the saved row after it.
    virtual void SaveData();
    // Runs inside the save transaction just before the row is posted: the descendant's further
    // statements. An exception here fails the whole save. The base does nothing.
    virtual void BeforeSave();
    // Called by BeforeSave when the row may not be saved after all (another workstation got
    // there first): the save rolls back and the operator reads `message` instead of "存盘失败！".
    [[noreturn]] void RefuseSave(const QString& message);

    void BtSaveAddClick();
    void BtSaveExitClick();
    void BtCancelExitClick();
    // Cancels pending changes, closes AdoqEdit and gives it back its statement. Runs whenever
    // the dialog closes (buttons, Esc, the close box).
    void FormClose();

    // The row AdoqEdit is in insert or edit state for: the dialog may save.
    bool RowOpen() const;
    // The open row's search codes (Py, Wbh, Wb) from `name`, before SaveData; nothing for an
    // empty name or when no row is open.
    void PutSearchCodes(const QString& name);

public slots:
    void done(int result) override;

protected:
    // A descendant's show may read before or after the inherited one (its lookup lists): a
    // database error anywhere in the show refuses the dialog like a row that cannot be read.
    void showEvent(QShowEvent* event) override;

private:
    void openRow();
    void closeEdit();
    // Writes the descendant's controls into the fields (DSEdit's OnUpdateData); false (the
    // operator told) when a field cannot take its control's value.
    bool takeInput();
    // Refuses the opening of the row: tells the operator and closes once the show is over.
    void refuseRow(const QString& message, bool error);

    std::unique_ptr<TSqlDataSet> m_edit;
    std::unique_ptr<TDataSource> m_source;
    std::unique_ptr<TSqlDataSet> m_temp;
    // The descendant's statement while the base reads a narrower one; null when not replaced.
    QString m_givenSql;
    QVariantList m_givenParams;
    bool m_sqlReplaced = false;
    QString m_saveRefusal;   // the refusal BeforeSave gave, while a save runs
};
