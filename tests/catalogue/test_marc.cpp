// The MARC import dialog: the chosen file into the pre-catalogue on both engines, the summary
// box, Esc. The reader and the import themselves are tested with the catalogue rules.

#include "AppDbTest.h"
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
    SetComputerDate(QDate(2026, 12, 2));
    TFrmMarcIn dlg;
    dlg.show();
    seam.fileNames.push_back(u"/nowhere/else.iso"_s);
    dlg.SbtFile->click();
    EXPECT_EQ(dlg.EditFile->text(), u"/nowhere/else.iso"_s);
    dlg.BtConfirm->click();
    EXPECT_EQ(seam.lastText(), u"找不到文件:/nowhere/else.iso"_s);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_TRUE(rows().isEmpty());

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
    QTest::keyClick(other.EditFile, Qt::Key_Escape);
    EXPECT_FALSE(other.isVisible());
}

ZERDO_INSTANTIATE_ENGINES(MarcInDialogTest);
