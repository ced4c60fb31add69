// The book desk driven from the keyboard: reader and item boxes, Enter chains, F2, F9-F11,
// the Delete key on the work list and closing with unsaved lines.

#include "AppDbTest.h"
#include "uBorrowBill.h"

#include <QHeaderView>
#include <QLabel>
#include <QToolButton>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>

namespace {
class BookDeskTest : public AppDbTest {
protected:
    void SetUp() override
    {
        AppDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        FineEnabled = false;
        db().exec(QStringLiteral("INSERT INTO ReaderType (Code, CeQty, LimitDay, RenewTime, IsLimit) VALUES ('学生', 5, 30, 1, ?)"), {false});
        db().exec(QStringLiteral("INSERT INTO Readerinfo (Code, Name, SortCode, Department) VALUES ('R1', '张三', '学生', '文学院')"));
        for (const char* code : {"B1", "B2", "B3"})
            db().exec(QStringLiteral("INSERT INTO Bookinfo (Code, Name) VALUES (?, '数据库原理')"), {QString::fromLatin1(code)});
        desk = std::make_unique<TFrmBorrowBill>();
        ShowActive(*desk);
    }
    void TearDown() override
    {
        desk.reset();
        AppDbTest::TearDown();
    }
    void type(QWidget* w, const QString& text)
    {
        w->setFocus();
        QTest::keyClicks(w, text);
        QTest::keyClick(w, Qt::Key_Return);
    }
    int rows() const { return desk->DBGrid1->model()->rowCount(); }
    int openLoans() { return db().scalar(QStringLiteral("SELECT count(*) FROM Borrowinfo WHERE State = '未还'")).toInt(); }

    std::unique_ptr<TFrmBorrowBill> desk;
};
} // namespace

TEST_P(BookDeskTest, LendsAndTakesBackByKeyboard)
{
    EXPECT_EQ(desk->windowTitle(), QStringLiteral("借还图书"));
    EXPECT_TRUE(desk->Rb1->isChecked());
    EXPECT_EQ(desk->BtSave->text(), QStringLiteral("确定借书(F2/Enter)"));
    // The work list follows the layout of the borrow mode.
    const QHeaderView* h = desk->DBGrid1->horizontalHeader();
    EXPECT_EQ(desk->DBGrid1->model()->headerData(h->logicalIndex(0), Qt::Horizontal).toString(), QStringLiteral("状态"));

    // Without a reader the item box refuses.
    type(desk->EditBCode, QStringLiteral("B1"));
    EXPECT_EQ(seam.lastText(), QStringLiteral("请先输入读者编号!"));
    EXPECT_TRUE(desk->EditBCode->text().isEmpty());

    type(desk->EditRCode, QStringLiteral("r1"));
    EXPECT_TRUE(desk->EditBCode->hasFocus());
    EXPECT_EQ(desk->EditRName->text(), QStringLiteral("张三"));
    EXPECT_EQ(desk->EditRCode->text(), QStringLiteral("R1"));
    EXPECT_EQ(desk->EditCeQty->text(), QStringLiteral("5"));
    type(desk->EditBCode, QStringLiteral("B1"));
    type(desk->EditBCode, QStringLiteral("B2"));
    EXPECT_EQ(rows(), 2);
    EXPECT_EQ(desk->EditQty->text(), QStringLiteral("2"));

    // Delete on the work list removes the current new loan and counts it off.
    desk->DBGrid1->setFocus();
    desk->DBGrid1->selectRow(0);
    QTest::keyClick(desk->DBGrid1, Qt::Key_Delete);
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(desk->EditQty->text(), QStringLiteral("1"));

    // Enter on the empty item box saves.
    seam.clear();
    desk->EditBCode->setFocus();
    QTest::keyClick(desk->EditBCode, Qt::Key_Return);
    EXPECT_EQ(seam.texts(), QStringList{QStringLiteral("张三借书成功,本次借出1本！")});
    EXPECT_EQ(openLoans(), 1);
    EXPECT_EQ(rows(), 0);
    EXPECT_TRUE(desk->EditRCode->text().isEmpty());
    EXPECT_TRUE(desk->EditRCode->hasFocus());

    // F11: return mode; the scanned book brings its borrower; F2 saves.
    QTest::keyClick(desk->EditRCode, Qt::Key_F11);
    EXPECT_TRUE(desk->Rb3->isChecked());
    EXPECT_EQ(desk->Label6->text(), QStringLiteral("本次还书:"));
    EXPECT_TRUE(desk->EditBCode->hasFocus());
    const QString lent = db().scalar(QStringLiteral("SELECT Code FROM Borrowinfo WHERE State = '未还'")).toString();
    type(desk->EditBCode, lent);
    EXPECT_EQ(desk->EditRName->text(), QStringLiteral("张三"));
    EXPECT_EQ(desk->EditQty->text(), QStringLiteral("1"));
    seam.clear();
    QTest::keyClick(desk->EditBCode, Qt::Key_F2);
    EXPECT_EQ(seam.texts(), QStringList{QStringLiteral("张三还书成功,本次还书1本！")});
    EXPECT_EQ(openLoans(), 0);

    // F10 and F9 switch the captions of the mode.
    QTest::keyClick(desk->EditBCode, Qt::Key_F10);
    EXPECT_TRUE(desk->Rb2->isChecked());
    EXPECT_EQ(desk->BtSave->text(), QStringLiteral("确定续借(F2/ENTER)"));
    QTest::keyClick(desk->EditBCode, Qt::Key_F9);
    EXPECT_EQ(desk->BtSave->text(), QStringLiteral("确定借书(F2/ENTER)"));
}

TEST_P(BookDeskTest, ClosingWithLinesAsksFirst)
{
    db().exec(QStringLiteral("INSERT INTO Borrowinfo (Code, Rcode, State, BorrowDate, ReturnDate) VALUES ('B3', 'R1', '未还', ?, ?)"),
              {QDate(2026, 6, 1), QDate(2026, 7, 1)});
    type(desk->EditRCode, QStringLiteral("R1"));
    ASSERT_EQ(rows(), 1);   // only the reader's loaded loan
    seam.clear();
    QTest::keyClick(desk->EditBCode, Qt::Key_Escape);   // the default answer is No
    EXPECT_EQ(seam.texts(), QStringList{QStringLiteral("数据未存盘，是否退出？")});
    EXPECT_TRUE(desk->isVisible());
    seam.answers = {mbYes};
    QTest::keyClick(desk->EditBCode, Qt::Key_F4);
    EXPECT_FALSE(desk->isVisible());
}

ZERDO_INSTANTIATE_ENGINES(BookDeskTest);
