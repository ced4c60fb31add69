// The edit dialog base TFrmBaseDataEdit over the publisher table BookPub, on both
// engines, driven by clicks and keys: adding twice, refusals without a transaction, failures that
// roll back the row and the descendant's statements and keep the input, editing by a key in any
// letter case, rows another workstation changed or deleted, leaving without a question, the
// caller reading the saved key after exec(), and the failure box that names a cause the operator
// can act on.

#include "AppDbTest.h"
#include "uBaseDataEdit.h"
#include "uDbLog.h"
#include "uMessages.h"

#include <QClipboard>
#include <QFormLayout>
#include <QInputMethodEvent>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>

#include <stdexcept>

#include <gtest/gtest.h>

namespace {
// The text of the failure box. A cause the operator can act on is added as a second line after a
// newline, as the busy and SaveFailedBox tests show.
const QString kFailed = QStringLiteral("存盘失败！");
// Shown by TPubEdit::CheckInput when the name box is blank after trimming.
const QString kEmptyName = QStringLiteral("出版社名称不能为空！");
// Expected when the key names no row as the dialog opens.
const QString kDeleted = QStringLiteral("该记录已被其他用户删除！");

// A publisher editor as the system's editors are built: two line edits bound to the fields
// through DSEdit, a check of the input, a derived column, a further statement in BeforeSave.
class TPubEdit : public TFrmBaseDataEdit {
public:
    // Builds the form on Panel1 and sets a tab order that runs from the two boxes through the
    // three buttons, so Enter in the ISBN box lands on BtSaveAdd. It then binds the query to
    // BookPub with Id as its update key.
    explicit TPubEdit(const QString& sql = QStringLiteral("SELECT * FROM BookPub"))
    {
        setWindowTitle(QStringLiteral("出版社"));
        auto* form = new QFormLayout(Panel1);
        EditCode = new QLineEdit(Panel1);
        EditCode->setObjectName(QStringLiteral("EditCode"));
        EditIsbn = new QLineEdit(Panel1);
        EditIsbn->setObjectName(QStringLiteral("EditIsbn"));
        form->addRow(QStringLiteral("出版社:"), EditCode);
        form->addRow(QStringLiteral("ISBN:"), EditIsbn);
        setTabOrder(EditCode, EditIsbn);
        setTabOrder(EditIsbn, BtSaveAdd);
        setTabOrder(BtSaveAdd, BtSaveExit);
        setTabOrder(BtSaveExit, BtCancelExit);
        // Only these two boxes get the key handler; the extra box in the Enter test and the
        // buttons in the Esc test have none.
        AttachKeyHandler(EditCode);
        AttachKeyHandler(EditIsbn);

        AdoqEdit->SetSQL(sql);
        // Updates are written to BookPub by Id, and SaveData reads that Id back into LastId.
        AdoqEdit->SetUpdateTable(QStringLiteral("BookPub"), QStringLiteral("Id"));
        // Refills the boxes only for a change that names no field, not for each field that
        // OnUpdateData sets.
        DSEdit->OnDataChange = [this](TDataSource*, TField* field) {
            if (!field)
                loadControls();
        };
        // Copies the trimmed box texts into Code and Isbn; this hook is how the typed input
        // reaches the row.
        DSEdit->OnUpdateData = [this](TDataSource*) {
            AdoqEdit->FieldByName(QStringLiteral("Code"))->SetAsString(EditCode->text().trimmed());
            AdoqEdit->FieldByName(QStringLiteral("Isbn"))->SetAsString(EditIsbn->text().trimmed());
        };
        // Throws once after a post when failAfterPost is set, then clears the flag so that the
        // retry goes through.
        AdoqEdit->AfterPost = [this](TDataSet*) {
            // What fails after the row went out (a failed commit looks the same to the dialog).
            if (failAfterPost) {
                failAfterPost = false;
                throw EDbError(QStringLiteral("simulated failure after the post"));
            }
        };
    }

    QLineEdit* EditCode;
    QLineEdit* EditIsbn;

    // What the caller reads after exec().
    QString LastCode;
    // Stays 0 until a SaveData completes.
    int LastId = 0;

    // Counts CheckInput calls. The NUL test expects 0, which shows that the text check runs before
    // the descendant's check.
    int checks = 0;
    int beforeSaves = 0;
    // Whether a transaction was open at the check and at BeforeSave: false for the first, true for
    // the second.
    bool transactionAtCheck = false;
    bool transactionAtBeforeSave = false;
    // Each fails a single save and then resets itself, so a later click saves.
    bool failBeforeSave = false;
    bool failAfterPost = false;

protected:
    // Refuses a blank name with an information box and puts the focus back on the name box;
    // returning false keeps the dialog open.
    bool CheckInput() override
    {
        ++checks;
        // Recorded so the refusal test can show that no transaction was open during the check.
        transactionAtCheck = Db().inTransaction();
        if (EditCode->text().trimmed().isEmpty()) {
            ShowInfo(kEmptyName);
            EditCode->setFocus();
            return false;
        }
        return true;
    }

    // Sets PY to the first letter of the code in upper case before the inherited save, then reads
    // Code and Id back from the row. For 科学出版社, PY becomes 科.
    void SaveData() override
    {
        // A derived column, filled before the inherited save.
        const QString code = AdoqEdit->FieldByName(QStringLiteral("Code"))->AsString();
        AdoqEdit->FieldByName(QStringLiteral("PY"))->SetAsString(code.left(1).toUpper());
        TFrmBaseDataEdit::SaveData();
        // Read after the inherited save, so Id is the value the database gave a new row.
        LastCode = AdoqEdit->FieldByName(QStringLiteral("Code"))->AsString();
        LastId = AdoqEdit->FieldByName(QStringLiteral("Id"))->AsInteger();
    }

    // Runs inside the save's transaction and inserts a supplier with the same code. With
    // failBeforeSave set, a statement on a missing table fails after that insert, so the rollback
    // must take the supplier away too.
    void BeforeSave() override
    {
        ++beforeSaves;
        transactionAtBeforeSave = Db().inTransaction();
        // The descendant's further statement: a supplier of the same name.
        Db().exec(QStringLiteral("INSERT INTO Booksupplier (Code) VALUES (?)"), {EditCode->text().trimmed()});
        if (failBeforeSave) {
            failBeforeSave = false;
            Db().exec(QStringLiteral("UPDATE NoSuchTable SET x = 1"));
        }
    }

private:
    // Does nothing while the query is closed; otherwise fills both boxes from the current row.
    void loadControls()
    {
        if (!AdoqEdit->Active())
            return;
        EditCode->setText(AdoqEdit->FieldByName(QStringLiteral("Code"))->AsString());
        EditIsbn->setText(AdoqEdit->FieldByName(QStringLiteral("Isbn"))->AsString());
    }
};

// An editor that fills a lookup list before the inherited show, as the catalogue's editors do.
class TListsFirstEdit : public TPubEdit {
public:
    // The statement reads a table that does not exist, so it fails before the inherited show opens
    // the row.
    void FormShow() override
    {
        Db().exec(QStringLiteral("SELECT Code FROM NoSuchList"));
        TPubEdit::FormShow();
    }
};

class BaseEditTest : public AppDbTest {
protected:
    // Gives 0 when no row has the code, since a null scalar converts to 0.
    int pubId(const QString& code)
    {
        return Db().scalar(QStringLiteral("SELECT Id FROM BookPub WHERE Code = ?"), {code}).toInt();
    }
    int addPub(const QString& code, const QString& isbn)
    {
        Db().exec(QStringLiteral("INSERT INTO BookPub (Code, Isbn) VALUES (?, ?)"), {code, isbn});
        return pubId(code);
    }
    // `where` is pasted into the statement as given; callers pass fixed conditions, with ?
    // placeholders bound from `values`.
    int count(const QString& table, const QString& where = QStringLiteral("1 = 1"), const QVariantList& values = {})
    {
        return Db().scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE %2").arg(table, where), values).toInt();
    }
    QString isbnOf(int id) { return Db().scalar(QStringLiteral("SELECT Isbn FROM BookPub WHERE Id = ?"), {id}).toString(); }
    QString codeOf(int id) { return Db().scalar(QStringLiteral("SELECT Code FROM BookPub WHERE Id = ?"), {id}).toString(); }

    // Types as an operator does: the field emptied by keys, then the text committed by the
    // input method (Chinese text arrives that way).
    static void type(QLineEdit* edit, const QString& text)
    {
        // Ctrl+A and Backspace clear the box first, so the typing replaces what was there; the
        // text then arrives in one commit event.
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Backspace);
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QApplication::sendEvent(edit, &commit);
    }
    static void click(QPushButton* b) { QTest::mouseClick(b, Qt::LeftButton); }
};
} // namespace

// A new dialog opens inserting, with both queries on the test connection and no message shown.
TEST_P(BaseEditTest, WindowButtonsHintsAndColours)
{
    TPubEdit dlg;
    ShowActive(dlg);
    EXPECT_EQ(dlg.BtSaveAdd->text(), QStringLiteral("保存增加(&A)"));
    EXPECT_EQ(dlg.BtSaveExit->text(), QStringLiteral("保存退出(&S)"));
    EXPECT_EQ(dlg.BtCancelExit->text(), QStringLiteral("取消退出(&E)"));
    EXPECT_EQ(dlg.BtSaveAdd->toolTip(), QStringLiteral("保存操作并新增一条记录"));
    EXPECT_EQ(dlg.BtSaveExit->toolTip(), QStringLiteral("保存操作并退出"));
    EXPECT_EQ(dlg.BtCancelExit->toolTip(), QStringLiteral("取消操作并退出"));
    // The dialog and its panel carry the same window colour.
    for (const QWidget* w : {static_cast<QWidget*>(&dlg), static_cast<QWidget*>(dlg.Panel1)})
        EXPECT_EQ(w->palette().color(QPalette::Window), QColor(204, 236, 255));
    EXPECT_EQ(dlg.AdoqEdit->Connection(), &Db());
    EXPECT_EQ(dlg.Adoqtemp->Connection(), &Db());
    EXPECT_EQ(dlg.DSEdit->DataSet(), dlg.AdoqEdit);
    EXPECT_EQ(dlg.AdoqEdit->State(), dsInsert);
    EXPECT_TRUE(seam.shown.isEmpty());
}

// After each BtSaveAdd the dialog stays open with a new empty row being inserted, empty boxes and
// the focus on the name box.
TEST_P(BaseEditTest, SaveAndAddTwiceAddsTwoRowsAndIsReadyForAThird)
{
    TPubEdit dlg;
    ShowActive(dlg);
    type(dlg.EditCode, QStringLiteral("人民出版社"));
    type(dlg.EditIsbn, QStringLiteral("7-01"));
    click(dlg.BtSaveAdd);
    EXPECT_EQ(dlg.LastCode, QStringLiteral("人民出版社"));
    EXPECT_EQ(dlg.LastId, pubId(QStringLiteral("人民出版社")));
    // Ready for the next: an empty row being inserted, empty controls, the focus in the first.
    EXPECT_EQ(dlg.AdoqEdit->State(), dsInsert);
    EXPECT_TRUE(dlg.EditCode->text().isEmpty());
    EXPECT_TRUE(dlg.EditIsbn->text().isEmpty());
    EXPECT_EQ(QApplication::focusWidget(), dlg.EditCode);

    type(dlg.EditCode, QStringLiteral("科学出版社"));
    type(dlg.EditIsbn, QStringLiteral("7-03"));
    click(dlg.BtSaveAdd);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.AddMode, 1);
    EXPECT_EQ(dlg.AdoqEdit->State(), dsInsert);
    EXPECT_TRUE(dlg.EditCode->text().isEmpty());
    // RecordCount counts the rows saved in this dialog: two here.
    EXPECT_EQ(dlg.AdoqEdit->RecordCount(), 2);

    EXPECT_EQ(count(QStringLiteral("BookPub")), 2);
    EXPECT_EQ(isbnOf(pubId(QStringLiteral("科学出版社"))), QStringLiteral("7-03"));
    EXPECT_EQ(Db().scalar(QStringLiteral("SELECT PY FROM BookPub WHERE Code = ?"), {QStringLiteral("科学出版社")}).toString(),
              QStringLiteral("科"));
    // One supplier for each save, written by BeforeSave.
    EXPECT_EQ(count(QStringLiteral("Booksupplier")), 2);
    EXPECT_TRUE(dlg.transactionAtBeforeSave);
    // No transaction remains open once the saves are done.
    EXPECT_FALSE(Db().inTransaction());
    EXPECT_TRUE(seam.shown.isEmpty());

    // The third is left: nothing more is written.
    click(dlg.BtCancelExit);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(count(QStringLiteral("BookPub")), 2);
}

// A blank name stops the save at CheckInput. transactionCount is the same before and after, and
// BeforeSave never runs.
TEST_P(BaseEditTest, ARefusedInputBeginsNoTransactionAndShowsNoFailure)
{
    TPubEdit dlg;
    ShowActive(dlg);
    type(dlg.EditIsbn, QStringLiteral("7-01"));
    const int transactions = Db().transactionCount();
    click(dlg.BtSaveExit);
    EXPECT_EQ(dlg.checks, 1);
    EXPECT_FALSE(dlg.transactionAtCheck);
    EXPECT_EQ(Db().transactionCount(), transactions);
    EXPECT_EQ(dlg.beforeSaves, 0);
    EXPECT_EQ(seam.texts(), QStringList{kEmptyName});
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(QApplication::focusWidget(), dlg.EditCode);
    EXPECT_EQ(dlg.EditIsbn->text(), QStringLiteral("7-01"));
    EXPECT_EQ(dlg.AdoqEdit->State(), dsInsert);
    // Another workstation writes at once: nothing holds the database.
    auto other = testDb().openAnother();
    other->exec(QStringLiteral("INSERT INTO BookPub (Code) VALUES ('其他')"));
    EXPECT_EQ(count(QStringLiteral("BookPub")), 1);

    seam.clear();
    click(dlg.BtSaveAdd);
    EXPECT_EQ(seam.texts(), QStringList{kEmptyName});
    EXPECT_EQ(Db().transactionCount(), transactions);

    // Corrected, it saves.
    type(dlg.EditCode, QStringLiteral("人民出版社"));
    click(dlg.BtSaveExit);
    EXPECT_FALSE(dlg.isVisible());
    // The corrected save uses exactly one transaction.
    EXPECT_EQ(Db().transactionCount(), transactions + 1);
    EXPECT_EQ(count(QStringLiteral("BookPub")), 2);
}

// A NUL in either box is refused before CheckInput runs, so checks stays 0. The message names the
// box by its label, and the focus goes back to that box.
TEST_P(BaseEditTest, TextTheDatabaseCannotStoreIsRefusedNamingItsBoxBeforeAnyStatement)
{
    // A NUL character committed by the input method or pasted, by either save button.
    const QString withNul = QStringLiteral("人民") + QChar(u'\0') + QStringLiteral("出版社");
    struct Case {
        const char* what;
        bool pasted;
        bool intoIsbn;
        bool saveAdd;
        QString message;
    };
    const Case cases[] = {
        {"typed into the name, 保存退出", false, false, false, QStringLiteral("“出版社”中含有不能保存的字符，请清除后重新输入！")},
        {"pasted into the ISBN, 保存增加", true, true, true, QStringLiteral("“ISBN”中含有不能保存的字符，请清除后重新输入！")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        seam.clear();
        TPubEdit dlg;
        ShowActive(dlg);
        type(dlg.EditCode, QStringLiteral("商务印书馆"));
        QLineEdit* box = c.intoIsbn ? dlg.EditIsbn : dlg.EditCode;
        if (c.pasted) {
            QApplication::clipboard()->setText(withNul);
            box->setFocus();
            // Ctrl+V pastes the clipboard text, NUL included, into the box that has the focus.
            QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        } else {
            type(box, withNul);
        }
        // Proves that the NUL reached the box, so the refusal is for that character and not for a
        // blank field.
        ASSERT_TRUE(box->text().contains(QChar(u'\0')));
        const int transactions = Db().transactionCount();
        click(c.saveAdd ? dlg.BtSaveAdd : dlg.BtSaveExit);
        EXPECT_EQ(seam.texts(), QStringList{c.message});
        EXPECT_EQ(dlg.checks, 0);
        EXPECT_EQ(Db().transactionCount(), transactions);
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(QApplication::focusWidget(), box);
        EXPECT_EQ(dlg.AdoqEdit->State(), dsInsert);
        // Neither save button wrote the row.
        EXPECT_EQ(count(QStringLiteral("BookPub")), 0);
        // Typed again, it saves.
        type(box, QStringLiteral("7-100"));
        click(dlg.BtSaveExit);
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(count(QStringLiteral("BookPub")), 1);
        // Clears the table so the next case again starts from zero rows.
        Db().exec(QStringLiteral("DELETE FROM BookPub"));
    }
}

// A failure in BeforeSave rolls back both the supplier insert and the row. The dataset drops the
// row and goes back to inserting, with the typed values still in the boxes.
TEST_P(BaseEditTest, ABeforeSaveErrorRollsBackEverythingAndKeepsTheInput)
{
    TPubEdit dlg;
    ShowActive(dlg);
    type(dlg.EditCode, QStringLiteral("人民出版社"));
    type(dlg.EditIsbn, QStringLiteral("7-01"));
    dlg.failBeforeSave = true;
    click(dlg.BtSaveExit);
    EXPECT_EQ(seam.texts(), QStringList{kFailed});
    EXPECT_EQ(seam.shown.value(0).caption, QStringLiteral("信息"));
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_FALSE(Db().inTransaction());
    // Neither the descendant's first statement nor the row.
    EXPECT_EQ(count(QStringLiteral("Booksupplier")), 0);
    EXPECT_EQ(count(QStringLiteral("BookPub")), 0);
    EXPECT_EQ(dlg.AdoqEdit->State(), dsInsert);
    EXPECT_EQ(dlg.AdoqEdit->RecordCount(), 0);
    EXPECT_EQ(dlg.EditCode->text(), QStringLiteral("人民出版社"));
    EXPECT_EQ(dlg.EditIsbn->text(), QStringLiteral("7-01"));

    // Saved again: one row, one supplier.
    seam.clear();
    click(dlg.BtSaveExit);
    EXPECT_TRUE(seam.shown.isEmpty());
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(count(QStringLiteral("BookPub")), 1);
    EXPECT_EQ(count(QStringLiteral("Booksupplier")), 1);
    EXPECT_EQ(isbnOf(pubId(QStringLiteral("人民出版社"))), QStringLiteral("7-01"));
}

// The first save goes through. The second fails after its post, so the dataset must drop the row
// that the rollback removed.
TEST_P(BaseEditTest, AFailureAfterThePostLeavesNoPhantomRowAndTheRetryWritesOnce)
{
    TPubEdit dlg;
    ShowActive(dlg);
    type(dlg.EditCode, QStringLiteral("人民出版社"));
    click(dlg.BtSaveAdd);
    ASSERT_EQ(dlg.AdoqEdit->RecordCount(), 1);

    type(dlg.EditCode, QStringLiteral("科学出版社"));
    type(dlg.EditIsbn, QStringLiteral("7-03"));
    dlg.failAfterPost = true;
    click(dlg.BtSaveAdd);
    EXPECT_EQ(seam.texts(), QStringList{kFailed});
    // The row went out inside the transaction and came back with the rollback: the dataset
    // does not keep it, and it is being inserted again with the input.
    EXPECT_EQ(count(QStringLiteral("BookPub")), 1);
    EXPECT_EQ(count(QStringLiteral("Booksupplier")), 1);
    EXPECT_EQ(dlg.AdoqEdit->RecordCount(), 1);
    EXPECT_EQ(dlg.AdoqEdit->State(), dsInsert);
    // Id is null again, so the retry inserts a new row instead of updating one that is gone.
    EXPECT_TRUE(dlg.AdoqEdit->FieldByName(QStringLiteral("Id"))->IsNull());
    EXPECT_EQ(dlg.EditCode->text(), QStringLiteral("科学出版社"));
    EXPECT_EQ(dlg.EditIsbn->text(), QStringLiteral("7-03"));

    seam.clear();
    click(dlg.BtSaveAdd);
    EXPECT_TRUE(seam.shown.isEmpty());
    // The retry writes 科学出版社 exactly once.
    EXPECT_EQ(count(QStringLiteral("BookPub"), QStringLiteral("Code = ?"), {QStringLiteral("科学出版社")}), 1);
    EXPECT_EQ(count(QStringLiteral("BookPub")), 2);
    EXPECT_EQ(count(QStringLiteral("Booksupplier")), 2);
    EXPECT_EQ(dlg.AdoqEdit->RecordCount(), 2);
    EXPECT_EQ(dlg.LastId, pubId(QStringLiteral("科学出版社")));
}

// AddMode 2 with a key field and a key value opens that existing row for editing.
TEST_P(BaseEditTest, AFailedEditAfterThePostKeepsTheRowReadAndSavesOnRetry)
{
    const int id = addPub(QStringLiteral("人民出版社"), QStringLiteral("7-01"));
    TPubEdit dlg;
    dlg.AddMode = 2;
    dlg.KeyField = QStringLiteral("Code");
    dlg.KeyValue = QStringLiteral("人民出版社");
    ShowActive(dlg);
    type(dlg.EditIsbn, QStringLiteral("7-02"));
    dlg.failAfterPost = true;
    click(dlg.BtSaveExit);
    EXPECT_EQ(seam.texts(), QStringList{kFailed});
    EXPECT_TRUE(dlg.isVisible());
    // The database keeps 7-01 after the rollback, while the box keeps 7-02 for the retry.
    EXPECT_EQ(isbnOf(id), QStringLiteral("7-01"));
    EXPECT_EQ(dlg.AdoqEdit->State(), dsEdit);
    EXPECT_EQ(dlg.EditIsbn->text(), QStringLiteral("7-02"));
    // The retry compares with the values read, which the database has again.
    seam.clear();
    click(dlg.BtSaveExit);
    EXPECT_TRUE(seam.shown.isEmpty());
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(isbnOf(id), QStringLiteral("7-02"));
    EXPECT_EQ(count(QStringLiteral("BookPub")), 1);
}

// A second 人民出版社 breaks the unique key. The failed insert leaves no supplier and the dialog still
// inserting, and the corrected name then saves once.
TEST_P(BaseEditTest, AnEngineErrorOnThePostIsCorrectedAndWrittenOnce)
{
    addPub(QStringLiteral("人民出版社"), QStringLiteral("7-01"));
    TPubEdit dlg;
    ShowActive(dlg);
    // The publisher exists already (unique in any letter case): the insert fails.
    type(dlg.EditCode, QStringLiteral("人民出版社"));
    click(dlg.BtSaveExit);
    EXPECT_EQ(seam.texts(), QStringList{kFailed});
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(count(QStringLiteral("Booksupplier")), 0);
    EXPECT_EQ(dlg.AdoqEdit->State(), dsInsert);
    type(dlg.EditCode, QStringLiteral("人民邮电出版社"));
    seam.clear();
    click(dlg.BtSaveExit);
    EXPECT_TRUE(seam.shown.isEmpty());
    EXPECT_EQ(count(QStringLiteral("BookPub")), 2);
    EXPECT_EQ(count(QStringLiteral("BookPub"), QStringLiteral("Code = ?"), {QStringLiteral("人民邮电出版社")}), 1);
}

// Field name and value in another letter case, tried with three statements: SELECT *, a lower-case
// column list ending in a semicolon, and an ORDER BY. Each must open Beta Press for editing.
TEST_P(BaseEditTest, EditModeEditsTheRowOfTheKeyInAnyLetterCase)
{
    addPub(QStringLiteral("Alpha Press"), QStringLiteral("1"));
    const int id = addPub(QStringLiteral("Beta Press"), QStringLiteral("2"));
    addPub(QStringLiteral("Gamma Press"), QStringLiteral("3"));
    const QStringList statements{QStringLiteral("SELECT * FROM BookPub"), QStringLiteral("select Id, Code, Isbn, PY from BookPub;"),
                                 QStringLiteral("SELECT * FROM BookPub ORDER BY Code")};
    for (int i = 0; i < statements.size(); ++i) {
        const QString& sql = statements[i];
        TPubEdit dlg(sql);
        dlg.AddMode = 2;
        dlg.KeyField = QStringLiteral("code");
        dlg.KeyValue = QStringLiteral("BETA press");
        ShowActive(dlg);
        ASSERT_EQ(dlg.AdoqEdit->State(), dsEdit) << sql.toStdString();
        EXPECT_EQ(dlg.EditCode->text(), QStringLiteral("Beta Press")) << sql.toStdString();
        EXPECT_EQ(dlg.EditIsbn->text(), isbnOf(id));
        // The passes write 2-0, 2-1 and 2-2 in turn, so 2-2 is what remains.
        type(dlg.EditIsbn, QStringLiteral("2-%1").arg(i));
        click(dlg.BtSaveExit);
        EXPECT_FALSE(dlg.isVisible());
        // The descendant's statement is back once the dialog closed.
        EXPECT_EQ(dlg.AdoqEdit->SQL(), sql);
        EXPECT_FALSE(dlg.AdoqEdit->Active());
        EXPECT_EQ(dlg.LastId, id);
    }
    EXPECT_EQ(isbnOf(id), QStringLiteral("2-2"));
    // The other two rows keep their ISBNs, so only the keyed row was written.
    EXPECT_EQ(count(QStringLiteral("BookPub"), QStringLiteral("Isbn IN ('1', '3')")), 2);
    EXPECT_TRUE(seam.shown.isEmpty());
}

// The other connection changes only Isbn, yet the save of Code still fails: the values read for
// the other column no longer match.
TEST_P(BaseEditTest, ARowAnotherWorkstationChangedIsNotOverwritten)
{
    const int id = addPub(QStringLiteral("人民出版社"), QStringLiteral("7-01"));
    auto other = testDb().openAnother();
    TPubEdit dlg;
    dlg.AddMode = 2;
    dlg.KeyField = QStringLiteral("Code");
    dlg.KeyValue = QStringLiteral("人民出版社");
    ShowActive(dlg);
    ASSERT_EQ(dlg.AdoqEdit->State(), dsEdit);
    type(dlg.EditCode, QStringLiteral("人民出版社（北京）"));
    // Meanwhile another workstation changes another column of the row.
    other->exec(QStringLiteral("UPDATE BookPub SET Isbn = '7-99' WHERE Id = ?"), {id});
    click(dlg.BtSaveExit);
    EXPECT_EQ(seam.texts(), QStringList{kFailed});
    EXPECT_TRUE(dlg.isVisible());
    // Neither column takes the dialog's value, and BeforeSave's supplier is rolled back.
    EXPECT_EQ(codeOf(id), QStringLiteral("人民出版社"));
    EXPECT_EQ(isbnOf(id), QStringLiteral("7-99"));
    EXPECT_EQ(count(QStringLiteral("Booksupplier")), 0);
    EXPECT_EQ(dlg.EditCode->text(), QStringLiteral("人民出版社（北京）"));
    // Trying again does not write over it either; the operator leaves and opens the row anew.
    seam.clear();
    click(dlg.BtSaveExit);
    EXPECT_EQ(seam.texts(), QStringList{kFailed});
    EXPECT_EQ(codeOf(id), QStringLiteral("人民出版社"));
    click(dlg.BtCancelExit);
    EXPECT_FALSE(dlg.isVisible());

    seam.clear();
    // Showing the dialog again reads the row anew, with the other workstation's 7-99, and that
    // save then goes through.
    ShowActive(dlg);
    EXPECT_EQ(dlg.EditIsbn->text(), QStringLiteral("7-99"));
    type(dlg.EditCode, QStringLiteral("人民出版社（北京）"));
    click(dlg.BtSaveExit);
    EXPECT_TRUE(seam.shown.isEmpty());
    EXPECT_EQ(codeOf(id), QStringLiteral("人民出版社（北京）"));
    EXPECT_EQ(isbnOf(id), QStringLiteral("7-99"));
}

// For both statements, exec ends Rejected on its own within the script's 3000 ms, showing only the
// deleted message and running no check.
TEST_P(BaseEditTest, ARowDeletedBeforeTheDialogOpensIsNotEdited)
{
    addPub(QStringLiteral("Alpha Press"), QStringLiteral("1"));
    addPub(QStringLiteral("Gamma Press"), QStringLiteral("3"));
    for (const QString& sql : {QStringLiteral("SELECT * FROM BookPub"), QStringLiteral("SELECT * FROM BookPub ORDER BY Code")}) {
        seam.clear();
        TPubEdit dlg(sql);
        dlg.AddMode = 2;
        dlg.KeyField = QStringLiteral("Code");
        dlg.KeyValue = QStringLiteral("Beta Press");   // deleted meanwhile
        TModalScript script(3000);
        EXPECT_EQ(dlg.exec(), QDialog::Rejected);
        EXPECT_FALSE(script.forcedClose()) << sql.toStdString();
        EXPECT_EQ(seam.texts(), QStringList{kDeleted}) << sql.toStdString();
        EXPECT_EQ(dlg.checks, 0);
        // The query is closed again after the refusal.
        EXPECT_FALSE(dlg.AdoqEdit->Active());
    }
    EXPECT_EQ(count(QStringLiteral("BookPub")), 2);
    EXPECT_EQ(count(QStringLiteral("BookPub"), QStringLiteral("Isbn IN ('1', '3')")), 2);
}

// The row is deleted by another connection after the show. Each save, unchanged or changed, shows
// the failure box and writes nothing.
TEST_P(BaseEditTest, ARowDeletedWhileTheDialogIsOpenFailsTheSave)
{
    const int id = addPub(QStringLiteral("人民出版社"), QStringLiteral("7-01"));
    auto other = testDb().openAnother();
    TPubEdit dlg;
    dlg.AddMode = 2;
    dlg.KeyField = QStringLiteral("Code");
    dlg.KeyValue = QStringLiteral("人民出版社");
    ShowActive(dlg);
    other->exec(QStringLiteral("DELETE FROM BookPub WHERE Id = ?"), {id});
    // Changed or not, the save fails and writes nothing.
    click(dlg.BtSaveExit);
    EXPECT_EQ(seam.texts(), QStringList{kFailed});
    type(dlg.EditIsbn, QStringLiteral("7-02"));
    click(dlg.BtSaveAdd);
    EXPECT_EQ(seam.texts(), (QStringList{kFailed, kFailed}));
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(count(QStringLiteral("BookPub")), 0);
    EXPECT_EQ(count(QStringLiteral("Booksupplier")), 0);
}

// Esc in a box with the key handler rejects the dialog and closes the query without asking
// anything; so do BtCancelExit and Esc on a button, and the row keeps 7-01.
TEST_P(BaseEditTest, CancelAndEscDiscardTheInputWithoutAQuestion)
{
    const int id = addPub(QStringLiteral("人民出版社"), QStringLiteral("7-01"));
    {
        TPubEdit dlg;
        ShowActive(dlg);
        type(dlg.EditCode, QStringLiteral("科学出版社"));
        QTest::keyClick(dlg.EditCode, Qt::Key_Escape);
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(dlg.result(), QDialog::Rejected);
        EXPECT_FALSE(dlg.AdoqEdit->Active());
    }
    {
        TPubEdit dlg;
        dlg.AddMode = 2;
        dlg.KeyField = QStringLiteral("Code");
        dlg.KeyValue = QStringLiteral("人民出版社");
        ShowActive(dlg);
        type(dlg.EditIsbn, QStringLiteral("7-02"));
        click(dlg.BtCancelExit);
        EXPECT_FALSE(dlg.isVisible());
        // Esc from a control without the key handler presses 取消退出.
        ShowActive(dlg);
        type(dlg.EditIsbn, QStringLiteral("7-03"));
        dlg.BtSaveExit->setFocus();
        QTest::keyClick(dlg.BtSaveExit, Qt::Key_Escape);
        EXPECT_FALSE(dlg.isVisible());
    }
    EXPECT_TRUE(seam.shown.isEmpty());
    EXPECT_EQ(count(QStringLiteral("BookPub")), 1);
    EXPECT_EQ(isbnOf(id), QStringLiteral("7-01"));
    EXPECT_EQ(count(QStringLiteral("Booksupplier")), 0);
}

// Return and keypad Enter in a box move the focus along the tab order: from the name box to the
// ISBN box, then to BtSaveAdd.
TEST_P(BaseEditTest, EnterMovesToTheNextControlAndNeverSavesFromAnInput)
{
    TPubEdit dlg;
    ShowActive(dlg);
    type(dlg.EditCode, QStringLiteral("人民出版社"));
    QTest::keyClick(dlg.EditCode, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), dlg.EditIsbn);
    QTest::keyClick(dlg.EditIsbn, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(QApplication::focusWidget(), dlg.BtSaveAdd);
    EXPECT_EQ(count(QStringLiteral("BookPub")), 0);
    // An input without the key handler does not press a default button either.
    auto* extra = new QLineEdit(dlg.Panel1);
    dlg.Panel1->layout()->addWidget(extra);
    extra->show();
    extra->setFocus();
    QTest::keyClick(extra, Qt::Key_Return);
    EXPECT_EQ(count(QStringLiteral("BookPub")), 0);
    EXPECT_TRUE(dlg.isVisible());
    // Enter on the button with the focus presses it.
    dlg.BtSaveAdd->setFocus();
    // Return on the focused BtSaveAdd saves once and leaves the dialog inserting again.
    QTest::keyClick(dlg.BtSaveAdd, Qt::Key_Return);
    EXPECT_EQ(count(QStringLiteral("BookPub")), 1);
    EXPECT_EQ(dlg.AdoqEdit->State(), dsInsert);
    EXPECT_TRUE(seam.shown.isEmpty());
}

// The script drives the dialog inside exec, the caller reads LastId and LastCode after exec
// returns, and the same object is then shown again to edit that row by Id.
TEST_P(BaseEditTest, TheCallerReadsTheSavedKeyAfterExec)
{
    int savedId = 0;
    QString savedCode;
    {
        TPubEdit dlg;   // on the caller's stack, as every modal dialog of the program
        dlg.AddMode = 1;
        {
            TModalScript script;
            script.then<TPubEdit>([](TPubEdit* d) {
                type(d->EditCode, QStringLiteral("人民出版社"));
                click(d->BtSaveAdd);
                type(d->EditCode, QStringLiteral("科学出版社"));
                click(d->BtSaveExit);
            });
            EXPECT_EQ(dlg.exec(), QDialog::Accepted);
            EXPECT_FALSE(script.forcedClose());
        }
        // These are the values of the last save, 科学出版社, not those of the first.
        savedId = dlg.LastId;
        savedCode = dlg.LastCode;
        // The query is closed after exec, so the next show must open it again.
        EXPECT_FALSE(dlg.AdoqEdit->Active());

        // Shown again for editing the row just added: the show opens it anew.
        dlg.AddMode = 2;
        dlg.KeyField = QStringLiteral("Id");
        dlg.KeyValue = QString::number(savedId);
        TModalScript again;
        again.then<TPubEdit>([](TPubEdit* d) {
            EXPECT_EQ(d->EditCode->text(), QStringLiteral("科学出版社"));
            type(d->EditIsbn, QStringLiteral("7-03"));
            click(d->BtSaveExit);
        });
        EXPECT_EQ(dlg.exec(), QDialog::Accepted);
        EXPECT_FALSE(again.forcedClose());
    }
    EXPECT_EQ(savedCode, QStringLiteral("科学出版社"));
    EXPECT_EQ(savedId, pubId(QStringLiteral("科学出版社")));
    EXPECT_EQ(isbnOf(savedId), QStringLiteral("7-03"));
    EXPECT_EQ(count(QStringLiteral("BookPub")), 2);
    EXPECT_TRUE(seam.shown.isEmpty());
}

// Add mode and edit mode alike: the failed list read shows one error box and ends exec Rejected.
TEST_P(BaseEditTest, AListThatCannotBeReadBeforeTheRowRefusesTheDialog)
{
    // A lost server fails a descendant's own statement of the show: the dialog must not stay
    // open without its row, where a save would write whatever the empty boxes hold.
    addPub(QStringLiteral("人民出版社"), QStringLiteral("7-01"));
    for (const int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        seam.clear();
        TListsFirstEdit dlg;
        dlg.AddMode = mode;
        dlg.KeyField = QStringLiteral("Code");
        dlg.KeyValue = QStringLiteral("人民出版社");
        TModalScript script(3000);
        EXPECT_EQ(dlg.exec(), QDialog::Rejected);
        EXPECT_FALSE(script.forcedClose());
        ASSERT_EQ(seam.shown.size(), 1);
        EXPECT_EQ(seam.shown.last().icon, TMsgIcon::Error);
        // Both save buttons are disabled, so no save can run from the empty boxes.
        EXPECT_FALSE(dlg.BtSaveExit->isEnabled());
        EXPECT_FALSE(dlg.BtSaveAdd->isEnabled());
    }
    EXPECT_EQ(count(QStringLiteral("BookPub")), 1);
    EXPECT_EQ(isbnOf(pubId(QStringLiteral("人民出版社"))), QStringLiteral("7-01"));
}

// A key field that is not a plain column name shows one message and ends exec Rejected; the row
// keeps its ISBN.
TEST_P(BaseEditTest, AKeyFieldThatIsNoPlainNameIsRefused)
{
    addPub(QStringLiteral("人民出版社"), QStringLiteral("7-01"));
    TPubEdit dlg;
    dlg.AddMode = 2;
    dlg.KeyField = QStringLiteral("Code = Code OR 1");
    dlg.KeyValue = QStringLiteral("x");
    TModalScript script(3000);
    EXPECT_EQ(dlg.exec(), QDialog::Rejected);
    EXPECT_FALSE(script.forcedClose());
    ASSERT_EQ(seam.shown.size(), 1);
    EXPECT_TRUE(seam.lastText().contains(QStringLiteral("不是有效的列名")));
    EXPECT_EQ(isbnOf(pubId(QStringLiteral("人民出版社"))), QStringLiteral("7-01"));
}

// The other connection holds a transaction open, and this connection's wait is cut to 20 ms, so
// the save gives up quickly. The failure box then adds the busy line.
TEST_P(BaseEditTest, ABusyDatabaseIsNamedOnTheSecondLine)
{
    // Another workstation is writing; this one gives up after a short wait.
    auto other = testDb().openAnother();
    other->beginTransaction();
    if (engine() == TDbEngine::SQLite) {
        Db().execDirect(QStringLiteral("PRAGMA busy_timeout = 20"));
    } else {
        // The other workstation's publisher of the same name holds the key.
        other->exec(QStringLiteral("INSERT INTO BookPub (Code) VALUES (?)"), {QStringLiteral("人民出版社")});
        Db().execDirect(QStringLiteral("SET lock_timeout = 20"));
    }
    TPubEdit dlg;
    ShowActive(dlg);
    type(dlg.EditCode, QStringLiteral("人民出版社"));
    click(dlg.BtSaveExit);
    EXPECT_EQ(seam.texts(), QStringList{kFailed + QStringLiteral("\n数据库正忙,请稍后再试。")});
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.EditCode->text(), QStringLiteral("人民出版社"));

    // Once the other workstation is done the same input is saved.
    other->rollback();
    seam.clear();
    click(dlg.BtSaveExit);
    EXPECT_TRUE(seam.shown.isEmpty());
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(count(QStringLiteral("BookPub")), 1);
}

// Runs each BaseEditTest once per engine; engine() in the busy test tells the runs apart.
ZERDO_INSTANTIATE_ENGINES(BaseEditTest);

namespace {
// Collects the warnings of the zerdo.db category while recordDbLog is installed.
QStringList g_logged;

// Messages of any other type or category are dropped here, not passed on to the previous handler.
void recordDbLog(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtWarningMsg && QByteArrayView(context.category) == "zerdo.db")
        g_logged << text;
}
} // namespace

// Each error kind adds its own second line, and Other adds none. The code passed, 5, never shows
// in the box, which is captioned 信息 every time.
TEST(SaveFailedBox, NamesTheCausesTheOperatorCanActOn)
{
    TScriptedSeam seam;
    struct Case {
        TDbErrorKind kind;
        QString text;
    };
    const QList<Case> cases{
        {TDbErrorKind::Other, kFailed},
        {TDbErrorKind::Busy, kFailed + QStringLiteral("\n数据库正忙,请稍后再试。")},
        {TDbErrorKind::ReadOnly, kFailed + QStringLiteral("\n数据库为只读,不能写入。")},
        {TDbErrorKind::DiskFull, kFailed + QStringLiteral("\n磁盘已满,请清理磁盘空间后再试。")},
        {TDbErrorKind::ConnectionLost, kFailed + QStringLiteral("\n与数据库的连接已断开。")},
    };
    for (const Case& c : cases) {
        seam.clear();
        ShowSaveFailed(EDbError(QStringLiteral("engine text"), {}, c.kind, QStringLiteral("5")));
        ASSERT_EQ(seam.shown.size(), 1);
        EXPECT_EQ(seam.lastText(), c.text);
        EXPECT_EQ(seam.shown.last().caption, QStringLiteral("信息"));
    }
    // Text the engine layer refused: our own message, which names what to do.
    seam.clear();
    ShowSaveFailed(EDbError(UnstorableTextMessage(), QStringLiteral("INSERT INTO BookPub (Code) VALUES (?)"),
                            TDbErrorKind::BadText));
    // For BadText, the error's own message becomes the second line.
    EXPECT_EQ(seam.texts(), QStringList{kFailed + u'\n' + UnstorableTextMessage()});
    // A failure that is no engine error names no cause.
    seam.clear();
    // An exception that is no EDbError gets the bare failure text.
    ShowSaveFailed(std::runtime_error("aborted"));
    EXPECT_EQ(seam.texts(), QStringList{kFailed});
}

TEST(SaveFailedBox, LogsOneLineWithTheEnginesTextAndNoKeyValues)
{
    TScriptedSeam seam;
    g_logged.clear();
    // The handler is swapped only around this one call and put back at once.
    const QtMessageHandler previous = qInstallMessageHandler(recordDbLog);
    ShowSaveFailed(EDbError(QStringLiteral("ERROR:  duplicate key value violates unique constraint \"bookpub_code\"\n"
                                           "DETAIL:  Key (code)=(人民出版社) already exists."),
                            QStringLiteral("INSERT INTO BookPub (Code)\n VALUES (?)"), TDbErrorKind::Other,
                            QStringLiteral("23505")));
    qInstallMessageHandler(previous);
    ASSERT_EQ(g_logged.size(), 1);
    const QString line = g_logged.first();
    // The statement's line break and the engine text's two lines are joined into one line.
    EXPECT_FALSE(line.contains(u'\n'));
    EXPECT_TRUE(line.contains(QStringLiteral("duplicate key value violates unique constraint"))) << line.toStdString();
    EXPECT_TRUE(line.contains(QStringLiteral("23505")));
    EXPECT_TRUE(line.contains(QStringLiteral("INSERT INTO BookPub (Code) VALUES (?)")));
    // The key value from the engine's DETAIL line must not reach the log.
    EXPECT_FALSE(line.contains(QStringLiteral("人民出版社")));
}
