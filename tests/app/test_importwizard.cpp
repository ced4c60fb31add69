// The import wizard for real, offscreen and on both engines: its pages driven by the mouse over
// the reader list, the mapping template saved, deleted and read again, damaged sources (a damaged
// .xls among them) and templates named while the wizard stays where it was, and each list's
// Excel导入 reaching it.

#include "../import/ImportFixture.h"
#include "AppDbTest.h"
#include "FileSizeLimit.h"
#include "MainWindowFixture.h"
#include "uBookData.h"
#include "uBookPreData.h"
#include "uImportData.h"
#include "uListGrid.h"
#include "uMagzData.h"
#include "uReaderData.h"
#include "uSheet.h"
#include "uSqlDataSet.h"
#include "uVXDBGrid.h"
#include "LookShots.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolButton>

#include <tuple>

using namespace Qt::StringLiterals;

namespace {

void click(QAbstractButton* button)
{
    QTest::mouseClick(button, Qt::LeftButton);
}

class ImportWizardTest : public AppDbTest {
protected:
    void SetUp() override
    {
        AppDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        db().exec(u"INSERT INTO ReaderType (Code, CeQty, LimitDay, CeQty1, LimitDay1) VALUES ('学生', 5, 30, 2, 14)"_s);
        db().exec(u"INSERT INTO Readerinfo (Code, Name, SortCode, Isstop, BookQty) VALUES ('R001', '旧名', '学生', ?, 0)"_s,
                  {false});
        list = std::make_unique<TFrmReaderData>();
        ShowActive(*list);
        sheet = dir.filePath(u"读者.xlsx"_s);
        writeSheet();
        templatePath = dir.filePath(u"bmp/FrmReaderData-DBGrid1"_s);
    }
    void TearDown() override
    {
        delete wizard.data();
        list.reset();
        AppDbTest::TearDown();
    }
    void writeSheet()
    {
        WriteXlsx(sheet, {{u"读者证号"_s, u"姓名"_s},
                          {u"R001"_s, u"张三"_s},
                          {u"R002"_s, u"李四"_s},
                          {{}, u"没有证号"_s}});
    }
    void openWizard()
    {
        wizard = new TFrmImportData(list.get());
        wizard->Grid = {list->DBGrid1, list->ADOqData, list->objectName(), u"DBGrid1"_s};
        wizard->Kind = u"Share"_s;
        wizard->Table = u"ReaderInfo"_s;
        wizard->TemplatePath = templatePath;
        ShowActive(*wizard);
    }
    QStringList mapColumn(const QString& field)
    {
        QStringList out;
        TVxMemTable& t = wizard->tblSetFields;
        for (t.First(); !t.Eof(); t.Next())
            out << t.FieldByName(field)->AsString();
        return out;
    }
    // The mapping a test sets: the reader's code and name from the sheet.
    void mapCodeAndName()
    {
        TVxMemTable& t = wizard->tblSetFields;
        ASSERT_TRUE(t.Locate(u"FieldName"_s, u"Code"_s));
        t.Edit();
        t.FieldByName(u"SFieldName"_s)->SetAsString(u"读者证号"_s);
        t.Post();
        ASSERT_TRUE(t.Locate(u"FieldName"_s, u"Name"_s));
        t.Edit();
        t.FieldByName(u"SFieldName"_s)->SetAsString(u"姓名"_s);
        t.Post();
    }
    void goToPreview()
    {
        seam.fileNames.push_back(sheet);
        click(wizard->BtnFile);
        click(wizard->BtnNext);
        ASSERT_EQ(wizard->PageName(), u"PreData"_s);
    }
    QString readerName(const QString& code)
    {
        return db().scalar(u"SELECT Name FROM Readerinfo WHERE Code = ?"_s, {code}).toString();
    }

    QTemporaryDir dir;
    QString sheet;
    QString templatePath;
    std::unique_ptr<TFrmReaderData> list;
    QPointer<TFrmImportData> wizard;
};

TEST_P(ImportWizardTest, PagesLeadFromTheFileToTheImport)
{
    openWizard();
    SaveLook(*wizard, u"import_type.png"_s);
    EXPECT_EQ(wizard->windowTitle(), u"数据导入"_s);
    EXPECT_EQ(wizard->PageName(), u"ImportType"_s);
    EXPECT_TRUE(wizard->RbExcel->isChecked());
    EXPECT_EQ((QStringList{wizard->EdtFirstRow->text(), wizard->EdtRows->text(), wizard->EdtFirstCol->text(),
                           wizard->EdtCols->text()}),
              (QStringList{u"1"_s, u"30"_s, u"1"_s, u"20"_s}));
    EXPECT_FALSE(wizard->BtnPrior->isEnabled());
    // Without a template: one row per field shown as a column of the list, titled as there.
    const QStringList fields = mapColumn(u"FieldName"_s);
    ASSERT_FALSE(fields.isEmpty());
    for (int i = 0; i < fields.size(); ++i) {
        const int column = list->DBGrid1->ColumnOfField(fields[i]);
        ASSERT_GE(column, 0) << fields[i].toStdString();
        EXPECT_EQ(mapColumn(u"CFieldName"_s)[i], list->DBGrid1->ColumnTitle(column));
    }
    EXPECT_TRUE(fields.contains(u"Code"_s));

    // Nothing happens without a file.
    click(wizard->BtnNext);
    EXPECT_EQ(wizard->PageName(), u"ImportType"_s);
    EXPECT_TRUE(seam.shown.isEmpty());

    goToPreview();
    EXPECT_EQ(wizard->EdtFile->text(), QDir::toNativeSeparators(sheet));
    EXPECT_EQ(wizard->tblImportData.RecordCount(), 3);
    for (int i = 0; i < wizard->dbgImportdata->Columns().Count(); ++i)
        EXPECT_EQ(wizard->dbgImportdata->Columns()[i]->Width(), 130);
    EXPECT_EQ(wizard->dbgSetFields->Columns()[2]->PickList(), (QStringList{u"读者证号"_s, u"姓名"_s}));
    SaveLook(*wizard, u"import_preview.png"_s);

    // Back from the preview reads nothing again: the file may even be gone.
    QFile::remove(sheet);
    click(wizard->BtnPrior);
    EXPECT_EQ(wizard->PageName(), u"ImportType"_s);
    EXPECT_TRUE(seam.shown.isEmpty());
    EXPECT_EQ(wizard->tblImportData.RecordCount(), 3);
    writeSheet();
    click(wizard->BtnNext);
    click(wizard->BtnNext);
    ASSERT_EQ(wizard->PageName(), u"SetField"_s);
    EXPECT_FALSE(wizard->ChkOverwrite->isChecked());
    SaveLook(*wizard, u"import_mapping.png"_s);
    click(wizard->BtnPrior);
    EXPECT_EQ(wizard->PageName(), u"PreData"_s);
    click(wizard->BtnNext);

    // Without a source column for the key nothing is imported and the wizard stays.
    click(wizard->BtnNext);
    EXPECT_EQ(wizard->PageName(), u"SetField"_s);
    ASSERT_EQ(seam.shown.size(), 1);
    EXPECT_TRUE(seam.lastText().startsWith(u"没有导入"_s)) << seam.lastText().toStdString();
    seam.clear();

    mapCodeAndName();
    click(wizard->BtnNext);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(wizard.isNull());   // closed and freed
    ASSERT_EQ(seam.shown.size(), 1);
    EXPECT_TRUE(seam.lastText().startsWith(u"导入完成：新增 1 条，覆盖 0 条，跳过 1 条，未导入 1 条。"_s))
        << seam.lastText().toStdString();
    // The field named as the wizard shows it.
    EXPECT_TRUE(seam.lastText().contains(u"第 4 行 读者编号：关键字为空"_s)) << seam.lastText().toStdString();
    EXPECT_EQ(readerName(u"R001"_s), u"旧名"_s);
    EXPECT_EQ(readerName(u"R002"_s), u"李四"_s);
}

// What a librarian met: a reader's name of 28 characters was listed under the column's name in
// the schema ("第 1501 行 Name：…"). The summary names the field as the wizard shows it.
TEST_P(ImportWizardTest, ARefusedRowNamesItsFieldAsTheWizardShowsIt)
{
    WriteXlsx(sheet, {{u"读者证号"_s, u"姓名"_s}, {u"R003"_s, QString(14, u'欧') + QString(14, u'阳')}, {u"R004"_s, u"王五"_s}});
    openWizard();
    goToPreview();
    click(wizard->BtnNext);
    ASSERT_EQ(wizard->PageName(), u"SetField"_s);
    mapCodeAndName();
    const QStringList fields = mapColumn(u"FieldName"_s);
    EXPECT_EQ(mapColumn(u"CFieldName"_s).value(fields.indexOf(u"Name"_s)), u"读者姓名"_s);
    click(wizard->BtnNext);
    ASSERT_EQ(seam.shown.size(), 1);
    EXPECT_EQ(seam.lastText(), u"导入完成：新增 1 条，覆盖 0 条，跳过 0 条，未导入 1 条。\n未导入的行：\n"
                               "第 2 行 读者姓名：长度 28 超过 20 个字符"_s);
    EXPECT_EQ(readerName(u"R004"_s), u"王五"_s);
    EXPECT_TRUE(readerName(u"R003"_s).isEmpty());
}

// A workbook of 20,000 readers, as the program writes workbooks (.xlsx) and as an old office
// program did (.xls), imports whole with the estimates left as they are: the check shows the
// estimated 30 rows, the import reads every row of the sheet and the summary counts them all.
TEST_P(ImportWizardTest, EveryRowOfTheSheetIsImportedWhateverTheEstimates)
{
    constexpr int readers = 20000;
    // Each workbook's readers have codes of their own: D00001 .. in the .xlsx, E00001 .. in the .xls.
    QChar letter;
    const auto code = [&](int i) { return letter + u"%1"_s.arg(i, 5, 10, QChar(u'0')); };
    const auto name = [](int i) { return u"读者%1"_s.arg(i); };
    const auto writeXlsx = [&](const QString& path) {
        QString error;
        const bool saved = TSheetStream::Save(
            path,
            [&](TSheetStream& s) {
                s.Goto(1, 1);
                s.SetValue(u"读者证号"_s);
                s.Goto(1, 2);
                s.SetValue(u"姓名"_s);
                for (int i = 1; i <= readers; ++i) {
                    s.Goto(i + 1, 1);
                    s.SetValue(code(i));
                    s.Goto(i + 1, 2);
                    s.SetValue(name(i));
                }
            },
            &error);
        ASSERT_TRUE(saved) << error.toStdString();
    };
    const auto writeXls = [&](const QString& path) {
        const QString perl = QStandardPaths::findExecutable(u"perl"_s);
        ASSERT_FALSE(perl.isEmpty());
        const QString script = uR"(
use strict; use utf8; use Spreadsheet::WriteExcel;
my $wb = Spreadsheet::WriteExcel->new($ARGV[0]) or die;
my $ws = $wb->add_worksheet('Sheet1');
$ws->write_string(0, 0, '读者证号'); $ws->write_string(0, 1, '姓名');
for my $i (1 .. $ARGV[1]) {
    $ws->write_string($i, 0, sprintf('E%05d', $i)); $ws->write_string($i, 1, "读者$i");
}
$wb->close();
)"_s;
        QProcess p;
        p.start(perl, {u"-e"_s, script, path, QString::number(readers)});
        ASSERT_TRUE(p.waitForFinished(-1));
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
    };
    const struct {
        const char* file;
        char16_t letter;
        std::function<void(const QString&)> write;
    } books[] = {{"读者.xlsx", u'D', writeXlsx}, {"读者.xls", u'E', writeXls}};
    for (const auto& b : books) {
        SCOPED_TRACE(b.file);
        letter = QChar(b.letter);
        sheet = dir.filePath(QString::fromUtf8(b.file));
        ASSERT_NO_FATAL_FAILURE(b.write(sheet));
        seam.clear();
        openWizard();
        goToPreview();
        EXPECT_EQ(wizard->EdtRows->text(), u"30"_s);
        EXPECT_EQ(wizard->tblImportData.RecordCount(), 30);
        click(wizard->BtnNext);
        mapCodeAndName();
        click(wizard->BtnNext);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(wizard.isNull());
        EXPECT_EQ(seam.texts(), QStringList{u"导入完成：新增 20000 条，覆盖 0 条，跳过 0 条，未导入 0 条。"_s});
        EXPECT_EQ(db().scalar(u"SELECT count(*) FROM Readerinfo WHERE Code LIKE ?"_s, {letter + u'%'}).toInt(), readers);
        EXPECT_EQ(readerName(code(31)), name(31));
        EXPECT_EQ(readerName(code(readers)), name(readers));
    }
}

// A click on the list's title 读者姓名 sorts it and draws ▲ after that title; the wizard offers the
// list's own titles to map the fields to, none of them with the mark.
TEST_P(ImportWizardTest, TheFieldsToMapCarryTheListsTitlesWithoutTheSortMark)
{
    TVXDBGrid* g = list->DBGrid1Grid;
    int nameColumn = -1;
    for (int i = 0; i < g->DataColCount(); ++i)
        if (g->DataColumn(i)->FieldName().compare(u"Name"_s, Qt::CaseInsensitive) == 0)
            nameColumn = i;
    ASSERT_GE(nameColumn, 0);
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->CellRect(nameColumn + g->IndicatorOffset(), 0).center());
    ASSERT_EQ(g->TitleTree().Children()[size_t(nameColumn)]->Text, u"读者姓名▲"_s);
    openWizard();
    const QStringList fields = mapColumn(u"FieldName"_s);
    const QStringList titles = mapColumn(u"CFieldName"_s);
    ASSERT_TRUE(fields.contains(u"Name"_s));
    EXPECT_EQ(titles.value(fields.indexOf(u"Name"_s)), u"读者姓名"_s);
    for (const QString& t : titles)
        EXPECT_FALSE(t.contains(u'▲') || t.contains(u'▼')) << t.toStdString();
    goToPreview();
    click(wizard->BtnNext);
    ASSERT_EQ(wizard->PageName(), u"SetField"_s);
    wizard->tblSetFields.First();
    SaveLook(*wizard, u"import_sortedlist.png"_s);
    EXPECT_TRUE(seam.shown.isEmpty());
}

// The wizard is modal: a click on an entry of the 导入字段 list chooses it (the list belongs to
// the wizard's window, so the modal wizard does not keep the mouse from it).
TEST_P(ImportWizardTest, AClickOnAnEntryOfTheSourceListChoosesItInTheModalWizard)
{
    wizard = new TFrmImportData(list.get());
    wizard->Grid = {list->DBGrid1, list->ADOqData, list->objectName(), u"DBGrid1"_s};
    wizard->Kind = u"Share"_s;
    wizard->Table = u"ReaderInfo"_s;
    wizard->TemplatePath = templatePath;
    seam.fileNames.push_back(sheet);
    QString chosen, shown;
    bool listHidden = false;
    TModalScript script;
    script.then<TFrmImportData>([&](TFrmImportData* w) {
        click(w->BtnFile);
        click(w->BtnNext);
        click(w->BtnNext);
        ASSERT_EQ(w->PageName(), u"SetField"_s);
        ASSERT_TRUE(MakeActive(w));
        TVXDBGrid* g = w->dbgSetFields;
        ASSERT_TRUE(w->tblSetFields.Locate(u"FieldName"_s, u"Name"_s));
        // The 导入字段 cell of the row: a click makes it current, another opens its editor.
        int sourceColumn = -1;
        for (int i = 0; i < g->DataColCount(); ++i)
            if (g->DataColumn(i)->FieldName() == u"SFieldName")
                sourceColumn = i;
        ASSERT_GE(sourceColumn, 0);
        const QPoint cell = g->CellRect(sourceColumn + g->IndicatorOffset(), g->Row()).center();
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cell);
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cell);
        auto* editor = qobject_cast<TDataCellEdit*>(g->InplaceEditor());
        ASSERT_TRUE(editor && editor->isVisible());
        QTest::mouseClick(editor, Qt::LeftButton, {}, editor->ButtonRect().center());
        TPopupListbox* entries = editor->ActiveList();
        ASSERT_TRUE(entries && entries->isVisible());
        ASSERT_EQ(entries->count(), 2);
        SaveLook(*w, u"import_picklist.png"_s);
        QTest::mouseClick(entries->viewport(), Qt::LeftButton, {}, entries->visualItemRect(entries->item(1)).center());
        listHidden = !entries->isVisible();
        shown = editor->text();
        g->setFocus();
        QTest::keyClick(g, Qt::Key_Up);
        chosen = w->tblSetFields.Lookup(u"FieldName"_s, u"Name"_s, u"SFieldName"_s).toString();
        click(w->BtnCancel);
    });
    wizard->exec();
    EXPECT_TRUE(script.finished());
    EXPECT_FALSE(script.forcedClose());
    EXPECT_TRUE(listHidden);
    EXPECT_EQ(shown, u"姓名"_s);
    EXPECT_EQ(chosen, u"姓名"_s);
}

TEST_P(ImportWizardTest, OverwriteReplacesTheStoredRow)
{
    openWizard();
    goToPreview();
    click(wizard->BtnNext);
    mapCodeAndName();
    click(wizard->ChkOverwrite);
    click(wizard->BtnNext);
    EXPECT_TRUE(seam.lastText().contains(u"新增 1 条，覆盖 1 条"_s)) << seam.lastText().toStdString();
    EXPECT_EQ(readerName(u"R001"_s), u"张三"_s);
}

// A row the engine refuses stops the import: the error box names the row and its key before
// the engine's cause, nothing of the file is written, and the wizard stays on its page.
TEST_P(ImportWizardTest, ARowTheEngineRefusesIsNamedBeforeTheCause)
{
    AddRefusingTrigger(db(), u"Readerinfo"_s, u"不收此读者"_s, u"NEW.Code = 'R002'"_s);
    openWizard();
    goToPreview();
    click(wizard->BtnNext);
    mapCodeAndName();
    seam.clear();
    click(wizard->BtnNext);
    EXPECT_EQ(seam.texts(), QStringList{u"导入第 3 行（读者编号“R002”）时出错，文件中的数据都没有导入。\n原因：不收此读者"_s});
    EXPECT_EQ(db().scalar(u"SELECT count(*) FROM Readerinfo"_s).toInt(), 1);
    ASSERT_FALSE(wizard.isNull());
    EXPECT_TRUE(wizard->isVisible());
    EXPECT_EQ(wizard->PageName(), u"SetField"_s);
}

TEST_P(ImportWizardTest, TheTemplateIsSavedDeletedAndReadAgain)
{
    openWizard();
    goToPreview();
    click(wizard->BtnNext);
    mapCodeAndName();
    const QStringList mapped = mapColumn(u"SFieldName"_s);
    click(wizard->BtnSaveTemplate);
    ASSERT_TRUE(QFileInfo::exists(templatePath));
    // A new wizard for the same grid starts from the template.
    click(wizard->BtnCancel);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(wizard.isNull());
    openWizard();
    EXPECT_EQ(mapColumn(u"SFieldName"_s), mapped);
    // 删除模板: the file goes and the mapping is the default one again.
    goToPreview();
    click(wizard->BtnNext);
    click(wizard->BtnDeleteTemplate);
    EXPECT_FALSE(QFileInfo::exists(templatePath));
    EXPECT_EQ(mapColumn(u"SFieldName"_s), QStringList(mapped.size(), QString()));
    EXPECT_TRUE(seam.shown.isEmpty());
}

TEST_P(ImportWizardTest, ATemplateSavedOnAFullDiskIsToldAndTheOldOneKept)
{
    openWizard();
    goToPreview();
    click(wizard->BtnNext);
    click(wizard->BtnSaveTemplate);
    QFile saved(templatePath);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray old = saved.readAll();
    saved.close();
    mapCodeAndName();
    // The disk fills up: the new template cannot grow past half the old one.
    const TLimitedRun run = RunWithFileSizeLimit(old.size() / 2, [&] {
        click(wizard->BtnSaveTemplate);
        return seam.lastText();
    });
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.report, u"导入模板 %1 不能保存。\n无法保存文件 %2: 磁盘空间不足"_s.arg(QDir::toNativeSeparators(templatePath), templatePath));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll() == old);
    EXPECT_EQ(QDir(QFileInfo(templatePath).absolutePath()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QFileInfo(templatePath).fileName()});
}

TEST_P(ImportWizardTest, ADamagedTemplateIsNamedAndTheDefaultMappingUsed)
{
    QDir().mkpath(QFileInfo(templatePath).absolutePath());
    QFile f(templatePath);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a template\n\x01\x02,\n");
    f.close();
    openWizard();
    ASSERT_EQ(seam.shown.size(), 1);
    EXPECT_TRUE(seam.lastText().contains(QDir::toNativeSeparators(templatePath))) << seam.lastText().toStdString();
    EXPECT_TRUE(mapColumn(u"FieldName"_s).contains(u"Code"_s));
}

TEST_P(ImportWizardTest, ADamagedSourceIsNamedAndTheWizardStays)
{
    const struct {
        const char* name;
        bool dbf;
    } cases[] = {{"broken.xlsx", false}, {"broken.dbf", true}};
    openWizard();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("PK\x03\x04 not really anything");
        f.close();
        click(c.dbf ? wizard->RbDbf : wizard->RbExcel);
        wizard->EdtFile->setText(QDir::toNativeSeparators(path));
        seam.clear();
        click(wizard->BtnNext);
        EXPECT_EQ(wizard->PageName(), u"ImportType"_s);
        ASSERT_EQ(seam.shown.size(), 1);
        EXPECT_TRUE(seam.lastText().contains(QString::fromLatin1(c.name))) << seam.lastText().toStdString();
        if (!c.dbf) {
            EXPECT_TRUE(seam.lastText().startsWith(u"没有发现Excel,或是设置有误!"_s)) << seam.lastText().toStdString();
        }
    }
    // A workbook without titles in the row given: told once, and the wizard stays.
    click(wizard->RbExcel);
    wizard->EdtFile->setText(QDir::toNativeSeparators(sheet));
    wizard->EdtFirstRow->setText(u"9"_s);
    seam.clear();
    click(wizard->BtnNext);
    EXPECT_EQ(wizard->PageName(), u"ImportType"_s);
    EXPECT_EQ(seam.texts(), QStringList{u"%1 的第 9 行没有列标题。"_s.arg(QDir::toNativeSeparators(sheet))});
    wizard->EdtFirstRow->setText(u"1"_s);
    click(wizard->RbDbf);
    // A dBase table whose header claims 3,158,832 records and holds two: refused at once.
    const QString lying = dir.filePath(u"lying.dbf"_s);
    WriteReaderDbf(lying, {{"R007", "王五", QDate(2026, 5, 1), 'T', 1}, {"R008", "赵六", {}, 0, 0}});
    {
        QFile f(lying);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.seek(4));
        f.write(QByteArray("\x30\x33\x30\x00", 4));   // 3158832, little-endian
    }
    wizard->EdtFile->setText(QDir::toNativeSeparators(lying));
    seam.clear();
    click(wizard->BtnNext);
    EXPECT_EQ(wizard->PageName(), u"ImportType"_s);
    ASSERT_EQ(seam.shown.size(), 1);
    EXPECT_TRUE(seam.lastText().contains(u"lying.dbf"_s)) << seam.lastText().toStdString();
    EXPECT_TRUE(seam.lastText().contains(u"文件头记载 3158832 条记录，文件只容得下 2 条"_s)) << seam.lastText().toStdString();
}

// A damaged .xls (the sample: a compound file whose directory sector holds other data) is
// refused with the reading's message naming the file and the damage, before anything of it is
// used: the wizard stays on its first page, the rows read from the file before are let go, and
// the library holds what it held.
TEST_P(ImportWizardTest, ADamagedXlsIsRefusedAndNothingImported)
{
    const QString damaged = dir.filePath(u"damaged.xls"_s);
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZERDO_SOURCE_DIR "/src/formats/fuzz/corpus/xls/damaged.xls"), damaged));
    const auto readers = [&] {
        QStringList out;
        auto q = db().exec(u"SELECT Code, Name FROM Readerinfo ORDER BY Code"_s);
        while (q.next())
            out << q.value(0).toString() + u'|' + q.value(1).toString();
        return out;
    };
    const QStringList before = readers();
    openWizard();
    goToPreview();
    ASSERT_EQ(wizard->tblImportData.RecordCount(), 3);
    click(wizard->BtnPrior);
    wizard->EdtFile->setText(QDir::toNativeSeparators(damaged));
    for (int attempt = 0; attempt < 2; ++attempt) {
        seam.clear();
        click(wizard->BtnNext);
        EXPECT_EQ(wizard->PageName(), u"ImportType"_s);
        EXPECT_EQ(seam.texts(), QStringList{u"没有发现Excel,或是设置有误!\n%1: 文件已损坏: 复合文档的目录"_s.arg(
                                    QDir::toNativeSeparators(damaged))});
        EXPECT_FALSE(wizard->tblImportData.Active());
        EXPECT_EQ(wizard->tblImportData.FieldDefs().Count(), 0);
    }
    click(wizard->BtnCancel);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(readers(), before);
}

TEST_P(ImportWizardTest, AReaderTableImportsFromDBase)
{
    const QString path = dir.filePath(u"readers.dbf"_s);
    WriteReaderDbf(path, {{"R007", "王五", QDate(2026, 5, 1), 'T', 1}, {"R008", "删掉", {}, 0, 0, true}});
    openWizard();
    click(wizard->RbDbf);
    seam.fileNames.push_back(path);
    click(wizard->BtnFile);
    // An import dialog: it starts where the last import was picked.
    ASSERT_EQ(seam.fileRequests.size(), 1);
    EXPECT_EQ(seam.fileRequests[0].kind, TFileKind::Import);
    click(wizard->BtnNext);
    ASSERT_EQ(wizard->PageName(), u"PreData"_s);
    EXPECT_EQ(wizard->tblImportData.RecordCount(), 1);
    click(wizard->BtnNext);
    TVxMemTable& t = wizard->tblSetFields;
    for (const auto& [field, source] : {std::pair{u"Code"_s, u"CODE"_s}, {u"Name"_s, u"NAME"_s}}) {
        ASSERT_TRUE(t.Locate(u"FieldName"_s, field));
        t.Edit();
        t.FieldByName(u"SFieldName"_s)->SetAsString(source);
        t.Post();
    }
    click(wizard->BtnNext);
    EXPECT_TRUE(seam.lastText().contains(u"新增 1 条"_s)) << seam.lastText().toStdString();
    EXPECT_EQ(readerName(u"R007"_s), u"王五"_s);
}

TEST_P(ImportWizardTest, TheHiddenPageReadsAndWritesItsNames)
{
    openWizard();
    const QString ini = AppFilePath(u"ConnectSQL.ini"_s);
    QFile::remove(ini);
    struct Remove {
        QString path;
        ~Remove() { QFile::remove(path); }
    } removeIni{ini};
    const QString path = dir.filePath(u"one.dbf"_s);
    WriteReaderDbf(path, {{"R1", "甲", {}, 0, 0}});
    wizard->ShowPage(wizard->Importtosql);
    EXPECT_FALSE(wizard->BtnNext->isEnabled());
    SaveLook(*wizard, u"import_tosql.png"_s);
    wizard->Edtpath1->setText(path);
    click(wizard->BtnImportSql);
    EXPECT_EQ(seam.lastText(), u"目标一表名请先输入！"_s);
    wizard->EdtDTable1->setText(u"import_one"_s);
    click(wizard->BtnImportSql);
    EXPECT_EQ(seam.lastText(), u"操作完成"_s);
    EXPECT_EQ(db().scalar(u"SELECT COUNT(*) FROM import_one"_s).toInt(), 1);
    // The next wizard finds the name again.
    click(wizard->BtnCancel);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    openWizard();
    EXPECT_EQ(wizard->EdtDTable1->text(), u"import_one"_s);
}

TEST_P(ImportWizardTest, TheRctKindFillsTheGridsDatasetThroughItsTextHandlers)
{
    TVxMemTable lines;
    lines.FieldDefs().Add(u"Code"_s, ftString, 20);
    lines.FieldDefs().Add(u"Name"_s, ftString, 40);
    lines.CreateTable();
    lines.Open();
    lines.FieldByName(u"Name"_s)->OnSetText = [](TField* f, const QString& text) { f->SetAsString(u"《"_s + text + u"》"_s); };
    wizard = new TFrmImportData(list.get());
    wizard->Grid = {nullptr, &lines, u"FrmBill"_s, u"dbgLines"_s};
    wizard->Kind = u"Rct"_s;
    wizard->Table = u"BookInfo"_s;
    wizard->TemplatePath = templatePath;
    ShowActive(*wizard);
    EXPECT_EQ(wizard->tblSetFields.RecordCount(), 0);   // no grid columns to offer
    for (const auto& [field, source, prefix] :
         {std::tuple{u"Code"_s, u"读者证号"_s, u"X-"_s}, {u"Name"_s, u"姓名"_s, QString()}})
        wizard->tblSetFields.AppendRecord({field, QString(), prefix, source, QString()});
    goToPreview();
    click(wizard->BtnNext);
    click(wizard->BtnNext);
    EXPECT_TRUE(seam.shown.isEmpty());
    QStringList rows;
    for (lines.First(); !lines.Eof(); lines.Next())
        rows << lines.Fields(0)->AsString() + u'|' + lines.Fields(1)->AsString();
    // Every source row, the blank code taking the prefix alone; nothing reached the database.
    EXPECT_EQ(rows, (QStringList{u"X-R001|《张三》"_s, u"X-R002|《李四》"_s, u"X-|《没有证号》"_s}));
    EXPECT_EQ(readerName(u"R002"_s), QString());
}

ZERDO_INSTANTIATE_ENGINES(ImportWizardTest);

// Each list's Excel导入, as the program registers it, opens the wizard for its table.
class ImportFromListsTest : public MainWindowTest {};

TEST_P(ImportFromListsTest, EachListsExcelImportOpensTheWizard)
{
    const struct {
        const char* entry;
        const char* table;
    } entries[] = {{"NBookSet", "BookInfo"}, {"NMagzSet", "MagzInfo"}, {"NBookPreSet", "BookInfoPre"}, {"NReaderSet", "ReaderInfo"}};
    for (const auto& e : entries) {
        SCOPED_TRACE(e.entry);
        main->RunOpener(QString::fromLatin1(e.entry));
        QMdiSubWindow* frame = main->MdiClient->activeSubWindow();
        ASSERT_NE(frame, nullptr);
        auto* button = frame->widget()->findChild<QToolButton*>(u"BtExcel"_s);
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isEnabled());
        QString table, kind, title, page;
        bool mapped = false;
        TModalScript script;
        script.then<TFrmImportData>([&](TFrmImportData* w) {
            table = w->Table;
            kind = w->Kind;
            title = w->windowTitle();
            page = w->PageName();
            mapped = w->tblSetFields.RecordCount() > 0;
            click(w->BtnCancel);
        });
        button->click();
        EXPECT_TRUE(script.finished());
        EXPECT_FALSE(script.forcedClose());
        EXPECT_EQ(table, QString::fromLatin1(e.table));
        EXPECT_EQ(kind, u"Share"_s);
        EXPECT_EQ(title, u"数据导入"_s);
        EXPECT_EQ(page, u"ImportType"_s);
        EXPECT_TRUE(mapped);
    }
}

ZERDO_INSTANTIATE_ENGINES(ImportFromListsTest);

}   // namespace
