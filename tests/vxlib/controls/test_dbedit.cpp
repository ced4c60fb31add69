// The data-aware edit on an SQL dataset, on both engines.

#include "FixtureDb.h"
#include "GuiScript.h"
#include "ScriptedSeam.h"
#include "uSqlDataSet.h"
#include "uVXDBComboBoxs.h"
#include "uVXDBCtrls.h"

#include <QInputMethodEvent>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// Each test starts from one Readerinfo row (Code R001, Name 张三, Times 2) read through a dataset
// that names Readerinfo and its Id key as the table to write, with the edit bound to that dataset
// through a data source. TEST_P runs every test on each engine.
class DbEditTest : public FixtureDbTest {
protected:
    void SetUp() override
    {
        FixtureDbTest::SetUp();
        // When the base fixture skipped the engine or failed, there is no database to insert into,
        // so the rest of the setup is left out.
        if (IsSkipped() || HasFatalFailure())
            return;
        db().exec(u"INSERT INTO Readerinfo (Code, Name, Times) VALUES (?, ?, ?)"_s, {u"R001"_s, u"张三"_s, 2});
        ds = std::make_unique<TSqlDataSet>(&db());
        ds->SetSQL(u"SELECT Id, Code, Name, Times FROM Readerinfo"_s);
        ds->SetUpdateTable(u"Readerinfo"_s, u"Id"_s);
        ds->Open();
        source = std::make_unique<TDataSource>(ds.get());
        form.resize(300, 100);
        edit->setGeometry(10, 10, 140, 22);
        other->setGeometry(10, 40, 140, 22);
        edit->SetDataSource(source.get());
        ShowActive(form);
        // Focus starts on the plain line edit, so a test's edit->setFocus() is a real focus change
        // and the edit's focus-in and focus-out behaviour runs.
        other->setFocus();
    }
    // Reads the value straight from the database rather than from the dataset, so it shows only
    // what a Post wrote. For example, stored("Times") gives "2" until a post succeeds.
    QString stored(const QString& column)
    {
        return db().scalar(u"SELECT "_s + column + u" FROM Readerinfo WHERE Code = ?"_s, {u"R001"_s}).toString();
    }

    // Collects the message boxes shown during a test in shown. A good post must leave it empty,
    // and a value the field cannot take must leave exactly one box.
    TScriptedSeam seam;
    std::unique_ptr<TSqlDataSet> ds;
    std::unique_ptr<TDataSource> source;
    // The form is declared before the two widgets, so it already exists when their initializers
    // pass &form as the parent. As their parent, it deletes them when it goes.
    QWidget form;
    TVXDBEDIT* edit = new TVXDBEDIT(&form);
    QLineEdit* other = new QLineEdit(&form);
};
} // namespace

TEST_P(DbEditTest, LookupShowsTheNameAndEditsTheCode)
{
    // The lookup pair Code and Name makes the edit show the name while unfocused and the code
    // while focused. Leaving it restores the name without putting the dataset into edit state.
    edit->LookupField() = {u"Code"_s, u"Name"_s, true};
    edit->Loaded();
    EXPECT_EQ(edit->text(), u"张三"_s);
    edit->setFocus();
    EXPECT_EQ(edit->DataField(), u"Code"_s);
    EXPECT_EQ(edit->text(), u"R001"_s);
    EXPECT_TRUE(edit->isReadOnly()) << "browsing until a key edits";
    other->setFocus();
    EXPECT_EQ(edit->text(), u"张三"_s);
    EXPECT_EQ(ds->State(), dsBrowse);
}

TEST_P(DbEditTest, AChineseCommitIsPostedThroughTheDataset)
{
    edit->SetDataField(u"Name"_s);
    edit->setFocus();
    // The selection is replaced by the committed text, so the field ends as 李四 rather than 张三李四.
    edit->selectAll();
    // A preedit arrives first, as an input method sends it while composing. Only the commit that
    // follows changes the text and starts the dataset edit.
    QInputMethodEvent preedit(u"li"_s, {});
    QApplication::sendEvent(edit, &preedit);
    QInputMethodEvent commit;
    commit.setCommitString(u"李四"_s);
    QApplication::sendEvent(edit, &commit);
    EXPECT_EQ(ds->State(), dsEdit);
    EXPECT_EQ(edit->text(), u"李四"_s);
    other->setFocus();
    ds->Post();
    EXPECT_EQ(stored(u"Name"_s), u"李四"_s);
    EXPECT_TRUE(seam.shown.isEmpty());
}

TEST_P(DbEditTest, RefusedCharactersAndAValueTheFieldCannotTake)
{
    edit->SetDataField(u"Times"_s);
    edit->setFocus();
    // The cursor goes after the existing "2", so the typed digit is appended and the text becomes
    // "25".
    edit->end(false);
    QTest::keyClicks(edit, u"x5"_s);
    EXPECT_EQ(edit->text(), u"25"_s) << "a letter is refused by a number field";
    // "-" passes the character filter even though "25-" is not a number. It is refused only when
    // focus tries to leave.
    QTest::keyClicks(edit, u"-"_s);
    EXPECT_EQ(edit->text(), u"25-"_s);
    other->setFocus();
    EXPECT_TRUE(edit->hasFocus()) << "the value stays to be mended";
    ASSERT_EQ(seam.shown.size(), 1);
    EXPECT_EQ(stored(u"Times"_s), u"2"_s) << "nothing posted";

    EXPECT_EQ(edit->selectedText(), u"25-"_s) << "the text is selected for mending";
    // End then Backspace removes the trailing "-", leaving "25", which the field takes. Focus can
    // then leave, and the post writes 25.
    QTest::keyClick(edit, Qt::Key_End);
    QTest::keyClick(edit, Qt::Key_Backspace);
    other->setFocus();
    EXPECT_TRUE(other->hasFocus());
    ds->Post();
    EXPECT_EQ(stored(u"Times"_s), u"25"_s);
}

TEST_P(DbEditTest, ComboBoxPicksAreWrittenAndAReadOnlyFieldKeepsItsValue)
{
    db().exec(u"UPDATE Readerinfo SET Sax = ?"_s, {u"男"_s});
    // The dataset is reopened on a query that includes Sax. The data source still points at the
    // same dataset, so the combo binds to the new columns.
    ds->Close();
    ds->SetSQL(u"SELECT Id, Code, Sax FROM Readerinfo"_s);
    ds->Open();
    auto* combo = new TVXDBComboBox(&form);
    combo->setGeometry(160, 10, 100, 24);
    combo->SetStyle(csDropDownList);
    combo->SetItems({u"男"_s, u"女"_s});
    combo->SetDataSource(source.get());
    combo->SetDataField(u"Sax"_s);
    combo->show();
    EXPECT_EQ(combo->currentText(), u"男"_s);
    combo->setFocus();
    // Down moves the drop-down list from 男 to the next item, 女, and that pick is what Post writes.
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_EQ(combo->currentText(), u"女"_s);
    other->setFocus();
    ds->Post();
    EXPECT_EQ(stored(u"Sax"_s), u"女"_s);

    // This dataset is given no update table. Up must therefore leave 女 in place and keep the
    // dataset browsing.
    TSqlDataSet readOnly(&db());
    readOnly.SetSQL(u"SELECT Id, Sax FROM Readerinfo"_s);
    readOnly.Open();
    combo->SetDataSource(nullptr);
    TDataSource roSource(&readOnly);
    combo->SetDataSource(&roSource);
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Up);
    EXPECT_EQ(combo->currentText(), u"女"_s) << "a read-only dataset keeps the value";
    EXPECT_EQ(readOnly.State(), dsBrowse);
    other->setFocus();
    // readOnly and roSource are locals that are destroyed when the test returns. The combo lives
    // on in the fixture's form, so it is unbound first.
    combo->SetDataSource(nullptr);
}

// Creates one instance of every DbEditTest test for each database engine.
ZERDO_INSTANTIATE_ENGINES(DbEditTest);
