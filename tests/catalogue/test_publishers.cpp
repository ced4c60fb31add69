// Publishers on both engines: the editor's ISBN prefix check (hyphens as typed, an empty
// prefix never taken), its refusals and the engine's, the name fixed once saved; the list's
// quick search with literal text and its delete refusal, also against a book of the publisher
// saved at another workstation at the same moment; the pickers of publishers and suppliers.

#include "AppDbTest.h"
#include "ImeFixture.h"
#include "RaceRounds.h"
#include "uBookDataEdit.h"
#include "uBookPubData.h"
#include "uBookPubDataEdit.h"
#include "uDataSetModel.h"
#include "uFindPublish.h"
#include "uFindSupplier.h"
#include "uListGrid.h"
#include "uPubRoutines.h"
#include "uPublisherRules.h"
#include "uRowGuard.h"
#include "uSchema.h"
#include "uSqlDataSet.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>

#include <iostream>

using namespace Qt::StringLiterals;

namespace {
class PublisherTest : public AppDbTest {
protected:
    void publisher(const QString& code, const QString& isbn, const QString& py = {})
    {
        db().exec(u"INSERT INTO BookPub (Code, Isbn, PY) VALUES (?, ?, ?)"_s, {code, isbn, py});
    }
    QStringList publishers()
    {
        QStringList out;
        auto q = db().exec(u"SELECT Code, Isbn FROM BookPub ORDER BY Id"_s);
        while (q.next())
            out << q.value(0).toString() + u'|' + q.value(1).toString();
        return out;
    }
    // Types a new publisher into an editor in add mode, leaving each box by Tab as the
    // operator does, and saves it.
    static void typeAndSave(TFrmBookPubDataEdit& dlg, const QString& name, const QString& isbn)
    {
        // A refused prefix stays in its box until the operator changes it.
        dlg.EditIsbn->clear();
        dlg.EditCode->setFocus();
        dlg.EditCode->setText(name);
        QTest::keyClick(dlg.EditCode, Qt::Key_Tab);
        dlg.EditIsbn->setText(isbn);
        QTest::keyClick(dlg.EditIsbn, Qt::Key_Tab);
        dlg.BtSaveAdd->click();
    }
    static QStringList column(QAbstractItemModel* rows, int c)
    {
        QStringList out;
        for (int r = 0; rows && r < rows->rowCount(); ++r)
            out << rows->index(r, c).data().toString();
        return out;
    }
};
} // namespace

TEST_P(PublisherTest, AnIsbnPrefixBelongsToOnePublisherAsTypedAndAnEmptyOneToNone)
{
    TFrmBookPubDataEdit dlg;
    dlg.AddMode = 1;
    ShowActive(dlg);
    EXPECT_EQ(dlg.windowTitle(), u"图书类别"_s);
    struct Step {
        const char* name;
        const char* isbn;
        QStringList messages;
    };
    const Step steps[] = {
        {"人民文学", "7-02", {}},
        {"重复前缀", "7-02", {TPublisherRules::IsbnTakenMessage, u"名称必须填写！"_s}},
        {"无连字符", "702", {}},
        {"无前缀甲", "", {}},
        {"无前缀乙", "", {}},
    };
    for (const Step& s : steps) {
        seam.clear();
        typeAndSave(dlg, QString::fromUtf8(s.name), QString::fromUtf8(s.isbn));
        EXPECT_EQ(seam.texts(), s.messages) << s.name;
    }
    EXPECT_EQ(publishers(), (QStringList{u"人民文学|7-02"_s, u"无连字符|702"_s, u"无前缀甲|"_s, u"无前缀乙|"_s}));
    EXPECT_EQ(dlg.LastSavedCode, u"无前缀乙"_s);
    // After "保存增加" the name box takes a new name.
    EXPECT_FALSE(dlg.EditCode->isReadOnly());
    EXPECT_TRUE(TPublisherRules::IsbnTaken(db(), u"7-02"_s));
    EXPECT_FALSE(TPublisherRules::IsbnTaken(db(), u"702-"_s));
    EXPECT_FALSE(TPublisherRules::IsbnTaken(db(), u" "_s));
}

TEST_P(PublisherTest, ANameTooLongForItsColumnIsRefusedAndStaysForCorrection)
{
    TFrmBookPubDataEdit dlg;
    dlg.AddMode = 1;
    ShowActive(dlg);
    const QString tooLong(60, u'社');
    dlg.EditCode->setText(tooLong);
    dlg.EditIsbn->setText(u"7-5"_s);
    dlg.BtSaveExit->click();
    EXPECT_EQ(seam.texts(), QStringList{u"输入的出版社超过50个字符！"_s});
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(QApplication::focusWidget(), dlg.EditCode);
    EXPECT_EQ(dlg.EditCode->text(), tooLong);
    EXPECT_TRUE(publishers().isEmpty());
    // Corrected, the same row is saved once.
    seam.clear();
    dlg.EditCode->setText(u"译林"_s);
    dlg.BtSaveExit->click();
    EXPECT_TRUE(seam.shown.isEmpty());
    EXPECT_EQ(publishers(), QStringList{u"译林|7-5"_s});
}

TEST_P(PublisherTest, AnEditKeepsTheNameAndTheListLocatesTheSavedPublisher)
{
    publisher(u"科学"_s, u"7-03"_s);
    publisher(u"中华书局"_s, u"7-101"_s);
    TFrmBookPubDataEdit dlg;
    dlg.AddMode = 2;
    dlg.KeyField = u"Code"_s;
    dlg.KeyValue = u"科学"_s;
    ShowActive(dlg);
    EXPECT_TRUE(dlg.EditCode->isReadOnly());
    EXPECT_EQ(dlg.EditIsbn->text(), u"7-03"_s);
    // The name's search codes are derived on saving.
    QTemporaryDir dir;
    const QString table = dir.filePath(u"Ime.DCT"_s);
    ASSERT_TRUE(WriteImeTable(table, {ImeLine(u"科"_s, 't', 'p', 'k'), ImeLine(u"学"_s, 'i', 'd', 'x')}));
    SetImeTablePath(table);
    dlg.EditIsbn->setText(u"978-7-03"_s);
    dlg.BtSaveExit->click();
    SetImeTablePath({});
    EXPECT_EQ(publishers(), (QStringList{u"科学|978-7-03"_s, u"中华书局|7-101"_s}));
    EXPECT_EQ(dlg.LastSavedCode, u"科学"_s);
    auto q = db().exec(u"SELECT PY, WB, WBH FROM BookPub WHERE Code = '科学'"_s);
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString() + u'|' + q.value(1).toString() + u'|' + q.value(2).toString(), u"kx|ti|pd"_s);
}

TEST_P(PublisherTest, TheQuickSearchTakesTypedTextLiterallyAndADeleteOfAUsedPublisherIsRefused)
{
    publisher(u"50%出版社"_s, u"7-1"_s);
    publisher(u"500出版社"_s, u"7-2"_s, u"WBS"_s);
    publisher(u"A_B书店"_s, u"7-3"_s);
    publisher(u"AXB书店"_s, u"7-4"_s);
    db().exec(u"INSERT INTO Bookinfo (Code, Name, Publisher) VALUES ('B1', '书', 'AXB书店')"_s);
    TFrmBookPubData w;
    ShowActive(w);
    EXPECT_EQ(w.HelpTopic, THelpTopic::DataTables);
    EXPECT_EQ(w.ReportFile, u"BookPubData.rmf"_s);
    EXPECT_FALSE(w.BtFind->isVisible());   // the quick search takes its place
    EXPECT_EQ(w.Editcode->toolTip(), u"支持拼音五笔码查询,输入后回车"_s);
    auto codes = [&w] {
        QStringList out;
        const TField* code = w.ADOqData->FieldByName(u"Code"_s);
        for (int r = 0; r < w.ADOqData->RowCount(); ++r)
            out << w.ADOqData->RowValue(r, code).toString();
        return out;
    };
    EXPECT_EQ(codes().size(), 4);
    struct Search {
        const char* text;
        QStringList found;
    };
    const Search searches[] = {
        {"%", {u"50%出版社"_s}},
        {"_", {u"A_B书店"_s}},
        {"wb", {u"500出版社"_s}},
        {"7-3", {u"A_B书店"_s}},
        {"", {u"50%出版社"_s, u"500出版社"_s, u"A_B书店"_s, u"AXB书店"_s}},
    };
    for (const Search& s : searches) {
        w.Editcode->setText(QString::fromUtf8(s.text));
        QTest::keyClick(w.Editcode, Qt::Key_Return);
        EXPECT_EQ(codes(), s.found) << s.text;
    }
    ASSERT_TRUE(w.ADOqData->Locate(u"Code"_s, u"AXB书店"_s));
    w.BtDelete->click();
    EXPECT_EQ(seam.texts(), QStringList{TPublisherRules::InUseMessage});
    EXPECT_EQ(publishers().size(), 4);
}

TEST_P(PublisherTest, ThePublisherPickerShowsThirtyMatchesInPrefixOrderAndAddsThroughTheEditor)
{
    for (int i = 40; i >= 1; --i)
        publisher(u"出版社%1"_s.arg(i), u"7-%1"_s.arg(i, 2, 10, QLatin1Char('0')));
    publisher(u"书店"_s, u"7-00"_s);
    TFrmFindPublish picker;
    ShowActive(picker);
    EXPECT_EQ(picker.windowTitle(), u"选择出版社"_s);
    EXPECT_EQ(picker.TbCaption->text(), u"按名称查找"_s);
    EXPECT_EQ(picker.LbNote->text(), u"注意:名称支持按简拼五笔码查询!"_s);
    EXPECT_EQ(picker.Rows()->rowCount(), 41);
    picker.Edit1->setText(u"出版"_s);
    const QStringList isbns = column(picker.Rows(), picker.FieldColumn(u"Isbn"_s));
    ASSERT_EQ(isbns.size(), 30);
    EXPECT_EQ(isbns.first(), u"7-01"_s);
    EXPECT_EQ(isbns.last(), u"7-30"_s);

    // 增加: the editor in add mode, then the search again.
    TModalScript script;
    script.then<TFrmBookPubDataEdit>([](TFrmBookPubDataEdit* dlg) {
        dlg->EditCode->setText(u"出版新社"_s);
        dlg->EditIsbn->setText(u"7-000"_s);
        dlg->BtSaveExit->click();
    });
    picker.BtAdd->click();
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(column(picker.Rows(), picker.FieldColumn(u"Code"_s)).first(), u"出版新社"_s);

    // Enter in the grid chooses.
    picker.DBGrid1->setFocus();
    QTest::keyClick(picker.DBGrid1, Qt::Key_Return);
    EXPECT_EQ(picker.ResultCode, u"出版新社"_s);
}

TEST_P(PublisherTest, TheSupplierPickerListsEverySupplierWithoutASearch)
{
    for (const char* s : {"新华书店", "图书进出口公司", "新华书店"})
        db().exec(u"INSERT INTO Booksupplier (Code) VALUES (?)"_s, {QString::fromUtf8(s)});
    TFrmFindSupplier picker;
    ShowActive(picker);
    EXPECT_EQ(picker.windowTitle(), u"选择供应商"_s);
    EXPECT_FALSE(picker.ToolBar1->isVisible());
    EXPECT_FALSE(picker.BtAdd->isVisible());
    EXPECT_EQ(picker.Rows()->headerData(picker.FieldColumn(u"Code"_s), Qt::Horizontal).toString(), u"供应商名称"_s);
    EXPECT_EQ(column(picker.Rows(), picker.FieldColumn(u"Code"_s)), (QStringList{u"图书进出口公司"_s, u"新华书店"_s, u"新华书店"_s}));
    picker.DBGrid1->setCurrentIndex(picker.Rows()->index(1, picker.FieldColumn(u"Code"_s)));
    picker.BtConfirm->click();
    EXPECT_EQ(picker.ResultCode, u"新华书店"_s);
}

namespace {
// The book editor telling when its checks before the save's transaction have passed, and
// noting whether the book's publisher is in the list once its save has held it.
class TWatchedBookEdit : public TFrmBookDataEdit {
public:
    std::function<void()> checked;
    bool listed = false;
    bool CheckInput() override
    {
        const bool ok = TFrmBookDataEdit::CheckInput();
        if (ok && checked)
            std::exchange(checked, {})();
        return ok;
    }
    void BeforeSave() override
    {
        TFrmBookDataEdit::BeforeSave();
        listed = AdoqEdit->Connection()
                     ->scalar(u"SELECT 1 FROM BookPub WHERE Code = ?"_s, {EditPublisher->text()})
                     .isValid();
    }
};
} // namespace

// The publisher deleted at one workstation while a book of it is saved at another, both
// released at once, round after round: the publisher stays with the book, or goes and the book
// is refused, or went before the save looked for it (a book may name a publisher not in the
// list). Never does the delete take a publisher the save found in the list.
TEST_P(PublisherTest, APublisherDeletedWhileABookOfItIsSavedGoesOnlyWithoutIt)
{
    db().exec(u"INSERT INTO Type (sKey, SortCode, SortName, ParentKey) VALUES ('zzA', 'ZA', '测试甲', '00')"_s);
    TRaceRounds other(testDb().params(), &TSchema::ColumnKind);
    ASSERT_TRUE(other.ready()) << other.error().toStdString();
    QStringList wrong;
    int kept = 0, refused = 0, after = 0;
    const int rounds = 25;
    for (int round = 1; round <= rounds; ++round) {
        const QString name = u"竞社%1"_s.arg(round);
        const QString code = u"K%1"_s.arg(round);
        publisher(name, u"9-%1"_s.arg(round));
        seam.clear();
        TWatchedBookEdit dlg;
        dlg.AddMode = 1;
        ShowActive(dlg);
        dlg.EditCode->setText(code);
        dlg.EditName->setText(u"竞书%1"_s.arg(round));
        dlg.EditSort->setText(u"ZA"_s);
        dlg.EditPublisher->setText(name);
        TDeleteOutcome removal;
        // Released with the click, or every other round once the editor's checks passed.
        other.RoundFrom(
            [&](const std::function<void()>& go) {
                if (round % 2 == 0)
                    dlg.checked = go;
                else
                    go();
                dlg.BtSaveExit->click();
            },
            [&](TDbConnection& c) {
                removal = TRowGuard::Delete(c, u"BookPub"_s, u"Code"_s, {name}, TPublisherRules::DeleteGuard());
            });
        const bool publisherThere = db().scalar(u"SELECT 1 FROM BookPub WHERE Code = ?"_s, {name}).isValid();
        const bool bookThere = db().scalar(u"SELECT 1 FROM Bookinfo WHERE Code = ?"_s, {code}).isValid();
        bool right = false;
        if (removal.kind == TDeleteOutcome::Refused) {
            ++kept;
            right = publisherThere && bookThere && dlg.listed && removal.text == TPublisherRules::InUseMessage
                    && seam.texts().isEmpty() && !dlg.isVisible();
        } else if (removal.done() && !bookThere) {
            ++refused;
            right =
                !publisherThere && seam.texts() == QStringList{TPublisherRules::GoneMessage(name)} && dlg.isVisible();
        } else if (removal.done()) {
            ++after;
            right = !publisherThere && !dlg.listed && seam.texts().isEmpty() && !dlg.isVisible();
        }
        if (!right)
            wrong << u"round %1: publisher deleted %2 (%3), there %4; book there %5, saw it listed %6; said %7"_s
                         .arg(round)
                         .arg(removal.done())
                         .arg(removal.text)
                         .arg(publisherThere)
                         .arg(bookThere)
                         .arg(dlg.listed)
                         .arg(seam.texts().join(u'|'));
        if (dlg.isVisible())
            dlg.reject();
    }
    EXPECT_TRUE(wrong.isEmpty()) << wrong.size() << " of " << rounds << " rounds wrong:\n"
                                 << wrong.join(u'\n').toStdString();
    std::cout << "kept with the book " << kept << ", the book refused " << refused
              << ", deleted before the save looked " << after << " of " << rounds << " rounds\n";
}

ZERDO_INSTANTIATE_ENGINES(PublisherTest);
