// The item, reader and on-loan pickers: search modes, literal typed text, row limits, and the
// desk handing a scan that matched several items to them.

#include "AppDbTest.h"
#include "uBorrowBill.h"
#include "uFindBook.h"
#include "uFindBorrBook.h"
#include "uFindReader.h"

#include <QAbstractItemModel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSqlQuery>
#include <QTableView>

using namespace Qt::StringLiterals;

namespace {
class PickerTest : public AppDbTest {
protected:
    void SetUp() override
    {
        AppDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        book(QStringLiteral("9781"), QStringLiteral("数据库原理"), QStringLiteral("111"), QStringLiteral("sjk"));
        book(QStringLiteral("A1"), QStringLiteral("高等数学"), QStringLiteral("978"), QStringLiteral("gdsx"));
        book(QStringLiteral("A2"), QStringLiteral("高等数学"), QStringLiteral("978"), QStringLiteral("gdsx"));
        book(QStringLiteral("B%"), QStringLiteral("百分之百"), QStringLiteral("222"), QStringLiteral("bfzb"));
        db().exec(QStringLiteral("INSERT INTO ReaderType (Code, CeQty, LimitDay, RenewTime) VALUES ('学生', 5, 30, 2)"));
        for (int i = 1; i <= 25; ++i)
            db().exec(QStringLiteral("INSERT INTO Readerinfo (Code, Name, SortCode, Department) VALUES (?, ?, '学生', ?)"),
                      {QStringLiteral("R%1").arg(i, 2, 10, QChar(u'0')), QStringLiteral("读者%1").arg(i),
                       i % 2 ? QStringLiteral("文学院") : QStringLiteral("理学院")});
        lend(QStringLiteral("A1"), QStringLiteral("R01"), QDate(2026, 7, 1));
        lend(QStringLiteral("A2"), QStringLiteral("R02"), QDate(2026, 7, 2));
    }
    void book(const QString& code, const QString& name, const QString& isbn, const QString& py)
    {
        db().exec(QStringLiteral("INSERT INTO Bookinfo (Code, Name, BookIsbn, Py) VALUES (?, ?, ?, ?)"), {code, name, isbn, py});
    }
    void lend(const QString& code, const QString& reader, const QDate& due)
    {
        db().exec(QStringLiteral("INSERT INTO Borrowinfo (Code, Rcode, State, BorrowDate, ReturnDate) VALUES (?, ?, '未还', ?, ?)"),
                  {code, reader, QDate(2026, 6, 1), due});
        db().exec(QStringLiteral("UPDATE Bookinfo SET IsOut = '外借' WHERE Code = ?"), {code});
        db().exec(QStringLiteral("UPDATE Readerinfo SET BookQty = BookQty + 1 WHERE Code = ?"), {reader});
    }
    // The values of one column of the picker's rows.
    static QStringList column(const TFrmFindCode& p, const QString& field)
    {
        QStringList out;
        const int c = p.FieldColumn(field);
        for (int r = 0; p.Rows() && c >= 0 && r < p.Rows()->rowCount(); ++r)
            out << p.Rows()->index(r, c).data().toString();
        return out;
    }
};
} // namespace

TEST_P(PickerTest, BookPickerSearchModes)
{
    TFrmFindBook picker;
    ShowActive(picker);
    EXPECT_EQ(picker.windowTitle(), QStringLiteral("选择图书"));
    struct Case {
        int mode;
        QString text;
        QStringList codes;
    };
    const QList<Case> cases{
        {0, QStringLiteral("978"), {QStringLiteral("9781"), QStringLiteral("A1"), QStringLiteral("A2")}},   // code prefix or exact ISBN
        {0, QStringLiteral("b%"), {QStringLiteral("B%")}},                                                   // typed % is a character
        {0, QStringLiteral("%"), {}},
        {1, QStringLiteral("数学"), {QStringLiteral("A1"), QStringLiteral("A2")}},
        {1, QStringLiteral("SJ"), {QStringLiteral("9781")}},                                                 // search codes by prefix
        {0, QString(), {QStringLiteral("9781"), QStringLiteral("A1"), QStringLiteral("A2"), QStringLiteral("B%")}},
    };
    for (const Case& c : cases) {
        picker.SetFindMode(c.mode);
        picker.Edit1->setText(c.text);
        QStringList codes = column(picker, QStringLiteral("Code"));
        codes.sort();
        EXPECT_EQ(codes, c.codes) << c.text.toStdString();
    }
    picker.SetFindMode(0);
    picker.Edit1->setText(QStringLiteral("A1"));
    EXPECT_EQ(column(picker, QStringLiteral("IsOut")), QStringList{QStringLiteral("外借")});
    EXPECT_EQ(column(picker, QStringLiteral("ReturnDate")), QStringList{QStringLiteral("2026-07-01")});
    picker.Edit1->setText(QStringLiteral("B%"));
    EXPECT_EQ(column(picker, QStringLiteral("IsOut")), QStringList{QStringLiteral("在馆")});
}

TEST_P(PickerTest, ReaderPickerListsTwentyPerSearch)
{
    TFrmFindReader picker;
    ShowActive(picker);
    EXPECT_EQ(column(picker, QStringLiteral("Code")).size(), 25);   // the first list shows all
    picker.Edit1->setText(QStringLiteral("r"));
    EXPECT_EQ(column(picker, QStringLiteral("Code")).size(), 20);
    picker.SetFindMode(2);
    picker.Edit1->setText(QStringLiteral("理学"));
    EXPECT_EQ(column(picker, QStringLiteral("Code")).size(), 12);
    // F6 applies the mode again; Enter in the grid chooses.
    QTest::keyClick(picker.Edit1, Qt::Key_F6);
    EXPECT_EQ(picker.FindMode, 2);
    picker.DBGrid1->setFocus();
    QTest::keyClick(picker.DBGrid1, Qt::Key_Return);
    EXPECT_EQ(picker.ResultCode, QStringLiteral("R02"));
}

// A text longer than the names a picker's name mode looks in (and their search codes) is refused
// as it is typed or pasted: the box gets back the text searched before, and the rows stay.
TEST_P(PickerTest, ATextLongerThanTheNamesIsRefusedAndTheRowsStay)
{
    TFrmFindBook books;
    TFrmFindBorrBook loans;
    TFrmFindReader readers;
    struct Case {
        TFrmFindQuery* picker;
        QString searched;
        int limit;
    };
    const QList<Case> cases{{&books, u"数学"_s, 100}, {&loans, u"数学"_s, 100}, {&readers, u"读者1"_s, 50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picker->metaObject()->className());
        ShowActive(*c.picker);
        c.picker->SetFindMode(1);
        c.picker->Edit1->setText(c.searched);
        const QStringList shown = column(*c.picker, u"Code"_s);
        ASSERT_FALSE(shown.isEmpty());
        for (int n : {c.limit + 1, 1700, 5000}) {
            seam.clear();
            c.picker->Edit1->setText(QString(n, u'数'));
            // Named as the box is read out: the text searched for.
            EXPECT_EQ(seam.texts(), QStringList{u"输入的查找内容超过%1个字符！"_s.arg(c.limit)}) << n;
            EXPECT_EQ(c.picker->Edit1->text(), c.searched);
            EXPECT_EQ(QApplication::focusWidget(), c.picker->Edit1);
            EXPECT_EQ(column(*c.picker, u"Code"_s), shown);
        }
        seam.clear();
        c.picker->Edit1->setText(QString(c.limit, u'数'));
        EXPECT_TRUE(seam.texts().isEmpty());
        EXPECT_TRUE(column(*c.picker, u"Code"_s).isEmpty());
        c.picker->close();
    }
}

// Over thousands of copies the picker reads a page at a time as its grid scrolls, up to its
// limit of rows, and a row far down is chosen like any other.
TEST_P(PickerTest, ABookPickerOverManyCopiesReadsOnAsItScrollsUpToItsLimit)
{
    {
        TTransaction tx(db());
        QSqlQuery ins = db().prepare(QStringLiteral("INSERT INTO Bookinfo (Code, Name, BookIsbn) VALUES (?, ?, ?)"));
        for (int i = 1; i <= 2500; ++i)
            db().execPrepared(ins, {QStringLiteral("C%1").arg(i, 5, 10, QLatin1Char('0')), QStringLiteral("书%1").arg(i % 50),
                                    QStringLiteral("isbn")});
        tx.commit();
    }
    TFrmFindBook picker;
    picker.resize(560, 380);
    ShowActive(picker);
    QAbstractItemModel* rows = picker.Rows();
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->rowCount(), picker.PageSize);
    EXPECT_TRUE(rows->canFetchMore({}));
    // In code order: the four books of the fixture first, then C00001 ...
    EXPECT_EQ(column(picker, QStringLiteral("Code")).mid(3, 3), (QStringList{u"B%"_s, u"C00001"_s, u"C00002"_s}));
    for (int i = 0; i < 50 && rows->canFetchMore({}); ++i) {
        picker.DBGrid1->verticalScrollBar()->setValue(picker.DBGrid1->verticalScrollBar()->maximum());
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(rows->rowCount(), picker.RowLimit);   // no more than before paging
    EXPECT_FALSE(rows->canFetchMore({}));
    picker.DBGrid1->setCurrentIndex(rows->index(900, 0));
    picker.DBGrid1->setFocus();
    QTest::keyClick(picker.DBGrid1, Qt::Key_Return);
    EXPECT_EQ(picker.ResultCode, QStringLiteral("C00897"));
    EXPECT_EQ(picker.ResultName, QStringLiteral("书47"));
}

TEST_P(PickerTest, ADeskScanMatchingSeveralLoansAsksTheOnLoanPicker)
{
    TFrmBorrowBill desk;
    ShowActive(desk);
    QTest::keyClick(desk.EditRCode, Qt::Key_F11);   // return mode, no reader yet
    TModalScript script;
    script.then<TFrmFindBorrBook>([](TFrmFindBorrBook* p) {
        EXPECT_EQ(p->windowTitle(), QStringLiteral("选择借出图书"));
        EXPECT_EQ(p->Edit1->text(), QStringLiteral("978"));
        EXPECT_EQ(column(*p, QStringLiteral("RName")), (QStringList{QStringLiteral("读者1"), QStringLiteral("读者2")}));
        p->DBGrid1->setCurrentIndex(p->Rows()->index(1, 0));
        QTest::mouseClick(p->BtConfirm, Qt::LeftButton);
    });
    desk.EditBCode->setFocus();
    QTest::keyClicks(desk.EditBCode, QStringLiteral("978"));
    QTest::keyClick(desk.EditBCode, Qt::Key_Return);
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(desk.EditRCode->text(), QStringLiteral("R02"));
    ASSERT_EQ(desk.rules().lines().size(), 1);
    EXPECT_EQ(desk.rules().lines().first().code, QStringLiteral("A2"));
    EXPECT_EQ(desk.rules().lines().first().state, QStringLiteral("新还"));
}

TEST_P(PickerTest, TheOnLoanPickerListsTheLoansOfANumberHoweverEitherIsWritten)
{
    // Two copies of a number, each stored in its own written form, both on loan: a scan of the
    // number in another form hands it to the on-loan picker, which lists both loans.
    const struct {
        const char* first;
        const char* second;
        const char* typed;
    } cases[] = {
        {"ISBN-6", "ISBN-6", "ISBN-6"},
        {"ISBN 7-302-12345-4", "978 7 302 12345 3", "isbn：9787302123453"},
        {"ISBN 7-302-12345-4", "978 7 302 12345 3", "7 302 12345 4"},
    };
    lend(QStringLiteral("B%"), QStringLiteral("R05"), QDate(2026, 7, 5));   // of another number
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        db().exec(QStringLiteral("UPDATE Bookinfo SET BookIsbn = ? WHERE Code = 'A1'"), {QString::fromUtf8(c.first)});
        db().exec(QStringLiteral("UPDATE Bookinfo SET BookIsbn = ? WHERE Code = 'A2'"), {QString::fromUtf8(c.second)});
        TFrmBorrowBill desk;
        ShowActive(desk);
        QTest::keyClick(desk.EditRCode, Qt::Key_F11);   // return mode, no reader yet
        TModalScript script;
        script.then<TFrmFindBorrBook>([&c](TFrmFindBorrBook* p) {
            EXPECT_EQ(p->Edit1->text(), QString::fromUtf8(c.typed));
            EXPECT_EQ(column(*p, QStringLiteral("Code")), (QStringList{QStringLiteral("A1"), QStringLiteral("A2")}));
            p->DBGrid1->setCurrentIndex(p->Rows()->index(0, 0));
            QTest::mouseClick(p->BtConfirm, Qt::LeftButton);
        });
        desk.EditBCode->setFocus();
        desk.EditBCode->setText(QString::fromUtf8(c.typed));
        QTest::keyClick(desk.EditBCode, Qt::Key_Return);
        EXPECT_TRUE(script.finished());
        EXPECT_EQ(desk.EditRCode->text(), QStringLiteral("R01"));
        ASSERT_EQ(desk.rules().lines().size(), 1);
        EXPECT_EQ(desk.rules().lines().first().code, QStringLiteral("A1"));
        EXPECT_EQ(desk.rules().lines().first().state, QStringLiteral("新还"));
    }
}

ZERDO_INSTANTIATE_ENGINES(PickerTest);
