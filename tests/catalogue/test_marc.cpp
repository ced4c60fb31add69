// The MARC import dialog: the chosen file into the pre-catalogue on both engines, the summary
// box, a database failure in the error box with the dialog as it was, Esc. The reader and the import themselves are tested with the catalogue rules.

#include "AppDbTest.h"
#include "LookShots.h"
#include "MarcRecords.h"
#include "uMarcIn.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

using namespace Qt::StringLiterals;
using marc::titled;

namespace {
class MarcInDialogTest : public AppDbTest {
protected:
    QStringList rows()
    {
        QStringList out;
        auto q = db().exec(u"SELECT Name FROM BookinfoPre ORDER BY Id"_s);
        while (q.next())
            out << q.value(0).toString();
        return out;
    }
    QString write(const QByteArray& bytes)
    {
        // Every call writes the same books.iso and truncates it, so a later call replaces the
        // earlier file; a failed open is recorded but the path is still returned.
        const QString path = m_dir.filePath(u"books.iso"_s);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        return path;
    }
    QTemporaryDir m_dir;
};
} // namespace

TEST_P(MarcInDialogTest, DialogImportsTheChosenFileAndCloses)
{
    const QString path = write(titled(u"第一本"_s) + "\n" + titled(u"第二本"_s) + "\n");
    // The date is fixed so that RegDate can be checked below, then cleared so that later tests see
    // the real date.
    SetComputerDate(QDate(2026, 12, 2));
    TFrmMarcIn dlg;
    dlg.show();
    // The queued name is what the file button's chooser returns, and it names no file: confirming
    // must say so, keep the dialog open and write nothing.
    seam.fileNames.push_back(u"/nowhere/else.iso"_s);
    dlg.SbtFile->click();
    EXPECT_EQ(dlg.EditFile->text(), u"/nowhere/else.iso"_s);
    dlg.BtConfirm->click();
    EXPECT_EQ(seam.lastText(), u"找不到文件:/nowhere/else.iso"_s);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_TRUE(rows().isEmpty());

    // The path is typed into the edit box, which bypasses the chooser.
    dlg.EditFile->setText(path);
    dlg.BtConfirm->click();
    EXPECT_EQ(seam.lastText(), u"Marc数据导入完成,共导入 2 条记录。"_s);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(rows(), (QStringList{u"第一本"_s, u"第二本"_s}));
    EXPECT_EQ(TDbConnection::toDate(db().scalar(u"SELECT MAX(RegDate) FROM BookinfoPre"_s)), QDate(2026, 12, 2));
    SetComputerDate({});

    TFrmMarcIn other;
    other.show();
    // Esc, pressed on the edit box of a fresh dialog, closes it.
    QTest::keyClick(other.EditFile, Qt::Key_Escape);
    EXPECT_FALSE(other.isVisible());
}

TEST_P(MarcInDialogTest, ADatabaseFailureIsSaidAndLeavesTheDialogAsItWas)
{
    db().exec(u"INSERT INTO BookinfoPre (Name) VALUES (?)"_s, {u"原有"_s});
    db().execDirect(u"CREATE UNIQUE INDEX ux_marc_test ON BookinfoPre (Name)"_s);
    const QString path = write(titled(u"第一本"_s) + "\n" + titled(u"原有"_s) + "\n" + titled(u"第三本"_s) + "\n");
    TFrmMarcIn dlg;
    dlg.show();
    dlg.EditFile->setText(path);
    dlg.BtConfirm->click();
    ASSERT_FALSE(seam.shown.isEmpty());
    EXPECT_EQ(seam.shown.last().icon, TMsgIcon::Error);
    EXPECT_TRUE(seam.lastText().startsWith(u"Marc数据导入失败,已全部撤销,没有导入任何记录。\n第 2 行: "_s))
        << seam.lastText().toStdString();
    EXPECT_TRUE(dlg.isVisible());
    SaveLook(dlg, u"marcin_failed.png"_s);
    // After the failure the progress label is hidden again but keeps its text.
    EXPECT_FALSE(dlg.Label1->isVisible());
    EXPECT_EQ(dlg.Label1->text(), u"正在导入数据,请稍后..."_s);
    EXPECT_EQ(dlg.EditFile->text(), path);
    // No transaction is left open on the connection.
    EXPECT_FALSE(db().inTransaction());
    EXPECT_EQ(rows(), QStringList{u"原有"_s});
}

// Each test runs once on each engine.
ZERDO_INSTANTIATE_ENGINES(MarcInDialogTest);
