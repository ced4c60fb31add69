// The data-aware grid over the SQL dataset on both engines: a Boolean cell toggled and posted,
// and marked records deleted after a re-sort.

#include "FixtureDb.h"
#include "GuiScript.h"
#include "RtfReader.h"
#include "ScriptedSeam.h"
#include "uRtfWriter.h"
#include "uSqlDataSet.h"
#include "uVXDBGrid.h"
#include "uVXTools.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

class DBGridSqlTest : public FixtureDbTest {
protected:
    void SetUp() override
    {
        FixtureDbTest::SetUp();
        // Without the engine's test cluster the test is skipped.
        if (IsSkipped())
            return;
        for (const QString& code : {u"C3"_s, u"A1"_s, u"B2"_s, u"D4"_s})
            db().exec(u"INSERT INTO Borrowinfo (Code, State, IsPay) VALUES (?, ?, ?)"_s, {code, u"未还"_s, false});
        q = std::make_unique<TSqlDataSet>(&db());
        q->SetSQL(u"SELECT Id, Code, IsPay FROM Borrowinfo ORDER BY Id"_s);
        q->SetUpdateTable(u"Borrowinfo"_s, u"Id"_s);
        q->Open();
        source.SetDataSet(q.get());
        grid = new TVXDBGrid(&form);
        grid->setGeometry(0, 30, 400, 250);
        grid->SetDataSource(&source);
        ShowActive(form);
        grid->setFocus();
    }
    void TearDown() override
    {
        delete grid;
        source.SetDataSet(nullptr);
        q.reset();
        FixtureDbTest::TearDown();
    }
    QStringList storedCodes()
    {
        QStringList out;
        auto r = db().exec(u"SELECT Code FROM Borrowinfo ORDER BY Code"_s);
        while (r.next())
            out.append(r.value(0).toString());
        return out;
    }

    TScriptedSeam seam;
    std::unique_ptr<TSqlDataSet> q;
    TDataSource source;
    QWidget form;
    TVXDBGrid* grid = nullptr;
};

TEST_P(DBGridSqlTest, ASpaceTogglesABooleanCellAndMovingOnStoresIt)
{
    q->SetRecNo(2);
    grid->SetSelectedIndex(2);
    QTest::keyClick(grid, Qt::Key_F2);
    ASSERT_TRUE(grid->InplaceEditor() && grid->InplaceEditor()->isVisible());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(q->State(), dsBrowse);
    EXPECT_TRUE(seam.shown.isEmpty()) << seam.texts().join(u'\n').toStdString();
    EXPECT_TRUE(db().scalar(u"SELECT IsPay FROM Borrowinfo WHERE Code = ?"_s, {u"A1"_s}).toBool());
    EXPECT_FALSE(db().scalar(u"SELECT IsPay FROM Borrowinfo WHERE Code = ?"_s, {u"C3"_s}).toBool());
}

TEST_P(DBGridSqlTest, MarkedRecordsAreDeletedExactlyAfterAReSort)
{
    for (int recNo : {1, 3}) {   // C3 and B2
        q->SetRecNo(recNo);
        QTest::keyClick(grid, Qt::Key_Plus, Qt::KeypadModifier);
    }
    ASSERT_EQ(grid->Bookmarks().Count(), 2);
    q->SetSort(u"Code DESC"_s);
    seam.answers = {mbOk};
    QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(storedCodes(), QStringList({u"A1"_s, u"D4"_s}));
    EXPECT_EQ(q->RecordCount(), 2);
}

// The Word export of a query read a page at a time, as the query windows read it (every row read
// kept): each row goes to the file as it is read, so the file grows while the records are walked
// and the dataset holds no more than a window of them; a second export from the grid continues
// the same document in the same file, and the cursor comes back to its record.
TEST_P(DBGridSqlTest, TheWordExportWritesEachRowAsItReadsItHoldingAWindowOfThem)
{
    constexpr int kRows = 1500;
    constexpr int kPage = 20;
    {
        TTransaction tx(db());
        QSqlQuery ins = db().prepare(u"INSERT INTO Borrowinfo (Code, Rcode, IsPay) VALUES (?, ?, ?)"_s);
        for (int i = 1; i <= kRows; ++i)
            db().execPrepared(ins, {u"L%1"_s.arg(i, 5, 10, QLatin1Char('0')), u"读者%1的借阅"_s.arg(i), i % 2 == 0});
        tx.commit();
    }
    const int total = kRows + 4;
    TSqlDataSet loans(&db());
    loans.SetSQL(u"SELECT Id, Code, Rcode, IsPay FROM Borrowinfo"_s);
    loans.SetPaging(u"Id"_s, kPage);
    loans.Open();
    source.SetDataSet(&loans);
    grid->AddColumn(u"Code"_s);
    grid->AddColumn(u"Rcode"_s);
    grid->AddColumn(u"IsPay"_s);
    grid->SetColumnTitle(0, u"条码"_s, Qt::AlignLeft);
    grid->SetColumnTitle(1, u"读者"_s, Qt::AlignLeft);
    grid->SetColumnTitle(2, u"已付"_s, Qt::AlignLeft);
    loans.SetRecNo(3);
    const TVXTools saved = VXTools();
    VXTools().NewWordDocument = [] { return std::make_unique<TRtfDocument>(); };
    QTemporaryDir dir;
    const QString file = dir.filePath(u"loans.rtf"_s);
    // The bytes of the files this process has open in the folder: the file being saved, which has
    // no name there yet (or a name of its own).
    auto written = [&] {
        const QByteArray folder = QFile::encodeName(dir.path()) + '/';
        qint64 n = 0;
        DIR* fds = ::opendir("/proc/self/fd");
        if (!fds)
            return qint64(-1);
        while (const dirent* e = ::readdir(fds)) {
            const QByteArray fd = QByteArray("/proc/self/fd/") + e->d_name;
            char target[4096];
            const ssize_t length = ::readlink(fd.constData(), target, sizeof target);
            struct stat st;
            if (length > 0 && QByteArray(target, length).startsWith(folder) && ::stat(fd.constData(), &st) == 0)
                n += st.st_size;
        }
        ::closedir(fds);
        return n;
    };
    int most = 0;
    ASSERT_EQ(written(), 0);
    qint64 writtenWhileWalking = 0;
    loans.AfterScroll = [&](TDataSet*) {
        most = std::max(most, loans.RecordCount());
        writtenWhileWalking = written();
    };
    seam.fileNames = {file};
    ASSERT_TRUE(grid->ExportToWord(QString(), QString(), grid));
    loans.AfterScroll = nullptr;
    const qint64 size = QFileInfo(file).size();
    EXPECT_LE(most, 3 * kPage);
    // By the last record the rows before it are on disk (but what the writes still buffer).
    EXPECT_GT(writtenWhileWalking, size * 3 / 4);
    // The rows before it were let go: the query holds its first page again, on its first record.
    EXPECT_EQ(loans.RecNo(), 1);
    EXPECT_FALSE(loans.ControlsDisabled());
    EXPECT_TRUE(grid->isEnabled());
    EXPECT_TRUE(seam.shown.isEmpty()) << seam.lastText().toStdString();

    QFile rtf(file);
    ASSERT_TRUE(rtf.open(QIODevice::ReadOnly));
    TRtfRead back = ReadRtf(rtf.readAll());
    ASSERT_EQ(back.rows.size(), total + 1);
    EXPECT_EQ(back.rows.first(), QStringList({u"条码"_s, u"读者"_s, u"已付"_s}));
    EXPECT_EQ(back.rows.last(), QStringList({u"L01500"_s, u"读者1500的借阅"_s, u"是"_s}));
    rtf.close();

    ASSERT_TRUE(grid->ExportToWord(u"第二次"_s, QString(), grid));
    ASSERT_TRUE(rtf.open(QIODevice::ReadOnly));
    back = ReadRtf(rtf.readAll());
    EXPECT_EQ(back.rows.size(), 2 * (total + 1));
    EXPECT_EQ(back.paragraphs.count(u"第二次"_s), 1);
    EXPECT_EQ(seam.opened.size(), 2);
    VXTools() = saved;
}

ZERDO_INSTANTIATE_ENGINES(DBGridSqlTest);

} // namespace
